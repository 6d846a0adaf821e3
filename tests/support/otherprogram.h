#pragma once

#include "platform/sql/sqldialect.h"
#include "store/serveraddress.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>
#include <functional>
#include <future>
#include <thread>

// Another program on the same database file, on a connection of its own that never waits for a
// lock: what it can do shows whether this program holds the file in an open transaction.
namespace otherprogram
{

inline void onConnection(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("other-program");
    {
        const auto server = ServerAddress::parse(path);
        QSqlDatabase db;
        if (path.startsWith(QLatin1String("postgresql://")) && server) {
            // The server: the other program gives up on a lock at once as well.
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(server.value().host);
            db.setPort(server.value().port);
            db.setUserName(server.value().user);
            db.setDatabaseName(server.value().database);
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("SET lock_timeout = '50ms'"));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            db.open();
        }
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Writes a row in a transaction of its own: empty when it could, else what stopped it.
inline QString write(const QString &path)
{
    QString error;
    onConnection(path, [&](QSqlDatabase &db) {
        if (!db.isOpen()) {
            error = db.lastError().text();
            return;
        }
        QSqlQuery q(db);
        for (const QString &statement :
             {SqlDialect::of(db).beginWrite(), QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"),
              QStringLiteral("COMMIT")})
            if (error.isEmpty() && !q.exec(statement))
                error = statement + QStringLiteral(": ") + q.lastError().text();
    });
    return error;
}

// The first column of the first row of `query`, as committed in the file now.
inline QVariant read(const QString &path, const QString &query)
{
    QVariant out;
    onConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (q.exec(query) && q.next())
            out = q.value(0);
    });
    return out;
}

// Another program's write transaction on the file `path`, on a thread of its own, held for `ms`
// and then committed. Returns once the lock is held; the caller joins the thread.
inline std::thread holdWriteLock(const QString &path, int ms)
{
    std::promise<void> held;
    auto ready = held.get_future();
    std::thread holder([path, ms, held = std::move(held)]() mutable {
        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            q.exec(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"));
            held.set_value();
            QThread::msleep(ms);
            q.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    ready.wait();
    return holder;
}

} // namespace otherprogram
