/*
 * Keeps the database choice in QSettings under a single key and describes the connection the
 * context has open now. A choice with no server means the database file in the data folder. A
 * server choice is stored and compared by its url.
 */
#include "shell/databasechoice.h"

#include "store/appcontext.h"
#include "store/database.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>

namespace
{
const QString ServerKey = QStringLiteral("database/server");
} // namespace

DatabaseChoice DatabaseChoice::remembered(QSettings &settings)
{
    DatabaseChoice choice;
    const QString url = settings.value(ServerKey).toString();
    if (url.isEmpty())
        return choice;
    // An address that no longer reads (edited by hand) counts as none: the file is the default.
    if (auto address = ServerAddress::parse(url))
        choice.server = address.value();
    return choice;
}

void DatabaseChoice::remember(QSettings &settings) const
{
    if (server)
        settings.setValue(ServerKey, server->url()); // url() never holds the password
    else
        settings.remove(ServerKey);
    // sync writes the choice out at once instead of waiting for QSettings to do it later.
    settings.sync();
}

DatabaseChoice DatabaseChoice::current(const AppContext &ctx)
{
    DatabaseChoice choice;
    if (!Database::isServer(ctx.connectionName))
        return choice;
    const QSqlDatabase db = ctx.db();
    // The address is built from the open connection's own fields, and no password is copied into
    // it.
    ServerAddress address;
    address.user = db.userName();
    address.host = db.hostName();
    address.port = db.port();
    address.database = db.databaseName();
    choice.server = address;
    return choice;
}

bool DatabaseChoice::sameAs(const DatabaseChoice &other) const
{
    // Two file choices are equal; two server choices are equal when their urls match.
    return bool(server) == bool(other.server) && (!server || server->url() == other.server->url());
}

QString DatabaseChoice::shown() const
{
    return server ? server->shown() : QStringLiteral("本机文件");
}

Status connectDatabase(AppContext &ctx, DatabaseChoice choice, const PasswordAsker &askPassword)
{
    if (!choice.server)
        return Database::open(QDir(ctx.dataDir).filePath(QString::fromLatin1(Database::FileName)),
                              ctx.connectionName);
    // Each pass retries with the password just given. The loop returns the last status on success,
    // on an error that is not about a password, when there is no asker, or when the user gives up.
    for (;;) {
        Status s = Database::open(*choice.server, ctx.connectionName);
        if (s || !Database::needsPassword(s.error()) || !askPassword)
            return s;
        const auto password = askPassword(choice.server->shown(), Database::wrongPassword(s.error()));
        if (!password)
            return s;
        choice.server->password = *password;
    }
}

bool restoreMayBeOffered(const AppContext &ctx, const QString &error)
{
    return Database::isDamaged(error) &&
           !Database::inUseElsewhere(QDir(ctx.dataDir).filePath(QString::fromLatin1(Database::FileName)));
}
