/*
 * Reaches the SQLite or libpq connection behind a Qt connection through the driver's handle,
 * giving null when the driver holds the other kind or there is no driver.
 */
#include "platform/sql/nativehandle.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace nativehandle
{
namespace
{

template <typename T> T *held(const QSqlDriver *driver, const char *typeName)
{
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return nullptr;
    // The variant stores the pointer itself, so its data is read as a T* and dereferenced.
    return *static_cast<T *const *>(h.constData());
}

} // namespace

sqlite3 *sqlite(const QSqlDriver *driver)
{
    return held<sqlite3>(driver, "sqlite3*");
}

sqlite3 *sqlite(const QSqlDatabase &db)
{
    return sqlite(db.driver());
}

pg_conn *server(const QSqlDriver *driver)
{
    return held<pg_conn>(driver, "pg_conn*");
}

pg_conn *server(const QSqlDatabase &db)
{
    return server(db.driver());
}

} // namespace nativehandle
