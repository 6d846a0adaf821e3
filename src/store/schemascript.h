#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>

// Runs a schema script below Qt, on the driver's own connection: the script is handed to the
// database whole, so trigger and function bodies, semicolons inside texts and comments anywhere
// are read by the database's own parser (SQLite's sqlite3_exec, the server's simple query).
namespace schemascript
{

// Runs every statement of `script` on the open connection `db`, inside whatever transaction is
// open there. Stops at the first failing statement with the database's message.
Status run(const QSqlDatabase &db, const QString &script);

} // namespace schemascript
