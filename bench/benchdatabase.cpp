/*
 * Opens the data set a benchmark runs on: the cached SQLite file that datagen builds or, when
 * TRFP_BENCH_SERVER holds an address, a PostgreSQL database already loaded with the same data.
 * openRecords and openScratch both read the sizes from TRFP_BENCH_NOTES and TRFP_BENCH_LINES, so
 * they agree on which cached file they mean. The `where` string they fill in is what later calls
 * go by: closeScratch and bareFor tell a server from a file by its prefix alone.
 */
#include "benchdatabase.h"

#include "bareserver.h"
#include "datagen.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace benchdb
{

bool onServer(const QString &where)
{
    // This prefix is the only test; any other text is taken as a file path.
    return where.startsWith(QLatin1String("postgresql://"));
}

bool openRecords(const QString &connection, QString *where)
{
    datagen::Sizes sizes;
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, and `?:`
    // then keeps the default, so TRFP_BENCH_NOTES=abc still means 1000000 notes.
    sizes.notes = qEnvironmentVariableIntValue("TRFP_BENCH_NOTES") ?: sizes.notes;
    sizes.lines = qEnvironmentVariableIntValue("TRFP_BENCH_LINES") ?: sizes.lines;
    const QString server = qEnvironmentVariable("TRFP_BENCH_SERVER");
    if (server.isEmpty()) {
        *where = datagen::recordsDatabase(sizes);
        if (where->isEmpty())
            return false;
        if (Status s = Database::open(*where, connection); !s) {
            qWarning().noquote() << s.error();
            return false;
        }
        return true;
    }
    const auto address = ServerAddress::parse(server);
    if (!address) {
        qWarning().noquote() << address.error();
        return false;
    }
    if (Status s = Database::open(address.value(), connection); !s) {
        qWarning().noquote() << s.error();
        return false;
    }
    *where = server;
    QSqlQuery count(QSqlDatabase::database(connection));
    // The server's data is not generated here, so its note count is checked. A server holding
    // fewer shd rows than sizes.notes would time a smaller data set than the file. The connection
    // is closed before the false return.
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM shd")) || !count.next() ||
        count.value(0).toInt() < sizes.notes) {
        qWarning().noquote() << "the server database holds fewer than" << sizes.notes
                             << "notes: move the generated file there first with"
                             << "trfp --data-dir DIR --copy-to-server" << server;
        Database::close(connection);
        return false;
    }
    return true;
}

bool openScratch(const QString &connection, QString *where)
{
    if (!qEnvironmentVariableIsEmpty("TRFP_BENCH_SERVER"))
        return openRecords(connection, where);
    datagen::Sizes sizes;
    sizes.notes = qEnvironmentVariableIntValue("TRFP_BENCH_NOTES") ?: sizes.notes;
    sizes.lines = qEnvironmentVariableIntValue("TRFP_BENCH_LINES") ?: sizes.lines;
    const QString cached = datagen::recordsDatabase(sizes);
    if (cached.isEmpty())
        return false;
    *where = QFileInfo(cached).absolutePath() + QStringLiteral("/scratch_%1_%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(QFileInfo(cached).fileName());
    // QFile::copy does not overwrite, so a scratch file of the same name left by an earlier run is
    // removed first.
    QFile::remove(*where);
    if (!QFile::copy(cached, *where)) {
        qWarning().noquote() << "cannot copy" << cached << "to" << *where;
        return false;
    }
    if (Status s = Database::open(*where, connection); !s) {
        qWarning().noquote() << s.error();
        QFile::remove(*where);
        return false;
    }
    return true;
}

void closeScratch(const QString &connection, const QString &where)
{
    Database::close(connection);
    if (onServer(where))
        return;
    // SQLite may keep a write-ahead log, a shared-memory index or a rollback journal beside the
    // file under these suffixes.
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(where + suffix);
}

std::unique_ptr<BareRunner> bareFor(const QString &where, bool readOnly)
{
    if (!onServer(where))
        return std::make_unique<BareSql>(where, readOnly);
    return std::make_unique<BareServer>(ServerAddress::parse(where).value());
}

} // namespace benchdb
