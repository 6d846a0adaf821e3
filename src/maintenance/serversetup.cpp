/*
 * Prepares a PostgreSQL server for the program, working as an administrator. It makes the owner
 * role and the database, takes the right to connect away from PUBLIC, installs pg_trgm, and
 * reports what to change in the server's configuration. prepare opens a named connection to the
 * postgres database for prepareOn and closes it. It then opens a second connection inside the
 * target database for prepareDatabase, and each connection is removed whether its step failed or
 * not. The Outcome gathers the readable step messages together with the configuration file paths
 * and listen_addresses. configurationLines turns these, along with networks such as those from
 * localNetworks, into instructions.
 */
#include "maintenance/serversetup.h"

#include "platform/sql/nativehandle.h"
#include "platform/sql/sqldialect.h"
#include "store/serverfailure.h"
#include "store/sqlutil.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace serversetup
{

namespace
{

// Fixed names for Qt's connection registry, so disconnect can close and remove exactly the
// connection that connect added.
const QString Admin = QStringLiteral("prepare-server");
const QString InDatabase = QStringLiteral("prepare-server-database");

QString ident(const QString &name)
{
    return SqlDialect::quotedAsIs(name);
}

// A connection as the administrator to `database` on the server of `admin`.
Status connect(const QString &connection, const ServerAddress &admin, const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(admin.host);
    db.setPort(admin.port);
    db.setUserName(admin.user);
    db.setDatabaseName(database);
    if (!admin.password.isEmpty())
        db.setPassword(admin.password);
    // The connection attempt gives up after 10 seconds, and the session shows up on the server
    // under application name trfp.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=trfp"));
    if (db.open())
        return Status::success();
    // The failure message names the database this call tried to reach, not the one in the
    // administrator's address.
    ServerAddress shown = admin;
    shown.database = database;
    const QString said = db.lastError().text().trimmed();
    return Status::failure(serverfailure::message(serverfailure::kindOf(said), shown, said));
}

void disconnect(const QString &connection)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The password as the server stores it (SCRAM), made here so that the clear text never reaches
// the server's statement log.
Result<QString> encrypted(const QSqlDatabase &db, const QString &owner, const QString &password)
{
    // Without a native libpq handle, or when libpq returns null, the failure message carries
    // libpq's error text or says that there is no connection.
    PGconn *conn = nativehandle::server(db);
    char *made =
        conn ? PQencryptPasswordConn(conn, password.toUtf8().constData(), owner.toUtf8().constData(), nullptr)
             : nullptr;
    if (!made)
        return Status::failure(QStringLiteral("不能加密新用户的密码：%1")
                                   .arg(conn ? QString::fromLocal8Bit(PQerrorMessage(conn)).trimmed()
                                             : QStringLiteral("没有 PostgreSQL 连接")));
    const QString out = QString::fromUtf8(made);
    // The string is allocated by libpq, so it is copied into a QString and then released with
    // PQfreemem.
    PQfreemem(made);
    return out;
}

// Statements that make roles, databases and extensions cannot be prepared: run as plain text.
Status run(const QSqlDatabase &db, const QString &what, const QString &text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        return Status::failure(QStringLiteral("%1失败：%2").arg(what, q.lastError().text().trimmed()));
    return Status::success();
}

// A query that returns no row gives an invalid QVariant; the callers below test isValid for "not
// there".
Result<QVariant> value(const QSqlDatabase &db, const QString &text, const sql::Binds &binds = {})
{
    return sql::scalar(db, text, binds);
}

// The role is made before the database because CREATE DATABASE names it as owner. Each step is
// added to out.steps only after it succeeded.
Result<Outcome> prepareOn(const QSqlDatabase &db, const ServerAddress &admin, const QString &owner,
                          const PasswordAsker &askPassword)
{
    Outcome out;
    const QString database = admin.database;
    auto superuser = value(
        db, QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user"));
    if (!superuser)
        return superuser.status();
    if (!superuser.value().toBool())
        return Status::failure(QStringLiteral("数据库用户“%1”不能建立用户和数据库，请用数据库管理员（通常是 "
                                              "postgres）执行 --prepare-server。")
                                   .arg(admin.user));

    auto roleThere = value(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :r"),
                           {{QStringLiteral(":r"), owner}});
    if (!roleThere)
        return roleThere.status();
    // For an existing role askPassword is never called and its password stays as it is.
    if (roleThere.value().isValid()) {
        out.steps << QStringLiteral("数据库用户“%1”已经存在，它的密码没有改动。").arg(owner);
    } else {
        // No asker and a cancelled prompt both yield nullopt and stop the whole preparation before
        // anything is made.
        const auto password = askPassword ? askPassword() : std::nullopt;
        if (!password)
            return Status::failure(QStringLiteral("没有输入新用户“%1”的密码，服务器没有改动。").arg(owner));
        if (password->trimmed().isEmpty())
            return Status::failure(QStringLiteral("新用户“%1”的密码不能为空，服务器没有改动。").arg(owner));
        auto verifier = encrypted(db, owner, *password);
        if (!verifier)
            return verifier.status();
        // A role name and a password cannot be bound to CREATE ROLE: the name is quoted as an
        // identifier, and the SCRAM text holds no quote.
        if (Status s =
                run(db, QStringLiteral("建立数据库用户“%1”").arg(owner),
                    QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(ident(owner), verifier.value()));
            !s)
            return s;
        out.steps << QStringLiteral("已建立数据库用户“%1”。").arg(owner);
    }

    auto dbOwner =
        value(db, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :d"),
              {{QStringLiteral(":d"), database}});
    if (!dbOwner)
        return dbOwner.status();
    // template0 is used because a copy of template1 cannot take an encoding different from
    // template1's.
    if (!dbOwner.value().isValid()) {
        if (Status s = run(db, QStringLiteral("建立数据库“%1”").arg(database),
                           QStringLiteral("CREATE DATABASE %1 OWNER %2 ENCODING 'UTF8' TEMPLATE template0")
                               .arg(ident(database), ident(owner)));
            !s)
            return s;
        out.steps << QStringLiteral("已建立数据库“%1”，所有者是“%2”。").arg(database, owner);
    } else if (dbOwner.value().toString() != owner) {
        return Status::failure(
            QStringLiteral("数据库“%1”已经存在，但它的所有者是“%2”，不是“%3”。\n"
                           "请另选一个数据库名，或者确认其中没有别的资料后执行 "
                           "ALTER DATABASE %4 OWNER TO %5;")
                .arg(database, dbOwner.value().toString(), owner, ident(database), ident(owner)));
    } else {
        out.steps << QStringLiteral("数据库“%1”已经存在，所有者是“%2”。").arg(database, owner);
    }
    // Only the program's own user reaches the factory's data; clerks are told apart by the
    // program's accounts, not by database users.
    if (Status s =
            run(db, QStringLiteral("限制连接数据库“%1”").arg(database),
                QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(ident(database)));
        !s)
        return s;

    // The ternary picks the Outcome field for each setting name, so one query form fills all
    // three.
    for (const char *setting : {"config_file", "hba_file", "listen_addresses"}) {
        auto v = value(db, QStringLiteral("SELECT current_setting(:s)"),
                       {{QStringLiteral(":s"), QString::fromLatin1(setting)}});
        if (!v)
            return v.status();
        (qstrcmp(setting, "config_file") == 0 ? out.configFile
         : qstrcmp(setting, "hba_file") == 0  ? out.hbaFile
                                              : out.listenAddresses) = v.value().toString();
    }
    return out;
}

// The extension is made as the owner: the owner's restore drops and makes it again, which only
// the extension's owner may do.
Status prepareDatabase(const QSqlDatabase &db, const QString &owner, Outcome &out)
{
    auto available =
        value(db, QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm'"));
    if (!available)
        return available.status();
    if (!available.value().isValid())
        return Status::failure(
            QStringLiteral("服务器上没有 PostgreSQL 的扩展 pg_trgm，请先安装它（Debian 软件包 "
                           "postgresql-contrib），再执行一次 --prepare-server。"));
    auto extensionOwner = value(
        db, QStringLiteral("SELECT pg_get_userbyid(extowner) FROM pg_extension WHERE extname = 'pg_trgm'"));
    if (!extensionOwner)
        return extensionOwner.status();
    if (extensionOwner.value().isValid()) {
        out.steps
            << QStringLiteral("扩展 pg_trgm 已经存在（所有者“%1”）。").arg(extensionOwner.value().toString());
        return Status::success();
    }
    if (Status s =
            run(db, QStringLiteral("建立扩展 pg_trgm"), QStringLiteral("SET ROLE %1").arg(ident(owner)));
        !s)
        return s;
    Status made =
        run(db, QStringLiteral("建立扩展 pg_trgm"), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    // RESET ROLE is tried even when the extension could not be made, so the connection does not
    // stay in the owner's role. Its own failure is reported only when creation had succeeded, so
    // the first error is the one returned.
    if (Status s = run(db, QStringLiteral("建立扩展 pg_trgm"), QStringLiteral("RESET ROLE")); !s && made)
        made = s;
    if (!made)
        return made;
    out.steps << QStringLiteral("已在数据库中建立扩展 pg_trgm。");
    return Status::success();
}

} // namespace

Result<Outcome> prepare(const ServerAddress &admin, const QString &owner, const PasswordAsker &askPassword)
{
    if (owner.trimmed().isEmpty())
        return Status::failure(
            QStringLiteral("请用 --owner 指定程序连接数据库所用的数据库用户名，如 --owner trfp。"));
    // The owner must be a separate role from the administrator; for example --owner postgres while
    // connected as postgres is refused.
    if (owner == admin.user)
        return Status::failure(
            QStringLiteral("--owner 的用户“%1”就是管理员本身，请另起一个用户名，如 trfp。").arg(owner));
    // The lambda gives both of its exits a single path to disconnect below.
    Result<Outcome> out = [&]() -> Result<Outcome> {
        if (Status s = connect(Admin, admin, QStringLiteral("postgres")); !s)
            return s;
        return prepareOn(QSqlDatabase::database(Admin, false), admin, owner, askPassword);
    }();
    disconnect(Admin);
    if (!out)
        return out;
    Status inside = [&] {
        if (Status s = connect(InDatabase, admin, admin.database); !s)
            return s;
        // The extension step appends its messages to the same Outcome that the first connection
        // filled.
        return prepareDatabase(QSqlDatabase::database(InDatabase, false), owner, out.value());
    }();
    disconnect(InDatabase);
    if (!inside)
        return inside;
    return out;
}

QStringList configurationLines(const Outcome &outcome, const QString &database, const QString &owner,
                               const QStringList &networks)
{
    QStringList lines;
    // For example listen_addresses of localhost,* counts as listening everywhere, and the line
    // only says that nothing needs to change.
    const bool listensEverywhere =
        outcome.listenAddresses.split(QLatin1Char(',')).contains(QStringLiteral("*"));
    lines << QStringLiteral("在 %1 中：").arg(outcome.configFile);
    lines << (listensEverywhere ? QStringLiteral("    （已经是 listen_addresses = '%1'，不用改）")
                                      .arg(outcome.listenAddresses)
                                : QStringLiteral("    listen_addresses = '*'"));
    lines << QStringLiteral("在 %1 的末尾加入：").arg(outcome.hbaFile);
    // With no networks given, an example network is written, followed by a note to replace it.
    const QStringList nets = networks.isEmpty() ? QStringList{QStringLiteral("192.168.1.0/24")} : networks;
    for (const QString &net : nets)
        lines << QStringLiteral("    host    %1    %2    %3    scram-sha-256").arg(database, owner, net);
    if (networks.isEmpty())
        lines << QStringLiteral("    （192.168.1.0/24 请换成办公室网络的地址）");
    return lines;
}

QStringList localNetworks()
{
    QStringList out;
    for (const QNetworkInterface &card : QNetworkInterface::allInterfaces()) {
        if (!(card.flags() & QNetworkInterface::IsUp) || (card.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : card.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() <= 0)
                continue;
            // A prefix of 32 is handled apart because shifting a 32-bit value by 32 is undefined
            // in C++; prefixes of 0 or below were skipped above.
            const quint32 mask =
                entry.prefixLength() >= 32 ? 0xffffffffu : ~(0xffffffffu >> entry.prefixLength());
            const QString net = QStringLiteral("%1/%2")
                                    .arg(QHostAddress(ip.toIPv4Address() & mask).toString())
                                    .arg(entry.prefixLength());
            // Two addresses on the same network produce one entry.
            if (!out.contains(net))
                out << net;
        }
    }
    return out;
}

} // namespace serversetup
