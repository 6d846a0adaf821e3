#pragma once

#include "status.h"

#include <QSqlDatabase>
#include <QString>

// The one place that talks to SQLite below Qt: a schema script is handed to SQLite whole, so
// trigger bodies, semicolons inside texts and comments anywhere are read by SQLite's own parser.
// Another database kind runs its scripts its own way.
namespace sqlitescript
{

// Runs every statement of `script` on the open SQLite connection `db`, inside whatever
// transaction is open there. Stops at the first failing statement with SQLite's message.
Status run(const QSqlDatabase &db, const QString &script);

} // namespace sqlitescript
