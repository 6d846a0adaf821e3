#pragma once

#include "status.h"

#include <QString>

// A failure met inside an operation's transaction, for the user: the transaction is rolled back
// on the way out, so the message says what was being done, that none of it was kept, and why.
inline Status rolledBack(const QString &what, const Status &cause)
{
    return Status::failure(QStringLiteral("%1没有完成，资料保持原样。\n%2").arg(what, cause.error()));
}
