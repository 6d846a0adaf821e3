#include "benchdatabase.h"

#include "bareserver.h"
#include "datagen.h"
#include "store/database.h"

#include <QDebug>
#include <QSqlQuery>

namespace benchdb
{

bool onServer(const QString &where)
{
    return where.startsWith(QLatin1String("postgresql://"));
}

bool openRecords(const QString &connection, QString *where)
{
    datagen::Sizes sizes;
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

std::unique_ptr<BareRunner> bareFor(const QString &where, bool readOnly)
{
    if (!onServer(where))
        return std::make_unique<BareSql>(where, readOnly);
    return std::make_unique<BareServer>(ServerAddress::parse(where).value());
}

} // namespace benchdb
