#include "store/database.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"
#include "store/addcolumnscript.h"
#include "store/backgroundquery.h"
#include "store/schemascript.h"
#include "store/serverfailure.h"
#include "store/transaction.h"
#include "store/writewait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace
{

const QString TemplateDir = QStringLiteral(":/templates");
const QString SeedScript = QStringLiteral(":/sql/seed.sql");

// Each database kind has its own numbered steps; both lists give the same tables and columns.
QString migrationDir(const SqlDialect &dialect)
{
    return dialect.isServer() ? QStringLiteral(":/sql/postgresql") : QStringLiteral(":/sql/sqlite");
}

// Numbered migration scripts: "001_initial.sql" is version 1.
QMap<int, QString> migrations(const SqlDialect &dialect)
{
    QMap<int, QString> out;
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_.*\\.sql$"));
    const QString dir = migrationDir(dialect);
    const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const auto m = numbered.match(file);
        if (m.hasMatch())
            out.insert(m.captured(1).toInt(), dir + QLatin1Char('/') + file);
    }
    return out;
}

QString fileName(const QString &resource)
{
    return QFileInfo(resource).fileName();
}

Status runScript(QSqlDatabase &db, const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("程序内部的数据库脚本“%1”缺失。").arg(fileName(resource)));
    return schemascript::run(db, addcolumnscript::forDatabase(db, QString::fromUtf8(f.readAll())));
}

// Templates from sort key 09 on (labels, stock-in notes, ...) are printed by windows that name
// them; the ones before are delivery-note formats the user may delete for good.
constexpr int FirstRequiredTemplate = 9;

bool hasTemplate(QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM bbmc WHERE 报表名称 = :name"));
    q.bindValue(QStringLiteral(":name"), name);
    return q.exec() && q.next();
}

// Shipped report templates: ":/templates/NN_名称.ext" becomes the format 名称 with sort key NN.
// With `requiredOnly`, only the templates windows rely on are added, and only when missing.
Status seedTemplates(QSqlDatabase &db, bool requiredOnly = false)
{
    const QStringList files = QDir(TemplateDir).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        const int sep = base.indexOf(QLatin1Char('_'));
        const QString order = sep > 0 ? base.left(sep) : base;
        const QString name = sep > 0 ? base.mid(sep + 1) : base;
        if (requiredOnly && (order.toInt() < FirstRequiredTemplate || hasTemplate(db, name)))
            continue;
        QFile f(TemplateDir + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("程序内部的打印格式“%1”缺失。").arg(file));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO bbmc (报表名称, 排序, bc) VALUES (:name, :ord, :bc)"));
        q.bindValue(QStringLiteral(":name"), name);
        q.bindValue(QStringLiteral(":ord"), order);
        q.bindValue(QStringLiteral(":bc"), f.readAll());
        if (!q.exec())
            return Status::failure(
                QStringLiteral("写入默认打印格式失败：%1").arg(systemerror::told(q.lastError().text())));
    }
    return Status::success();
}

bool hasTable(QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    // On the server the catalog, not information_schema: that lists only the tables the user may
    // use, and a user without rights would take our database for an empty one.
    q.prepare(SqlDialect::of(db).isServer()
                  ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables"
                                   " WHERE schemaname = current_schema() AND tablename = :n")
                  : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=:n"));
    q.bindValue(QStringLiteral(":n"), name);
    return q.exec() && q.next();
}

int recordedVersion(QSqlDatabase &db)
{
    if (!hasTable(db, QStringLiteral("schema_version")))
        return 0;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && q.next())
        return q.value(0).toInt();
    return 0;
}

Status setVersion(QSqlDatabase &db, int version)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) ||
        !q.exec(QStringLiteral("DELETE FROM schema_version")) ||
        !q.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version)))
        return Status::failure(
            QStringLiteral("记录数据库版本失败：%1").arg(systemerror::told(q.lastError().text())));
    return Status::success();
}

// A new file is created whole or not at all: every step, the seed, the shipped templates and the
// version in one transaction.
Status create(QSqlDatabase &db)
{
    const auto steps = migrations(SqlDialect::of(db));
    Transaction t(db);
    if (!t.active())
        return Status::failure(QStringLiteral("建立新的数据库时无法开始事务：%1").arg(t.error()));
    for (const QString &resource : steps)
        if (Status s = runScript(db, resource); !s)
            return Status::failure(
                QStringLiteral("建立数据库结构失败（%1）：%2").arg(fileName(resource), s.error()));
    const QString seed = SeedScript;
    if (Status s = runScript(db, seed); !s)
        return Status::failure(QStringLiteral("写入初始数据失败（%1）：%2").arg(fileName(seed), s.error()));
    if (Status s = seedTemplates(db); !s)
        return s;
    if (Status s = setVersion(db, Database::knownVersion()); !s)
        return s;
    if (!t.commit())
        return Status::failure(QStringLiteral("保存新建的数据库失败：%1").arg(t.error()));
    return Status::success();
}

// Each step and its version record are one transaction, so a failing step leaves the file at the
// version before it, and a step that is run again (its objects already there) does no harm.
Status upgrade(QSqlDatabase &db, int from)
{
    const auto steps = migrations(SqlDialect::of(db));
    int current = from;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        if (it.key() <= current)
            continue;
        const auto failed = [&](const QString &why) {
            return Status::failure(
                QStringLiteral("升级到版本 %1（%2）失败：%3。文件保持在版本 %4，其中的数据没有改动。")
                    .arg(it.key())
                    .arg(fileName(it.value()), why)
                    .arg(current));
        };
        Transaction t(db);
        if (!t.active())
            return failed(QStringLiteral("无法开始事务：") + t.error());
        if (Status s = runScript(db, it.value()); !s)
            return failed(s.error());
        if (Status s = setVersion(db, it.key()); !s)
            return failed(s.error());
        if (!t.commit())
            return failed(QStringLiteral("无法保存：") + t.error());
        current = it.key();
    }
    // A file made by an earlier program lacks the templates that came with later windows.
    Transaction t(db);
    if (!t.active())
        return Status::failure(QStringLiteral("无法开始事务：") + t.error());
    if (Status s = seedTemplates(db, true); !s)
        return s;
    if (!t.commit())
        return Status::failure(QStringLiteral("保存打印格式失败：") + t.error());
    return Status::success();
}

// Checks the version of an open database and creates or upgrades it. `shown` names the file
// (or the server database, `server`) in the messages.
Status createOrUpgrade(QSqlDatabase &db, const QString &shown, bool empty, bool server)
{
    const QString kind = server ? QStringLiteral("服务器上的数据库") : QStringLiteral("数据库文件");
    const int version = recordedVersion(db);
    if (version == 0 && !empty)
        return Status::failure(
            server ? QStringLiteral("服务器上的数据库“%1”不是本程序的数据库，程序不能使用它。").arg(shown)
                   : QStringLiteral("文件“%1”不是本程序的数据库文件，程序不能使用它。").arg(shown));
    if (version > Database::knownVersion())
        return Status::failure(
            QStringLiteral("%1“%2”由较新版本的程序建立（数据库版本 %3，本程序只支持到版本 %4），"
                           "请使用新版本的程序打开。")
                .arg(kind, shown)
                .arg(version)
                .arg(Database::knownVersion()));
    if (Status s = empty ? create(db) : upgrade(db, version); !s)
        return Status::failure(QStringLiteral("%1“%2”：%3").arg(kind, shown, s.error()));
    return Status::success();
}

const QString DamagedWords = QStringLiteral("已损坏");

int primaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

// Another program's transaction held the file for the whole wait: that is no fault of the file.
bool heldByOther(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

Status heldFailure(const QString &shown, const QSqlError &error)
{
    return Status::failure(
        QStringLiteral("数据库文件“%1”被其他程序占用，等了 %2 秒仍未放开（可能有人正在导入或"
                       "保存大量资料），请稍后再打开。")
            .arg(shown)
            .arg(writewait::limitMs() / 1000) +
        systemerror::aside(error.text()));
}

// The opening check failed: held by another program, damaged (only what SQLite calls so), or
// unreadable for a reason the driver names (rights, the disk, the network).
Status checkFailure(const QString &shown, const QSqlError &error)
{
    if (heldByOther(error))
        return heldFailure(shown, error);
    const int code = primaryCode(error);
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return Status::failure(QStringLiteral("数据库文件“%1”%2，无法读取。").arg(shown, DamagedWords) +
                               systemerror::aside(error.text()));
    return Status::failure(
        QStringLiteral("数据库文件“%1”无法读取：%2").arg(shown, systemerror::told(error.text())));
}

// Opens the file of connection `db`, checks that it is ours and usable, and creates or upgrades it.
// A file another program is writing is waited for, as every statement of this program does.
Status openCheckedFile(QSqlDatabase &db, const QString &shown)
{
    if (!db.open())
        return Status::failure(QStringLiteral("打开数据库文件“%1”失败：%2")
                                   .arg(shown, systemerror::told(db.lastError().text())));

    // Our own background reads (footer sums) give way to this connection's writes; other
    // programs' writes are waited for.
    BackgroundQuery::letWritesInterruptReads(db);

    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return checkFailure(shown, probe.lastError());
    const bool empty = probe.next() && probe.value(0).toInt() == 0;
    probe.finish();
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return heldByOther(probe.lastError()) ? heldFailure(shown, probe.lastError())
                                              : checkFailure(shown, probe.lastError());
    if (!probe.exec(QStringLiteral("ROLLBACK")))
        return Status::failure(QStringLiteral("数据库文件“%1”无法使用：%2")
                                   .arg(shown, systemerror::told(probe.lastError().text())));
    return createOrUpgrade(db, shown, empty, false);
}

ServerAddress addressOf(const QSqlDatabase &db)
{
    ServerAddress a;
    a.user = db.userName();
    a.host = db.hostName();
    a.port = db.port() > 0 ? db.port() : 5432;
    a.database = db.databaseName();
    return a;
}

// Whether this user can make our tables in an empty database, or use the ones there: without it
// the first statement would fail with the server's bare "permission denied", the same words for
// both cases.
Status checkServerRights(QSqlDatabase &db, bool empty)
{
    const ServerAddress a = addressOf(db);
    QSqlQuery q(db);
    if (empty) {
        if (q.exec(QStringLiteral("SELECT COALESCE(current_schema(), '(none)'),"
                                  " COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false)")) &&
            q.next() && !q.value(1).toBool())
            return Status::failure(serverfailure::message(
                serverfailure::Kind::NoRightToCreate, a,
                QStringLiteral("no CREATE privilege on schema %1").arg(q.value(0).toString())));
        return Status::success();
    }
    if (q.exec(QStringLiteral(
            "SELECT tableowner, tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"
            " AND NOT has_table_privilege(format('%I.%I', schemaname, tablename),"
            " 'SELECT, INSERT, UPDATE, DELETE') ORDER BY tablename LIMIT 1")) &&
        q.next())
        return Status::failure(serverfailure::message(
            serverfailure::Kind::NoRightToRead, a,
            QStringLiteral("no SELECT, INSERT, UPDATE, DELETE privilege on table %1 (owner %2)")
                .arg(q.value(1).toString(), q.value(0).toString()),
            q.value(0).toString()));
    return Status::success();
}

// The server's counterpart: several programs may open a new or older database at the same moment,
// so the check and the creation or upgrade run under a lock that only this step takes.
Status openCheckedServer(QSqlDatabase &db, const QString &shown)
{
    if (!db.open()) {
        const QString said = db.lastError().text().trimmed();
        return Status::failure(serverfailure::message(serverfailure::kindOf(said), addressOf(db), said));
    }
    QSqlQuery probe(db);
    // The server's notices ("already exists, skipping") are for its log, not the clerk's terminal.
    (void)probe.exec(QStringLiteral("SET client_min_messages = warning"));
    // The lock key is a fixed number of this program ("trfp" in ASCII).
    if (!probe.exec(QStringLiteral("SELECT pg_advisory_lock(1953654384)")))
        return Status::failure(QStringLiteral("数据库服务器“%1”无法使用：%2")
                                   .arg(shown, systemerror::told(probe.lastError().text())));
    probe.finish();
    Status s = [&] {
        QSqlQuery count(db);
        if (!count.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables"
                                       " WHERE schemaname = current_schema()")) ||
            !count.next())
            return Status::failure(QStringLiteral("数据库“%1”无法读取：%2")
                                       .arg(shown, systemerror::told(count.lastError().text())));
        const bool empty = count.value(0).toInt() == 0;
        count.finish();
        if (Status rights = checkServerRights(db, empty); !rights)
            return rights;
        return createOrUpgrade(db, shown, empty, true);
    }();
    QSqlQuery unlock(db);
    if (!unlock.exec(QStringLiteral("SELECT pg_advisory_unlock(1953654384)")) && s)
        return Status::failure(QStringLiteral("数据库服务器“%1”无法使用：%2")
                                   .arg(shown, systemerror::told(unlock.lastError().text())));
    return s;
}

Status openChecked(QSqlDatabase &db, const QString &shown)
{
    return SqlDialect::of(db).isServer() ? openCheckedServer(db, shown) : openCheckedFile(db, shown);
}

// Adds connection `connectionName` for `path` and opens it checked. The caller removes the
// connection when this fails.
Status openConnection(const QString &path, const QString &connectionName, const QString &shown)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    return openChecked(db, shown);
}

// What a connection shows in messages: the file, or the server address.
QString shownName(const QSqlDatabase &db)
{
    if (SqlDialect::of(db).isServer())
        return QStringLiteral("%1@%2:%3/%4")
            .arg(db.userName(), db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName())
            .arg(db.port())
            .arg(db.databaseName());
    return QDir::toNativeSeparators(QFileInfo(db.databaseName()).absoluteFilePath());
}

} // namespace

void Database::suspend(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (db.isValid())
        db.close();
}

Status Database::resume(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid())
        return Status::failure(QStringLiteral("数据库连接“%1”不存在。").arg(connectionName));
    Status s = openChecked(db, shownName(db));
    if (!s)
        db.close();
    return s;
}

int Database::knownVersion()
{
    const auto steps = migrations(SqlDialect(SqlDialect::Kind::Sqlite));
    return steps.isEmpty() ? 0 : steps.lastKey();
}

Status Database::open(const QString &path, const QString &connectionName)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    // Replacing a connection of that name would pull the database from under whoever uses it.
    if (QSqlDatabase::contains(connectionName))
        return Status::failure(QStringLiteral("不能打开数据库文件“%1”：连接“%2”已经打开，请先关闭它。")
                                   .arg(shown, connectionName));
    const bool existed = info.exists() && info.size() > 0;
    if (existed) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return Status::failure(
                QStringLiteral("无法读取数据库文件“%1”：%2").arg(shown, systemerror::told(f.errorString())));
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return Status::failure(
                QStringLiteral("文件“%1”不是本程序的数据库文件，程序不能使用它。").arg(shown));
        if (!info.isWritable())
            return Status::failure(
                QStringLiteral("数据库文件“%1”是只读的，请检查文件属性和权限。").arg(shown));
    } else if (!QFileInfo(info.absolutePath()).isWritable()) {
        return Status::failure(QStringLiteral("不能在文件夹“%1”中建立数据库文件。").arg(info.absolutePath()));
    }

    Status s = openConnection(path, connectionName, shown);
    // Every handle on the connection is gone by now, so it is removed cleanly; the name was free
    // when this call began, so the connection removed is the one it added.
    if (!s)
        close(connectionName);
    return s;
}

Status Database::open(const ServerAddress &address, const QString &connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        return Status::failure(QStringLiteral("不能连接数据库服务器“%1”：连接“%2”已经打开，请先关闭它。")
                                   .arg(address.shown(), connectionName));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return Status::failure(
            QStringLiteral("本机缺少 Qt 的 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql），"
                           "不能连接数据库服务器。"));
    Status s = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(address.user);
        db.setDatabaseName(address.database);
        if (!address.password.isEmpty())
            db.setPassword(address.password);
        // No JIT compiling: the program's statements are short, and a plan costed over a million
        // rows (a statement's first page) spent most of its 0.7 s compiling. Clones (background
        // readers, the change watcher) and reconnections take the same options.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=trfp;options='-c jit=off'"));
        return openChecked(db, address.shown());
    }();
    if (!s)
        close(connectionName);
    return s;
}

bool Database::needsPassword(const QString &error)
{
    const auto kind = serverfailure::kindOf(serverfailure::split(error).details);
    return kind == serverfailure::Kind::NoPassword || kind == serverfailure::Kind::WrongPassword;
}

bool Database::wrongPassword(const QString &error)
{
    return serverfailure::kindOf(serverfailure::split(error).details) == serverfailure::Kind::WrongPassword;
}

bool Database::isServer(const QString &connectionName)
{
    return SqlDialect::of(QSqlDatabase::database(connectionName, false)).isServer();
}

void Database::close(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

int Database::version(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    return recordedVersion(db);
}

bool Database::isDamaged(const QString &error)
{
    return error.contains(DamagedWords);
}

bool Database::inUseElsewhere(const QString &path)
{
    const QString name = QStringLiteral("exclusive-check");
    bool inUse = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            // An exclusive lock is had only while no other connection reads or writes the file.
            if (q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                (void)q.exec(QStringLiteral("ROLLBACK"));
            else
                inUse = heldByOther(q.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return inUse;
}
