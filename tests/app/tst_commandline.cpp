#include "maintenance/serverdump.h"
#include "store/database.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a scheduled job or an administrator starts it, with its own settings folder.
Run runProgram(const QStringList &args, const QString &configHome, const QByteArray &input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TRFP_PROGRAM), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The server a clerk's login window remembers, in the settings under `configHome`.
void rememberServer(const QString &configHome, const QString &url)
{
    QSettings settings(QDir(configHome).filePath("trfp/trfp.conf"), QSettings::IniFormat);
    settings.setValue("database/server", url);
    settings.sync();
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prepareServer();
    void backupTakesTheProgramsDatabase_data();
    void backupTakesTheProgramsDatabase();
    void backupRefusalsNameTheirCauseAndMakeNothing();
    void statementsIntoFolder();
};

// A scheduled backup that cannot run says why and leaves the disk as it was: a data folder that is
// not there is not made (the job names the wrong folder), a file named as the target is no folder.
void TestCommandLine::backupRefusalsNameTheirCauseAndMakeNothing()
{
    QTemporaryDir root;
    const QString missing = root.filePath(QStringLiteral("没有的数据"));
    const QString target = root.filePath(QStringLiteral("备份"));
    QVERIFY(QDir().mkpath(target));
    QTemporaryDir config;
    Run r = runProgram({QStringLiteral("--data-dir"), missing, QStringLiteral("--backup"), target},
                       config.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("找不到数据库文件")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    const QString data = root.filePath(QStringLiteral("数据"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(Database::open(QDir(data).filePath(QStringLiteral("trfp.db")), QStringLiteral("fixture")).ok());
    Database::close(QStringLiteral("fixture"));
    const QString file = root.filePath(QStringLiteral("备份.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
    f.close();
    r = runProgram({QStringLiteral("--data-dir"), data, QStringLiteral("--backup"), file}, config.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("不是文件夹")) && !r.err.contains(QStringLiteral("不存在")),
             qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));
}

// One run as the server's administrator leaves a database the clerks' user owns whole: the program
// connects as that user, builds its tables there, and that user can back them up and restore them.
void TestCommandLine::prepareServer()
{
    if (!TestDb::onServer())
        QSKIP("needs the test server");
    QTemporaryDir config;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString owner = "trfp_owner_" + tag;
    const QString database = "factory_" + tag;
    ServerAddress admin = TestDb::serverAddress();
    admin.database = database;

    const Run first =
        runProgram({"--prepare-server", admin.url(), "--owner", owner}, config.path(), "Secret-1\n");
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains("listen_addresses") &&
                 first.out.contains(QStringLiteral("host    %1    %2    ").arg(database, owner)) &&
                 first.out.contains("scram-sha-256"),
             qPrintable(first.out));
    QCOMPARE(TestDb::asServerAdmin(
                 {}, QStringLiteral("SELECT rolcanlogin AND rolpassword LIKE 'SCRAM-SHA-256$%' FROM "
                                    "pg_authid WHERE rolname = '%1'")
                         .arg(owner))
                 .toBool(),
             true);
    QCOMPARE(TestDb::asServerAdmin(
                 {}, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'")
                         .arg(database))
                 .toString(),
             owner);
    QCOMPARE(TestDb::asServerAdmin(
                 database, "SELECT pg_get_userbyid(extowner) FROM pg_extension WHERE extname = 'pg_trgm'")
                 .toString(),
             owner);

    // The first program to connect as the owner builds the tables; a backup and a restore by the
    // owner go through (the extension included).
    ServerAddress clerk = admin;
    clerk.user = owner;
    const QString connection = "owner";
    const Status opened = Database::open(clerk, connection);
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    QTemporaryDir backups;
    const QString dump = backups.filePath("trfp.dump");
    const Status dumped = serverdump::dumpTo(QSqlDatabase::database(connection, false), dump);
    const Status restored =
        dumped ? serverdump::restore(QSqlDatabase::database(connection, false), dump) : dumped;
    Database::close(connection);
    QVERIFY2(restored.ok(), qPrintable(restored.error()));
    QCOMPARE(TestDb::asServerAdmin(
                 database, "SELECT string_agg(DISTINCT tableowner, ',') FROM pg_tables WHERE schemaname = "
                           "'public'")
                 .toString(),
             owner);

    // A second run keeps what is there and asks nothing.
    const Run again = runProgram({"--prepare-server", admin.url(), "--owner", owner}, config.path());
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QVERIFY2(again.out.contains(QStringLiteral("数据库用户“%1”已经存在").arg(owner)), qPrintable(again.out));

    TestDb::dropServerDatabase(database);
    QVERIFY(TestDb::asServerAdmin({}, QStringLiteral("DROP ROLE %1").arg(owner)).isValid());
}

void TestCommandLine::backupTakesTheProgramsDatabase_data()
{
    QTest::addColumn<bool>("withDataDir");
    QTest::newRow("no --data-dir: the remembered server") << false;
    QTest::newRow("--data-dir: that folder's file") << true;
}

// A scheduled backup on a computer whose login remembers the server copies the server's data, and
// says which database it copied.
void TestCommandLine::backupTakesTheProgramsDatabase()
{
    QFETCH(bool, withDataDir);
    if (!TestDb::onServer())
        QSKIP("needs the test server");
    TestDb t;
    QVERIFY(t.ok());
    QVERIFY(t.exec("UPDATE djno SET 送货单号 = 4711"));
    QTemporaryDir config, target, dataDir;
    rememberServer(config.path(), t.path());
    QStringList args{"--backup", target.path()};
    const QString file = dataDir.filePath("trfp.db");
    if (withDataDir) {
        // The data folder the command line names holds a file of its own.
        QVERIFY(Database::open(file, "file").ok());
        Database::close("file");
        args << "--data-dir" << dataDir.path();
    }
    const Run r = runProgram(args, config.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (withDataDir) {
        QVERIFY2(r.out.contains("数据备份完毕!") && r.out.contains(QDir::toNativeSeparators(file)),
                 qPrintable(r.out));
        QVERIFY(QFile::exists(target.filePath("trfp.db")));
        QVERIFY(!QFile::exists(target.filePath("trfp.dump")));
        return;
    }
    QVERIFY2(r.out.contains("数据备份完毕!") &&
                 r.out.contains(ServerAddress::parse(t.path()).value().shown()),
             qPrintable(r.out));
    QVERIFY(QFile::exists(target.filePath("trfp.dump")));
    QVERIFY(!QFile::exists(target.filePath("trfp.db")));
    // The dump is of the server's data: it restores the counter set above.
    auto version = serverdump::check(target.filePath("trfp.dump"), Database::knownVersion());
    QVERIFY2(version.ok(), qPrintable(version.error()));
    QVERIFY(t.exec("UPDATE djno SET 送货单号 = 1"));
    QVERIFY(serverdump::restore(t.db(), target.filePath("trfp.dump")).ok());
    Database::suspend(t.ctx().connectionName);
    QVERIFY(Database::resume(t.ctx().connectionName).ok());
    QCOMPARE(t.value("SELECT 送货单号 FROM djno").toInt(), 4711);
}

// Month-end statements from a scheduled job: one file per customer with notes, the others counted;
// a range that is no pair of dates is refused before anything is written.
void TestCommandLine::statementsIntoFolder()
{
    TestDb t;
    QVERIFY(t.ok());
    for (const char *name : {"客户甲", "客户乙"})
        build::customer(t.db(), QString::fromUtf8(name));
    build::note(t.db(), "N1", {{"日期2", "2024-03-05"}, {"客户名称", "客户甲"}});
    build::noteLine(t.db(), "N1", 1, {{"数量", 1}, {"金额", 10}});
    QTemporaryDir config, target;
    const QString folder = target.filePath("三月");
    QStringList where = TestDb::onServer() ? QStringList{"--server", t.path()}
                                           : QStringList{"--data-dir", QFileInfo(t.path()).path()};
    Run r = runProgram(where + QStringList{"--statements", "2024-03-01..2024-03", "--out", folder},
                       config.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("--statements 的写法"), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(folder));

    r = runProgram(where + QStringList{"--statements", "2024-03-01..2024-03-31", "--out", folder},
                   config.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("已写对账单 1 份，跳过没有送货单的客户 1 个"), qPrintable(r.out));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"客户甲_20240301-20240331_对账单.pdf"});
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
