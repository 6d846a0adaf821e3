/*
 * Returns the injected clock's time when one is set, and the system time otherwise.
 */
#include "store/appcontext.h"

QDateTime AppContext::now() const
{
    return clock ? clock() : QDateTime::currentDateTime();
}
