/*
 * Runs BackgroundQuery's reads on a worker object that lives in a low-priority thread of its own
 * and opens its connection lazily: the SQLite file read-only, or a clone of the server connection.
 * Every request first raises a shared ticket counter, interrupts whatever is running and then
 * queues the work to the worker. The worker skips any request whose ticket is no longer the
 * latest, and runs interrupted statements again until writewait::limitMs() has passed. It answers
 * through queued signals, which the front object filters by ticket once more. A process-wide set
 * of SQLite handles lets the window's writing connection interrupt every background reader.
 */
#include "store/backgroundquery.h"

#include "platform/sql/nativehandle.h"
#include "platform/sql/sqldialect.h"
#include "store/liveconnection.h"
#include "store/sqlutil.h"
#include "store/writewait.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <sqlite3.h>

namespace
{

// The background readers of this program, for the busy handler of its writing connection.
QMutex g_readersMutex;
// Holds the address of each worker's m_handle, not the handle itself, so the busy handler reads
// the handle that is current when it interrupts; a worker whose handle was cleared yields null and
// is skipped. The mutex is needed because the handler runs on the writer's thread while workers
// insert and remove entries on theirs.
QSet<std::atomic<sqlite3 *> *> g_readers;

// Busy handler of the writing connection: each time the write finds the file locked, it interrupts
// every registered reader and then leaves the decision to writewait::step(count), where a nonzero
// return makes SQLite try the lock again and zero gives up with SQLITE_BUSY.
int interruptReadersAndWait(void *, int count)
{
    {
        // The lock is released before writewait::step, so a long wait does not hold up workers
        // registering or leaving.
        QMutexLocker lock(&g_readersMutex);
        for (std::atomic<sqlite3 *> *reader : std::as_const(g_readers))
            if (sqlite3 *handle = reader->load())
                sqlite3_interrupt(handle);
    }
    // Another program may hold the file as well: wait for it as every connection does.
    return writewait::step(count);
}

} // namespace

// Lives in the background thread: owns the connection there, as Qt wants a connection used by
// the thread that opened it.
class BackgroundQueryWorker : public QObject
{
    Q_OBJECT
public:
    BackgroundQueryWorker(QString path, QString serverConnection,
                          std::shared_ptr<std::atomic<quint64>> latest)
        : m_path(std::move(path)), m_serverConnection(std::move(serverConnection)),
          m_latest(std::move(latest))
    {
        // Gives each worker its own connection name ("background-1", "background-2", …), since
        // QSqlDatabase registers connections by name across the whole process.
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("background-%1").arg(++serial);
    }

    // Called from the window's thread while the worker may be inside a statement, which is why the
    // handle is atomic and the interrupter sits behind its own mutex.
    void interrupt()
    {
        if (sqlite3 *handle = m_handle.load())
            sqlite3_interrupt(handle);
        QMutexLocker lock(&m_interrupterMutex);
        if (m_interrupter)
            m_interrupter->interrupt();
    }

    // `all`: every row, each a QVariantList in the answer; else the first row.
    void execute(quint64 ticket, const QString &text, const QVariantMap &binds, bool all)
    {
        // A request queued behind a newer one is dropped before it even opens the connection.
        if (ticket != m_latest->load())
            return; // a newer request is already waiting
        if (Status s = ensureOpen(); !s) {
            Q_EMIT done(ticket, false, {}, s.error());
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // An interrupt meant for the statement before, or a write of the window's connection,
        // may stop this one: run it again while it is the latest request.
        bool reconnected = false;
        QElapsedTimer writing;
        writing.start();
        // The retry loop is bounded by elapsed time rather than by a count: the first pause is 1
        // ms and every later one 20 ms, until limitMs() runs out.
        for (int attempt = 0; writing.elapsed() < writewait::limitMs(); ++attempt) {
            QSqlQuery q(db);
            SqlDialect::streamRows(q);
            const Status s = sql::exec(q, text, binds);
            // The window may have sent a newer request while this statement ran; its answer would
            // only be thrown away, so the worker returns at once.
            if (ticket != m_latest->load())
                return;
            if (s) {
                QVariantList row;
                const int columns = q.record().count();
                // With `all` false the first row alone is kept. With `all` true each row is
                // appended as a nested list: two columns over three rows give `row` three entries
                // of two values each.
                while (q.next()) {
                    QVariantList values;
                    values.reserve(columns);
                    for (int i = 0; i < columns; ++i)
                        values << q.value(i);
                    if (!all) {
                        row = values;
                        break;
                    }
                    row << QVariant(values);
                }
                // An interrupt can also land while rows are being stepped after exec succeeded;
                // next() then stops early with an error. The rows read so far are discarded and
                // the statement runs again rather than answering with a short result.
                if (q.lastError().isValid() && SqlDialect::of(db).isInterrupted(q.lastError())) {
                    if (ticket != m_latest->load())
                        return;
                    QThread::msleep(20);
                    continue;
                }
                Q_EMIT done(ticket, true, row, QString());
                return;
            }
            // A read is safe to run again on the connection made anew.
            if (liveconnection::isLost(q.driver()) && !reconnected) {
                reconnected = true;
                q = QSqlQuery();
                if (ensureOpen())
                    continue;
            }
            // Any error other than an interruption is final.
            if (!SqlDialect::of(db).isInterrupted(q.lastError())) {
                Q_EMIT done(ticket, false, {}, s.error());
                return;
            }
            QThread::msleep(attempt == 0 ? 1 : 20);
        }
        Q_EMIT done(ticket, false, {}, QStringLiteral("合计计算失败：数据库一直在写入，请稍后再查询。"));
    }

    // Runs a job under the same scheme as execute(). publish forwards a part only while the ticket
    // is still the latest, and wanted lets a job of several statements stop between them.
    void executeJob(quint64 ticket, const BackgroundQuery::Job &job)
    {
        if (ticket != m_latest->load())
            return;
        if (Status s = ensureOpen(); !s) {
            Q_EMIT done(ticket, false, {}, s.error());
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // Called on the worker thread; donePart is queued to the front object, where answerPart
        // checks the ticket again.
        const BackgroundQuery::Publish publish = [this, ticket](const QVariant &part) {
            if (ticket == m_latest->load())
                Q_EMIT donePart(ticket, part);
        };
        const BackgroundQuery::Wanted wanted = [this, ticket] { return ticket == m_latest->load(); };
        bool reconnected = false;
        QElapsedTimer writing;
        writing.start();
        for (int attempt = 0; writing.elapsed() < writewait::limitMs(); ++attempt) {
            const BackgroundQuery::JobOutcome out = job(db, publish, wanted);
            if (ticket != m_latest->load())
                return;
            // The job reports an interruption itself; in that case no reconnection is tried and it
            // simply runs again.
            if (out.interrupted) {
                QThread::msleep(attempt == 0 ? 1 : 20);
                continue;
            }
            // A failed job on a lost connection gets one reconnection and one more run.
            if (!out.answer && liveconnection::isLost(db.driver()) && !reconnected) {
                reconnected = true;
                if (ensureOpen())
                    continue;
            }
            // The job's value becomes the single element of the answer list.
            if (out.answer)
                Q_EMIT done(ticket, true, {out.answer.value()}, QString());
            else
                Q_EMIT done(ticket, false, {}, out.answer.error());
            return;
        }
        Q_EMIT done(ticket, false, {}, QStringLiteral("合计计算失败：数据库一直在写入，请稍后再查询。"));
    }

    // Run on the worker thread by the destructor through a blocking call. The handle leaves
    // g_readers before it is cleared, so the writer's busy handler never reaches a connection that
    // is closing. The connection is then closed and removed by name on the thread that opened it.
    void shutdown()
    {
        {
            QMutexLocker lock(&g_readersMutex);
            g_readers.remove(&m_handle);
        }
        m_handle.store(nullptr);
        {
            QMutexLocker lock(&m_interrupterMutex);
            m_interrupter.reset();
        }
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

Q_SIGNALS:
    void done(quint64 ticket, bool ok, const QVariantList &row, const QString &message);
    void donePart(quint64 ticket, const QVariant &part);

private:
    // m_handle is only ever set on the file path, so on a server every request reaches
    // ensureServerOpen() and its liveness check.
    Status ensureOpen()
    {
        if (m_handle.load())
            return Status::success();
        if (!m_serverConnection.isEmpty())
            return ensureServerOpen();
        // A connection already registered under the worker's name is reused; otherwise it is
        // added.
        QSqlDatabase db = QSqlDatabase::contains(m_name)
                              ? QSqlDatabase::database(m_name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return Status::failure(sql::failure(QStringLiteral("打开数据库"), db.lastError().text()));
        // A sum waits for another program's commit like the window does, rather than failing.
        writewait::install(db);
        // Registration in g_readers is what lets the window's writes interrupt this reader.
        if (sqlite3 *handle = nativehandle::sqlite(db)) {
            m_handle.store(handle);
            QMutexLocker lock(&g_readersMutex);
            g_readers.insert(&m_handle);
        }
        return Status::success();
    }

    // The server: a connection of the same address as the window's, read-only by its transactions'
    // default; a newer request cancels the running statement.
    Status ensureServerOpen()
    {
        // An open connection is checked for liveness first. liveconnection may reconnect it, which
        // shows as a moved reconnect count; the new session then needs its read-only default and a
        // new interrupter, since both belonged to the old session.
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                // A connection the server closed (a restart) is made again, with a new session.
                const quint64 before = liveconnection::reconnectCount(m_name);
                if (!liveconnection::ensureAlive(db))
                    return Status::failure(liveconnection::lostMessage());
                if (liveconnection::reconnectCount(m_name) != before)
                    startSession(db);
                return Status::success();
            }
        }
        // cloneDatabase copies the window connection's settings under the worker's own name.
        QSqlDatabase db = QSqlDatabase::contains(m_name)
                              ? QSqlDatabase::database(m_name, false)
                              : QSqlDatabase::cloneDatabase(m_serverConnection, m_name);
        if (!db.open())
            return Status::failure(sql::failure(QStringLiteral("打开数据库"), db.lastError().text()));
        startSession(db);
        return Status::success();
    }

    // The interrupter is replaced under its mutex because interrupt() reads it from the window's
    // thread.
    void startSession(QSqlDatabase &db)
    {
        QSqlQuery(db).exec(QStringLiteral("SET default_transaction_read_only = on"));
        QMutexLocker lock(&m_interrupterMutex);
        m_interrupter = std::make_unique<QueryInterrupter>(db);
    }

    QString m_path;
    QString m_serverConnection;
    QString m_name;
    QMutex m_interrupterMutex;
    std::unique_ptr<QueryInterrupter> m_interrupter;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    // The native SQLite handle, published atomically so interrupt() and the writer's busy handler
    // can read it from other threads; g_readers holds its address.
    std::atomic<sqlite3 *> m_handle{nullptr};
};

// sqlite3_busy_handler keeps one handler per connection, so this replaces whatever handler the
// window's connection had.
void BackgroundQuery::letWritesInterruptReads(const QSqlDatabase &db)
{
    if (sqlite3 *handle = nativehandle::sqlite(db))
        sqlite3_busy_handler(handle, interruptReadersAndWait, nullptr);
}

BackgroundQuery::BackgroundQuery(const QString &databasePath, QObject *parent)
    : BackgroundQuery(databasePath, QString(), parent)
{
}

// On a server the path stays empty and the connection name is handed on for cloning; on a file it
// is the other way round.
BackgroundQuery::BackgroundQuery(const QSqlDatabase &like, QObject *parent)
    : BackgroundQuery(SqlDialect::of(like).isServer() ? QString() : like.databaseName(),
                      SqlDialect::of(like).isServer() ? like.connectionName() : QString(), parent)
{
}

// m_latest is declared before m_worker, so it already exists when the worker captures it. The
// worker has no parent, which lets it move to the thread. The queued connections deliver answers
// on this object's thread.
BackgroundQuery::BackgroundQuery(const QString &databasePath, const QString &serverConnection,
                                 QObject *parent)
    : QObject(parent), m_latest(std::make_shared<std::atomic<quint64>>(0)), m_thread(new QThread),
      m_worker(new BackgroundQueryWorker(databasePath, serverConnection, m_latest))
{
    m_worker->moveToThread(m_thread);
    connect(m_worker, &BackgroundQueryWorker::done, this, &BackgroundQuery::answer, Qt::QueuedConnection);
    connect(m_worker, &BackgroundQueryWorker::donePart, this, &BackgroundQuery::answerPart,
            Qt::QueuedConnection);
    m_thread->setObjectName(QStringLiteral("background query"));
    m_thread->start(QThread::LowPriority);
}

// cancel() makes the running request stale and interrupts it, so the blocking shutdown call only
// waits for the current slot to return. The thread has stopped before the worker is deleted.
BackgroundQuery::~BackgroundQuery()
{
    cancel();
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

quint64 BackgroundQuery::run(const QString &sql, const QVariantMap &binds)
{
    return start(sql, binds, false);
}

quint64 BackgroundQuery::runRows(const QString &sql, const QVariantMap &binds)
{
    return start(sql, binds, true);
}

quint64 BackgroundQuery::start(const QString &sql, const QVariantMap &binds, bool all)
{
    // The ticket is raised before the interrupt, so the interrupted statement sees on its return
    // that it is stale and stops instead of running again.
    const quint64 ticket = ++*m_latest;
    m_worker->interrupt();
    m_pending = true;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, ticket, sql, binds, all] { w->execute(ticket, sql, binds, all); },
        Qt::QueuedConnection);
    return ticket;
}

quint64 BackgroundQuery::runJob(Job job)
{
    const quint64 ticket = ++*m_latest;
    m_worker->interrupt();
    m_pending = true;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, ticket, job = std::move(job)] { w->executeJob(ticket, job); },
        Qt::QueuedConnection);
    return ticket;
}

// Raising the ticket without queuing anything makes every queued or running request stale, so none
// of them emits finished or failed.
void BackgroundQuery::cancel()
{
    ++*m_latest;
    m_pending = false;
    m_worker->interrupt();
}

// Drops answers for stale tickets: an answer for ticket 5 that arrives after run() returned 6 is
// ignored.
void BackgroundQuery::answer(quint64 ticket, bool ok, const QVariantList &row, const QString &message)
{
    if (ticket != m_latest->load())
        return;
    m_pending = false;
    if (ok)
        Q_EMIT finished(ticket, row);
    else
        Q_EMIT failed(ticket, message);
}

// A part is dropped once its request's final answer has been given or the request was cancelled.
void BackgroundQuery::answerPart(quint64 ticket, const QVariant &part)
{
    if (ticket == m_latest->load() && m_pending)
        Q_EMIT partial(ticket, part);
}

#include "backgroundquery.moc"
