#pragma once

#include "baresql.h"

#include <QString>
#include <memory>

// Where a benchmark's data lives. By default the generated file (datagen); with TRFP_BENCH_SERVER
// set to a server address (postgresql://USER@HOST:PORT/DBNAME) the server database holding the
// same data, moved there once with `trfp --data-dir DIR --copy-to-server URL`.
namespace benchdb
{

// Opens the million-note data under `connection`; false and a message on stderr when it cannot.
// `where` is the file's path or the server's address.
bool openRecords(const QString &connection, QString *where);

// The same data for a benchmark that writes: on a file a scratch copy of it (removed by
// closeScratch), on a server the server database itself (the benchmark removes what it added).
bool openScratch(const QString &connection, QString *where);
void closeScratch(const QString &connection, const QString &where);

// The bare side on the same database: SQLite's C API on a file, libpq on a server address.
std::unique_ptr<BareRunner> bareFor(const QString &where, bool readOnly = true);

bool onServer(const QString &where);

} // namespace benchdb
