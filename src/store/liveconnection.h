#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlDriver;

// A server connection outlives neither a restart of the server nor a dropped network: the socket
// is dead, and every statement after that fails (with an empty reason once libpq has given the
// connection up). These notice that and make the connection again, between transactions only:
// in the middle of one the work done so far is gone with the old connection, and the operation has
// to fail as a whole. A file connection is never lost.
namespace liveconnection
{

// The connection of `driver` is to a server and has been lost.
bool isLost(const QSqlDriver *driver);
// Looks whether the server has closed the connection (reading what waits on the socket, without
// a round trip), and makes it again when it has and no transaction is open on it. False when the
// connection stays lost.
bool ensureAlive(QSqlDatabase &db);
// Makes the server connection again, with the session settings of a first connection.
bool reconnect(QSqlDatabase &db);
// How often `connectionName` was made again in this run: a change tells a watcher that the
// connection was lost and is back.
quint64 reconnectCount(const QString &connectionName);

// Kept by Transaction: a connection with an open transaction is not made again underneath it.
void transactionBegun(const QString &connectionName);
void transactionEnded(const QString &connectionName);
bool inTransaction(const QString &connectionName);

// The message of an operation cut off by the lost connection: nothing of it was kept.
QString lostMessage();

} // namespace liveconnection
