#pragma once

#include <QSqlDatabase>
#include <QString>

// SQLite knows no "ADD COLUMN IF NOT EXISTS", which keeps a step that adds columns safe to run
// again. A migration for SQLite may still write it, one statement per line: this turns each such
// line into a plain ADD COLUMN when the column is missing and drops it when the column is there.
// Scripts for other databases pass unchanged.
namespace addcolumnscript
{

QString forDatabase(const QSqlDatabase &db, const QString &script);

} // namespace addcolumnscript
