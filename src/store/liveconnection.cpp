#include "store/liveconnection.h"

#include "platform/sql/nativehandle.h"
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <libpq-fe.h>

namespace liveconnection
{

namespace
{

struct State {
    int transactions = 0;
    quint64 reconnects = 0;
    // Failed tries since the connection was lost, and when the next may be made: a server that
    // does not answer holds each try for the whole connect timeout.
    int failedTries = 0;
    QDeadlineTimer nextTry;
};

QMutex g_mutex;
QHash<QString, State> g_states;

bool isServer(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

} // namespace

bool isLost(const QSqlDriver *driver)
{
    // The driver marks itself closed when libpq gives the connection up, but keeps its handle:
    // only a close of our own lets go of that.
    PGconn *conn = isServer(driver) ? nativehandle::server(driver) : nullptr;
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

bool ensureAlive(QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    PGconn *conn = isServer(driver) ? nativehandle::server(driver) : nullptr;
    if (!conn)
        return true; // a file, or a connection closed on purpose
    if (PQstatus(conn) != CONNECTION_BAD) {
        // A statement streaming its rows owns the socket; it finds out by itself.
        if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
            return true;
        // A server shutting the connection sends its reason, then closes: the first read may
        // take the reason only, the second meets the closed socket.
        for (int i = 0; i < 2 && PQstatus(conn) != CONNECTION_BAD; ++i)
            if (!PQconsumeInput(conn))
                break;
        if (PQstatus(conn) != CONNECTION_BAD)
            return true;
    }
    if (inTransaction(db.connectionName()))
        return false;
    return reconnect(db);
}

bool reconnect(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    {
        QMutexLocker lock(&g_mutex);
        const State &state = g_states[name];
        if (state.failedTries > 0 && !state.nextTry.hasExpired())
            return false;
    }
    db.close();
    const bool opened = db.open();
    if (opened) {
        QSqlQuery q(db);
        // As the first connection had it: the server's notices are for its log.
        (void)q.exec(QStringLiteral("SET client_min_messages = warning"));
    }
    QMutexLocker lock(&g_mutex);
    State &state = g_states[name];
    if (!opened) {
        ++state.failedTries;
        state.nextTry.setRemainingTime(std::min(30, 1 << std::min(state.failedTries, 5)) * 1000);
        return false;
    }
    state.failedTries = 0;
    ++state.reconnects;
    return true;
}

quint64 reconnectCount(const QString &connectionName)
{
    QMutexLocker lock(&g_mutex);
    return g_states.value(connectionName).reconnects;
}

void transactionBegun(const QString &connectionName)
{
    QMutexLocker lock(&g_mutex);
    ++g_states[connectionName].transactions;
}

void transactionEnded(const QString &connectionName)
{
    QMutexLocker lock(&g_mutex);
    auto it = g_states.find(connectionName);
    if (it != g_states.end() && it->transactions > 0)
        --it->transactions;
}

bool inTransaction(const QString &connectionName)
{
    QMutexLocker lock(&g_mutex);
    return g_states.value(connectionName).transactions > 0;
}

QString lostMessage()
{
    return QStringLiteral("与数据库服务器的连接断开了，这一步没有完成，也没有保存任何改动。"
                          "程序正在重新连接，连接恢复后再做一次即可。");
}

} // namespace liveconnection
