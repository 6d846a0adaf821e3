#pragma once

#include <QSqlDatabase>

class QSqlDriver;
struct sqlite3;
struct pg_conn;

// The connection of the database library under a Qt connection, for the few calls Qt does not
// offer (busy handlers, interrupts, notices, the server's cancel and password calls). Null when
// the connection is of the other kind or not open.
namespace nativehandle
{

sqlite3 *sqlite(const QSqlDriver *driver);
sqlite3 *sqlite(const QSqlDatabase &db);
pg_conn *server(const QSqlDriver *driver);
pg_conn *server(const QSqlDatabase &db);

} // namespace nativehandle
