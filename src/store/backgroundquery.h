#pragma once

#include "platform/core/status.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

class QSqlDatabase;
class QThread;
class BackgroundQueryWorker;

// Runs one read-only statement at a time on a connection and a thread of its own, so that a
// statement over a million rows (a list's footer sums) never holds the window. A new request
// interrupts the one running (SQLite's interrupt, the server's cancel), and only the latest request is ever
// answered: an answer that arrives after the next keystroke belongs to a list nobody looks at any more.
class BackgroundQuery : public QObject
{
    Q_OBJECT
public:
    // `databasePath` is the file of the program's own connection; it is opened read-only.
    explicit BackgroundQuery(const QString &databasePath, QObject *parent = nullptr);
    // Reads the database of the open connection `like`: its file, or on a server a connection of
    // the same address (with the same password).
    explicit BackgroundQuery(const QSqlDatabase &like, QObject *parent = nullptr);
    ~BackgroundQuery() override;

    // Starts `sql`; its first row comes back through finished(), a failure through failed().
    // Returns the ticket of the request.
    quint64 run(const QString &sql, const QVariantMap &binds = {});
    // The same for every row: finished() answers with one QVariantList per row.
    quint64 runRows(const QString &sql, const QVariantMap &binds = {});
    // A read of its own on the background connection: several statements, or rows folded as they
    // come rather than held. `publish` hands a part of the answer to partial() at once (a first
    // screen before the rest). A job the database interrupted (a newer request, a write of the
    // window) says so and is run again while it is the latest request; its answer comes back
    // through finished() as the one value of the list.
    struct JobOutcome {
        Result<QVariant> answer = QVariant();
        bool interrupted = false;
    };
    using Publish = std::function<void(const QVariant &part)>;
    // Whether the job is still the latest request: a job of several statements asks between them
    // and stops when a newer request came (an interrupt only stops the statement running).
    using Wanted = std::function<bool()>;
    using Job =
        std::function<JobOutcome(const QSqlDatabase &db, const Publish &publish, const Wanted &wanted)>;
    quint64 runJob(Job job);
    // Interrupts the running statement; no answer is given for it.
    void cancel();
    // A request is running or waiting.
    bool busy() const { return m_pending; }

    // Makes a write on `db` (the window's connection) stop every background read that holds the
    // file, instead of waiting for it: a long sum must never make a tick or a saved note fail
    // with "database is locked". The stopped read runs again once the write is through.
    static void letWritesInterruptReads(const QSqlDatabase &db);

Q_SIGNALS:
    void finished(quint64 ticket, const QVariantList &row);
    void partial(quint64 ticket, const QVariant &part);
    void failed(quint64 ticket, const QString &message);

private:
    BackgroundQuery(const QString &databasePath, const QString &serverConnection, QObject *parent);
    quint64 start(const QString &sql, const QVariantMap &binds, bool all);
    void answer(quint64 ticket, bool ok, const QVariantList &row, const QString &message);
    void answerPart(quint64 ticket, const QVariant &part);

    std::shared_ptr<std::atomic<quint64>> m_latest;
    QThread *m_thread;
    BackgroundQueryWorker *m_worker;
    bool m_pending = false;
};
