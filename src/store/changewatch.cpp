#include "store/changewatch.h"

#include "platform/sql/nativehandle.h"
#include "platform/sql/sqldialect.h"
#include "store/backgroundquery.h"
#include "store/liveconnection.h"

#include <QSocketNotifier>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace
{

// "notes" becomes "trfp_notes"; these names must match the channels the triggers notify on.
QString channelOf(const QString &group)
{
    return QStringLiteral("trfp_") + group;
}

} // namespace

QStringList ChangeWatch::groups()
{
    return {Notes, WorkingLines, Orders, StockIn};
}

ChangeWatch::ChangeWatch(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_connectionName(db.connectionName()),
      m_listenerName(db.connectionName() + QStringLiteral("-changes")),
      m_server(SqlDialect::of(db).isServer()), m_timer(new QTimer(this))
{
    // Taken at construction, so only reconnections made afterwards count as new.
    m_reconnects = liveconnection::reconnectCount(m_connectionName);
    connect(m_timer, &QTimer::timeout, this, &ChangeWatch::check);
    if (m_server) {
        (void)listen();
    } else {
        // The first read only sets the baseline, since m_dataVersion starts at -1.
        checkFile();
    }
}

ChangeWatch::~ChangeWatch()
{
    stopListening();
}

void ChangeWatch::start(int intervalMs)
{
    m_timer->start(intervalMs);
}

void ChangeWatch::check()
{
    if (m_server)
        checkServer();
    else
        checkFile();
}

void ChangeWatch::changedAll()
{
    for (const QString &group : groups())
        Q_EMIT changed(group);
}

void ChangeWatch::checkFile()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Inside a transaction of this program the number would not move, and the statement must not
    // wait for the file there.
    if (!db.isOpen() || liveconnection::inTransaction(m_connectionName))
        return;
    // The number is read under the file's shared lock: while another program commits, this check
    // gives way at once (and looks again next time) instead of holding the window.
    sqlite3 *handle = nativehandle::sqlite(db);
    if (handle)
        sqlite3_busy_handler(handle, nullptr, nullptr);
    QSqlQuery q(db);
    const bool read = q.exec(QStringLiteral("PRAGMA data_version")) && q.next();
    const qint64 version = read ? q.value(0).toLongLong() : -1;
    q.finish();
    if (handle)
        BackgroundQuery::letWritesInterruptReads(db);
    if (!read)
        return;
    // Baseline 7 and a read of 9: every group is told and 9 becomes the baseline. A failed read
    // returns above and keeps the last good value.
    const bool moved = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    if (moved)
        changedAll();
}

void ChangeWatch::checkServer()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return;
    // The liveness check is skipped inside a transaction of the program's connection; notices are
    // still read.
    if (!liveconnection::inTransaction(m_connectionName)) {
        const bool alive = liveconnection::ensureAlive(db);
        if (!alive && !m_lost) {
            m_lost = true;
            Q_EMIT connectionLost();
        }
        const quint64 reconnects = liveconnection::reconnectCount(m_connectionName);
        // Either this check saw the connection dead and now alive, or the reconnect count moved
        // because another caller reconnected it. In the second case connectionLost is emitted
        // first, so listeners always see the pair. The old backend pid no longer matches the new
        // session.
        if (alive && (m_lost || reconnects != m_reconnects)) {
            // Made again here or by the clerk's last action: its lists were read on the old one.
            if (!m_lost)
                Q_EMIT connectionLost();
            m_lost = false;
            m_reconnects = reconnects;
            m_ownPid.clear();
            Q_EMIT reconnected();
            changedAll();
        }
    }
    QSqlDatabase listener = QSqlDatabase::database(m_listenerName, false);
    PGconn *conn = listener.isValid() ? nativehandle::server(listener) : nullptr;
    // A dead listener is replaced, and a successful listen refreshes every group.
    if (!conn || PQstatus(conn) == CONNECTION_BAD) {
        // Notices sent while nobody listened are gone: every list reads its rows again.
        if (listen())
            changedAll();
        return;
    }
    readNotices();
}

bool ChangeWatch::listen()
{
    // The clone takes the main connection's settings under m_listenerName. Any failed LISTEN
    // aborts the setup, and stopListening() removes the half-made connection.
    stopListening();
    QSqlDatabase main = QSqlDatabase::database(m_connectionName, false);
    if (!main.isOpen())
        return false;
    PGconn *conn = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(main, m_listenerName);
        bool ok = db.open();
        QSqlQuery q(db);
        for (const QString &group : groups())
            ok = ok && q.exec(QStringLiteral("LISTEN ") + channelOf(group));
        conn = ok ? nativehandle::server(db) : nullptr;
    }
    if (!conn) {
        stopListening();
        return false;
    }
    m_notifier = new QSocketNotifier(PQsocket(conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ChangeWatch::readNotices);
    return true;
}

void ChangeWatch::stopListening()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (QSqlDatabase::contains(m_listenerName)) {
        QSqlDatabase::database(m_listenerName, false).close();
        QSqlDatabase::removeDatabase(m_listenerName);
    }
}

void ChangeWatch::readNotices()
{
    PGconn *conn = nativehandle::server(QSqlDatabase::database(m_listenerName, false));
    if (!conn)
        return;
    // PQconsumeInput pulls waiting data into libpq so that PQnotifies can hand the notices out.
    if (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD) {
        // A closed socket stays readable: stop looking at it until the next check listens again.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    // The own pid is fetched lazily, from the main connection, on the first batch after a
    // (re)connection.
    if (m_ownPid.isEmpty()) {
        QSqlDatabase main = QSqlDatabase::database(m_connectionName, false);
        if (PGconn *own = nativehandle::server(main); own && PQstatus(own) != CONNECTION_BAD)
            m_ownPid = QString::number(PQbackendPID(own));
    }
    QStringList groupsChanged;
    // Each notice is freed once copied. Groups are deduplicated, so a burst of commits on one
    // group emits changed once.
    while (PGnotify *notice = PQnotifies(conn)) {
        const QString channel = QString::fromUtf8(notice->relname);
        const QString writer = QString::fromUtf8(notice->extra);
        PQfreemem(notice);
        if (writer == m_ownPid)
            continue;
        for (const QString &group : groups())
            if (channel == channelOf(group) && !groupsChanged.contains(group))
                groupsChanged << group;
    }
    for (const QString &group : std::as_const(groupsChanged))
        Q_EMIT changed(group);
}
