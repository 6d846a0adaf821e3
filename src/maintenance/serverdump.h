#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>

// Backups of a database on a PostgreSQL server, made and put back by the server's own tools
// pg_dump and pg_restore (custom format). The password of the connection reaches the tools through
// PGPASSWORD in their environment, never on their command line, where other users could read it.
namespace serverdump
{

inline constexpr const char *FileName = "trfp.dump";

// The tool's path: on PATH or in the server's installation folder; a clear message when missing.
Result<QString> findTool(const QString &name);

// Writes the connected database to `folder`/trfp.dump, through a temporary file renamed over the
// previous backup only once pg_dump finished.
Status dump(const QSqlDatabase &db, const QString &folder);
// The same into the file `target`.
Status dumpTo(const QSqlDatabase &db, const QString &target);

// Checks a backup before anything changes: pg_restore reads it, it holds this program's tables,
// and its schema version is one this program knows (1 to `knownVersion`). Gives that version.
Result<int> check(const QString &file, int knownVersion);

// Puts the backup in the place of the connected database's tables: the old ones are dropped and
// the backup's made in one transaction, so a failure leaves the database as it was.
Status restore(const QSqlDatabase &db, const QString &file);

} // namespace serverdump
