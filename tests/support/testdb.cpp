/*
 * Sets up each test's database: on SQLite a file in a temporary folder, and on the server a fresh
 * database copied from a template that is built once per content hash under an advisory lock. An
 * anonymous admin connection creates and drops server databases. A process-wide atomic counter
 * keeps connection and database names distinct within a process, and the process id keeps them
 * apart across binaries. The constructor wires the context (connection, folder, recording
 * messenger, fixed clock, manager account), and the destructor closes the connection and drops any
 * server database. The statement helpers fail the running test on any error.
 */
#include "support/testdb.h"

#include "store/database.h"
#include "store/sqlutil.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Used for both connection names and server database names; fetchAndAddRelaxed gives each caller a
// distinct number, even across threads.
QAtomicInt counter;

const char *BackendVariable = "TRFP_TEST_BACKEND";
const char *ServerVariable = "TRFP_TEST_SERVER";

// A binary registered for the server but run without one has nothing to test: CTest reads exit
// code 77 as "skipped".
struct SkipWithoutServer {
    // As a namespace-scope object, this runs during static initialization, before main, so a
    // skipped binary exits before any test starts.
    SkipWithoutServer()
    {
        if (qgetenv(BackendVariable) == "postgresql" && qEnvironmentVariableIsEmpty(ServerVariable)) {
            std::fprintf(stderr, "no PostgreSQL test server configured (%s); skipped\n", ServerVariable);
            std::exit(77);
        }
    }
} skipWithoutServer;

// The schema, seed and shipped templates the template database was made from: a change to any of
// them makes a new template. The leading mark keeps templates that older test support made (with
// test-only functions in them) out of use on a server that outlived them.
QString templateName()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayLiteral("production functions only"));
    for (const QString &root : {QStringLiteral(":/sql"), QStringLiteral(":/templates")}) {
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Sorting fixes the order in which files are hashed, so the same contents always give the
        // same name, whatever order the iterator lists them in.
        files.sort();
        for (const QString &f : std::as_const(files)) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly)) {
                // The path is hashed together with the contents, so renaming or moving a file also
                // makes a new template.
                hash.addData(f.toUtf8());
                hash.addData(file.readAll());
            }
        }
    }
    // The name is the prefix followed by the first 12 hex digits of the SHA-1 digest.
    return QStringLiteral("trfp_template_") + QString::fromLatin1(hash.result().toHex().left(12));
}

// A connection to the server's maintenance database, for creating and dropping test databases.
Result<QSqlDatabase> admin()
{
    const QString name = QStringLiteral("test-admin");
    // An existing admin connection is reused, and reopened if it was closed. Only when it cannot
    // open is a new one added under the same name, which replaces it.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open())
            return db;
    }
    const ServerAddress a = TestDb::serverAddress();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setUserName(a.user);
    db.setDatabaseName(a.database);
    if (!db.open())
        return Status::failure(QStringLiteral("test server: ") + db.lastError().text());
    // Keeps the server from sending notices, such as the one DROP DATABASE IF EXISTS emits for a
    // missing database.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    return db;
}

// A database name as an SQL identifier, whatever characters it holds.
QString quoted(const QString &name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

Status runAdmin(QSqlDatabase db, const QString &text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        return Status::failure(text + QStringLiteral(": ") + q.lastError().text());
    return Status::success();
}

// Builds the template database once for all test binaries of a run; the first one to come builds
// it under a lock while the others wait.
Status ensureTemplate(QSqlDatabase db, const QString &name)
{
    // All test binaries take the same advisory lock key, so only one at a time checks for and
    // builds the template. pg_advisory_lock waits until the holder releases it.
    if (Status s = runAdmin(db, QStringLiteral("SELECT pg_advisory_lock(20240305)")); !s)
        return s;
    Status result = [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"));
        q.bindValue(QStringLiteral(":n"), name);
        if (!q.exec())
            return Status::failure(q.lastError().text());
        if (q.next())
            return Status::success();
        // The template is built under a temporary name and renamed only when complete. A build cut
        // off midway therefore leaves a _building database for the next build to drop, never a
        // half-made template under the real name.
        const QString building = name + QStringLiteral("_building");
        if (Status s = runAdmin(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            !s)
            return s;
        if (Status s = runAdmin(
                db, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(building));
            !s)
            return s;
        ServerAddress a = TestDb::serverAddress();
        a.database = building;
        const QString connection = QStringLiteral("test-template");
        // The template's contents come from this open. The connection is closed before the rename
        // because PostgreSQL refuses to rename a database that has sessions on it.
        Status opened = Database::open(a, connection);
        Database::close(connection);
        if (!opened)
            return opened;
        return runAdmin(db, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
    }();
    // The lock is released whatever the outcome, so a failed build does not leave other binaries
    // waiting. A build failure is reported in preference to an unlock failure.
    const Status unlocked = runAdmin(db, QStringLiteral("SELECT pg_advisory_unlock(20240305)"));
    return result ? unlocked : result;
}

} // namespace

bool TestDb::onServer()
{
    // Requires both the backend variable and a server address, matching the skip check made at
    // startup.
    return qgetenv(BackendVariable) == "postgresql" && !qEnvironmentVariableIsEmpty(ServerVariable);
}

ServerAddress TestDb::serverAddress()
{
    auto a = ServerAddress::parse(qEnvironmentVariable(ServerVariable));
    // A malformed address ends the whole process, since no server test can run without it.
    if (!a)
        qFatal("%s: %s", ServerVariable, qPrintable(a.error()));
    return a.value();
}

Result<ServerAddress> TestDb::createServerDatabase(bool withSchema, const QString &prefix)
{
    auto db = admin();
    if (!db)
        return db.status();
    // Computed once per process, because hashing reads every resource file.
    static const QString tpl = templateName();
    if (withSchema)
        if (Status s = ensureTemplate(db.value(), tpl); !s)
            return s;
    ServerAddress a = serverAddress();
    // With an empty prefix, pid 4242 and counter 3, the name is t_4242_3. The pid separates
    // concurrent binaries, and the counter separates the databases of one binary.
    a.database = QStringLiteral("%1t_%2_%3").arg(prefix).arg(getpid()).arg(counter.fetchAndAddRelaxed(1));
    // A leftover database of the same name is dropped first, and any session on it is forced off.
    if (Status s = runAdmin(
            db.value(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(a.database)));
        !s)
        return s;
    // Without a schema, the database is copied from template0, the server's empty database.
    if (Status s = runAdmin(db.value(),
                            QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                                .arg(quoted(a.database), withSchema ? tpl : QStringLiteral("template0")));
        !s)
        return s;
    return a;
}

QVariant TestDb::asServerAdmin(const QString &database, const QString &text)
{
    const QString name = QStringLiteral("test-server-admin");
    QVariant out;
    {
        const ServerAddress a = serverAddress();
        // Each call adds a new connection and removes it afterwards. The inner block ends db and q
        // before removeDatabase so that no handle to the connection is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(a.host);
        db.setPort(a.port);
        db.setUserName(a.user);
        db.setDatabaseName(database.isEmpty() ? a.database : database);
        QSqlQuery q(db);
        // A non-select statement that succeeds yields true. A select that returns no row counts as
        // a failure and yields an invalid value.
        if (db.open() && q.exec(text) && (!q.isSelect() || q.next()))
            out = q.isSelect() ? q.value(0) : QVariant(true);
        else
            qWarning() << text << q.lastError().text() << db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

void TestDb::dropServerDatabase(const QString &name)
{
    // Failures are discarded here, including a failure to open the admin connection.
    if (auto db = admin())
        (void)runAdmin(db.value(),
                       QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name)));
}

TestDb::TestDb()
{
    // The context's clock reads m_now on each call, so setNow changes what every later call sees.
    m_now = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    // A distinct connection name per TestDb lets several of them be alive at once in one process.
    m_ctx.connectionName = QStringLiteral("test%1").arg(counter.fetchAndAddRelaxed(1));
    m_ctx.dataDir = m_dir.path();
    m_ctx.setMessenger(m_messages);
    m_ctx.clock = [this] { return m_now; };
    m_ctx.account = {QStringLiteral("管理员"), QStringLiteral("管理")};
    Status s = Status::success();
    if (onServer()) {
        auto a = createServerDatabase(true);
        if (a) {
            // The name is stored before opening, so the destructor drops the database even when
            // the open fails.
            m_serverDatabase = a.value().database;
            s = Database::open(a.value(), m_ctx.connectionName);
        } else {
            s = a.status();
        }
    } else {
        s = Database::open(path(), m_ctx.connectionName);
    }
    // A failure is kept for ok() and error() and also fails the running test at once.
    m_ok = s.ok();
    m_error = s.error();
    if (!m_ok)
        QTest::qFail(qPrintable(QStringLiteral("test database: ") + m_error), __FILE__, __LINE__);
}

TestDb::~TestDb()
{
    Database::close(m_ctx.connectionName);
    if (!m_serverDatabase.isEmpty())
        dropServerDatabase(m_serverDatabase);
}

bool TestDb::cutServerConnections() const
{
    const QString others = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database()"
                                          " AND pid <> pg_backend_pid()");
    // A SQLite test has no server database, so it returns false at once. An invalid result here
    // means the terminate query itself failed.
    if (m_serverDatabase.isEmpty() ||
        !asServerAdmin(m_serverDatabase, QStringLiteral("SELECT count(pg_terminate_backend(pid)) ") + others)
             .isValid())
        return false;
    // Polls up to 100 times, 50 ms apart (about five seconds), until the server lists no other
    // session on the database.
    for (int i = 0; i < 100; ++i) {
        if (asServerAdmin(m_serverDatabase, QStringLiteral("SELECT count(*) ") + others).toInt() == 0) {
            // The closing of the sockets reaches the clients a moment later.
            QTest::qWait(100);
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

Status TestDb::openAnother(const QString &connectionName) const
{
    // On SQLite the second connection opens the same file; on the server it opens the test's
    // database by address.
    if (m_serverDatabase.isEmpty())
        return Database::open(path(), connectionName);
    ServerAddress a = serverAddress();
    a.database = m_serverDatabase;
    return Database::open(a, connectionName);
}

QString TestDb::path() const
{
    // On the server this returns the URL of the test's own database, not of the maintenance
    // database.
    if (!m_serverDatabase.isEmpty()) {
        ServerAddress a = serverAddress();
        a.database = m_serverDatabase;
        return a.url();
    }
    return m_dir.filePath(QString::fromLatin1(Database::FileName));
}

void TestDb::setNow(const QDateTime &now)
{
    m_now = now;
}

void TestDb::loginAs(const QString &name, const QString &right)
{
    m_ctx.account = {name, right};
}

bool TestDb::exec(const QString &text, const QVariantMap &binds)
{
    // Without values the statement is run as it is: the server cannot prepare a schema change.
    QSqlQuery direct(db());
    // Both paths yield a Status, so a single failure report serves both.
    const Status s =
        binds.isEmpty() ? (direct.exec(text) ? Status::success() : Status::failure(direct.lastError().text()))
                        : sql::run(db(), text, binds);
    if (!s)
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + s.error()), __FILE__, __LINE__);
    return s.ok();
}

QVariant TestDb::value(const QString &text, const QVariantMap &binds)
{
    auto r = sql::scalar(db(), text, binds);
    if (!r)
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + r.error()), __FILE__, __LINE__);
    // On failure this returns an invalid QVariant, which count() turns into 0.
    return r.ok() ? r.value() : QVariant();
}

int TestDb::count(const QString &table)
{
    // Unquoted, so that the server finds a table named in mixed case (ddM) as it stored it.
    return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}
