#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Moves a whole database of this program from its SQLite file onto a PostgreSQL database that has
// our schema (as Database::open creates it) and nothing but the seed: every table with every row,
// templates and pictures included, in one transaction on the server.
namespace servercopy
{

struct TableCount {
    QString table;
    qint64 rows = 0;
};

// Told after each table is copied.
using Progress = std::function<void(const TableCount &copied)>;

// The tables the schema's seed and shipped templates fill: a new server database has rows there,
// and the copy replaces them by the file's own.
QStringList seededTables();

// Copies `source` (SQLite) into `target` (PostgreSQL) and returns the rows copied per table. Refused,
// with nothing written, when the server database holds data of its own beyond the seed. After the
// rows, the counts of every table are compared and the server's id sequences are set past the
// copied ids; any failure rolls the whole copy back.
Result<QList<TableCount>> copy(const QSqlDatabase &source, const QSqlDatabase &target,
                               const Progress &progress = {});

} // namespace servercopy
