/*
 * Tests the server backup and restore: BackupService writes trfp.dump into a folder,
 * serverdump::check reads the dump's version against a maximum, RestoreService replaces the data
 * and keeps a before-restore copy beside the dump, and RestoreWatch lets another connection notice
 * the restore once. Every test but missingToolIsNamed needs TestDb on a server; that one only
 * looks up tools, so it also runs on a file database.
 */
#include "maintenance/backupservice.h"
#include "maintenance/restoreservice.h"
#include "maintenance/restorewatch.h"
#include "maintenance/serverdump.h"
#include "store/database.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestServerDump : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void backupAndRestoreRoundTrip();
    void refusesWhatIsNoBackup();
    void restoreIsSeenByAnotherProgram();
    void missingToolIsNamed();
    void databaseNameIsNeverAConnectionString();
};

void TestServerDump::init()
{
    if (!TestDb::onServer() && QByteArray(QTest::currentTestFunction()) != "missingToolIsNamed")
        QSKIP("backups with pg_dump are made of a server database");
}

void TestServerDump::backupAndRestoreRoundTrip()
{
    TestDb t;
    build::note(t.db(), "N1", {{"备注", "备份前"}});
    build::noteLine(t.db(), "N1", 1, {{"数量", 3.0}});
    QVERIFY(
        t.exec("UPDATE bbmc SET bc = :bc WHERE 报表名称 = '送货单'", {{":bc", QByteArray("\0own\xff", 5)}}));
    const QString folder = QDir(t.dir()).filePath("backup");
    QVERIFY(QDir().mkpath(folder));

    const Status made = BackupService(t.ctx()).backupTo(folder);
    QVERIFY2(made.ok(), qPrintable(made.error()));
    const QString file = QDir(folder).filePath("trfp.dump");
    QVERIFY(QFile::exists(file));
    // No file with the .part suffix may be left beside the finished dump.
    QVERIFY(!QFile::exists(file + ".part"));
    QCOMPARE(BackupService(t.ctx()).lastBackup().value().time, QString("2024-03-05 10:00:00"));
    // A maximum of 999 accepts the dump, and the value returned, its version, is positive.
    QCOMPARE(serverdump::check(file, 999).value() > 0, true);

    // Changes after the backup are undone by the restore; the state before it is kept aside.
    QVERIFY(t.exec("UPDATE shd SET 备注 = '备份后'"));
    build::note(t.db(), "N2");
    // Moving the fixture clock changes the timestamp in the safety copy's name, checked at the end
    // of restoredFrom's path below.
    t.setNow(QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
    auto restored = RestoreService(t.ctx()).restoreFrom(file);
    QVERIFY2(restored.ok(), qPrintable(restored.error()));
    // string_agg joins each code with its remark; only N1 with its pre-backup remark means both
    // the later update and N2 were undone.
    QCOMPARE(t.value("SELECT string_agg(送货单号 || 备注, ',') FROM shd").toString(), QString("N1备份前"));
    QCOMPARE(t.count("shdsp"), 1);
    QCOMPARE(t.value("SELECT bc FROM bbmc WHERE 报表名称 = '送货单'").toByteArray(),
             QByteArray("\0own\xff", 5));
    // restoreFrom's value is the path of the copy kept from before the restore.
    QVERIFY(QFile::exists(restored.value()));
    QVERIFY(restored.value().endsWith("trfp.dump.before-restore-20240306090000"));
    // The restored database still works: new notes are written and found.
    build::note(t.db(), "N3");
    // Two rows, N1 and N3: the restored database accepts new notes.
    QCOMPARE(t.count("shd"), 2);

    // A backup made by a newer program is refused before anything changes.
    QCOMPARE(serverdump::check(file, 1).ok(), false);
    QVERIFY(serverdump::check(file, 1).error().contains("较新版本"));
}

// Another clerk's program on the server learns that the data under it was replaced, once, and
// then reads the restored data; the safety dump is kept in the backup folder, not on the
// computer the restore happened to run on.
void TestServerDump::restoreIsSeenByAnotherProgram()
{
    TestDb t;
    build::note(t.db(), "N1");
    QTemporaryDir folder;
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    build::note(t.db(), "N2");
    // openAnother opens a second connection named other to the same server database, standing for
    // another clerk's program.
    QVERIFY(t.openAnother("other").ok());
    {
        RestoreWatch other(QSqlDatabase::database("other", false));
        // settle takes the current state as the baseline, so restoredSince reports only restores
        // after it.
        other.settle();
        QVERIFY(!other.restoredSince());

        auto restored = RestoreService(t.ctx()).restoreFrom(QDir(folder.path()).filePath("trfp.dump"));
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QCOMPARE(QFileInfo(restored.value()).absolutePath(), QDir(folder.path()).absolutePath());
        QVERIFY(!QFileInfo::exists(QDir(t.dir()).filePath(QFileInfo(restored.value()).fileName())));

        // The first call reports the restore and the second does not: the news is given once.
        QVERIFY(other.restoredSince());
        QVERIFY(!other.restoredSince());
        QSqlQuery q(QSqlDatabase::database("other", false));
        QVERIFY(q.exec("SELECT string_agg(送货单号, ',') FROM shd") && q.next());
        QCOMPARE(q.value(0).toString(), QString("N1"));
        // The program's own restore is no news to itself once it settled.
        RestoreWatch own(t.db());
        own.settle();
        QVERIFY(!own.restoredSince());
    }
    // Closed after the block, once the RestoreWatch and the query using the connection are
    // destroyed.
    Database::close("other");
}

// A file named like a dump but holding plain text must be refused with a message saying the
// current data is unchanged, and shd keeps its one row; an empty path gives the same empty-path
// message as the restore dialog.
void TestServerDump::refusesWhatIsNoBackup()
{
    TestDb t;
    build::note(t.db(), "N1");
    const QString junk = QDir(t.dir()).filePath("trfp.dump");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a backup");
    f.close();
    auto r = RestoreService(t.ctx()).restoreFrom(junk);
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains("不是本程序服务器数据库的备份") && r.error().contains("当前的数据没有改动"),
             qPrintable(r.error()));
    QCOMPARE(t.count("shd"), 1);
    QCOMPARE(RestoreService(t.ctx()).restoreFrom("").error(), QString("数据保存路径不能为空!"));
}

void TestServerDump::missingToolIsNamed()
{
    auto r = serverdump::findTool("pg_no_such_tool");
    QVERIFY(!r.ok());
    // The error must name both the missing tool and the client package to install.
    QVERIFY2(r.error().contains("pg_no_such_tool") && r.error().contains("postgresql-client"),
             qPrintable(r.error()));
    // pg_dump itself must be found on the machine running the tests.
    QVERIFY(serverdump::findTool("pg_dump").ok());
}

// A database name holding "=" or a quote is a name, never a connection string for pg_dump and
// pg_restore.
void TestServerDump::databaseNameIsNeverAConnectionString()
{
    // The name holds an equals sign, a space and a quote; passed unquoted as a database name it
    // could be read as connection settings.
    const auto address = TestDb::createServerDatabase(true, QStringLiteral("host=x o'k "));
    QVERIFY2(address.ok(), qPrintable(address.error()));
    const QString connection = QStringLiteral("named-oddly");
    QVERIFY(Database::open(address.value(), connection).ok());
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        build::note(db, "N1");
        QTemporaryDir folder;
        const Status made = serverdump::dump(db, folder.path());
        QVERIFY2(made.ok(), qPrintable(made.error()));
        // Deleting the rows makes the restore the only way N1 can come back.
        QVERIFY(QSqlQuery(db).exec("DELETE FROM shd"));
        const Status restored = serverdump::restore(db, QDir(folder.path()).filePath("trfp.dump"));
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT 送货单号 FROM shd") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("N1"));
    }
    Database::close(connection);
    TestDb::dropServerDatabase(address.value().database);
}

QTEST_GUILESS_MAIN(TestServerDump)
#include "tst_serverdump.moc"
