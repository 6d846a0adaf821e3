/*
 * Tests the file-backup side of BackupService, RestoreService and sqlitecopy against a throwaway
 * TestDb. Each test builds data through the builders, copies it with backupTo or backupAtClose,
 * and reads the result through a separate connection so it sees only what is on disk. Failure
 * cases are set up in the file system, or through the fulldisk file layer when the account or the
 * disk cannot be made to fail. They then check three things: the error names the cause and path,
 * the bktime record is unchanged, and the previous backup file keeps its hash. init skips every
 * test but two when TestDb runs on a server.
 */
#include "fulldisk.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreservice.h"
#include "maintenance/sqlitecopy.h"
#include "store/database.h"
#include "store/writewait.h"
#include "support/builders.h"
#include "support/otherprogram.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace
{

// A missing or unreadable file gives an empty array, so the hash is only meaningful when compared
// against that of a file known to exist.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Enough pages that a copy takes many steps: the concurrency tests act between two of them.
void addBulk(TestDb &t)
{
    // A single 1,500,000-byte blob: by the progress table below that is 22 full 65536-byte chunks,
    // so the copy reports many steps.
    QVERIFY(t.exec("CREATE TABLE bulk (b BLOB)"));
    QVERIFY(t.exec("INSERT INTO bulk VALUES (randomblob(1500000))"));
}

// What a backup file holds, read by another connection.
QVariant inBackup(const QString &file, const QString &query)
{
    // A separate connection, so the result reflects the file's committed contents and not the
    // test's own connection or its caches.
    return otherprogram::read(file, query);
}

QString integrity(const QString &file)
{
    // integrity_check returns the single row "ok" when the file passes; otherwise its first
    // problem comes back as text.
    return inBackup(file, "PRAGMA integrity_check").toString();
}

} // namespace

// QtTest runs these slots in declaration order, calling init before each one.
class TestBackupService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void foldersAndProgress_data();
    void foldersAndProgress();
    void folderThatCannotBeMadeIsReported();
    void newestBackupIsTheLastWritten();
    void backupIsACheckedCopyAndRecorded();
    void twoClosesInOneDayLeaveTheLaterBackup();
    void backupAtCloseCopiesOffTheWindowsThreadWhileAStartWaits();
    void backupChecksQuicklyAndRestoreChecksFully();
    void copyOfAnotherSchemaVersionIsRefused();
    void backupHoldsAllOrNoneOfAnotherProgramsTransaction();
    void failedBackupKeepsThePreviousOne_data();
    void failedBackupKeepsThePreviousOne();
    void restoreRefusesWhatIsNotOurBackup_data();
    void restoreRefusesWhatIsNotOurBackup();
    void restoreBringsTheBackupBackAndKeepsASafetyCopy();
    void restoreUpgradesAnOlderBackup();
    void leftoversOfCutOffCopiesAreRemoved();
    void backupIntoAFileSaysItIsNoFolder();
};

void TestBackupService::foldersAndProgress_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("maximum");
    // The rows agree with maximum = bytes / 65536, rounded down, plus 2. For example, 1,000,000 /
    // 65536 = 15, and 15 + 2 = 17; 65535 gives 0 + 2 = 2.
    QTest::newRow("empty") << qint64(0) << 2;
    QTest::newRow("one chunk less a byte") << qint64(65535) << 2;
    QTest::newRow("one chunk") << qint64(65536) << 3;
    QTest::newRow("1,000,000 bytes") << qint64(1000000) << 17;
}

void TestBackupService::foldersAndProgress()
{
    QFETCH(qint64, bytes);
    QFETCH(int, maximum);
    QCOMPARE(BackupService::progressMaximum(bytes), maximum);

    QTemporaryDir dir;
    // The folder is the data folder, a fixed backup subfolder, and the date written as eight
    // digits.
    const QString day = BackupService::dayFolder(dir.path(), QDate(2012, 7, 6));
    QCOMPARE(day, dir.filePath("数据备份/20120706"));
    QVERIFY(BackupService::prepareFolders(day).ok());
    QVERIFY(QFileInfo(day).isDir());
    // prepareFolders must also succeed when the day folder already exists.
    QVERIFY(BackupService::prepareFolders(day).ok()); // a second start the same day
}

void TestBackupService::folderThatCannotBeMadeIsReported()
{
    TestDb t;
    // A file where the backup root should be: neither folder can be made.
    QFile blocker(QDir(t.dir()).filePath("数据备份"));
    // A plain file at the root's path makes creating the root, and so the day folder beneath it,
    // fail.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString day = BackupService::dayFolder(t.dir(), t.ctx().today());
    // backupAtClose prepares the folders itself, so the failure surfaces from it.
    const Status s = BackupService(t.ctx()).backupAtClose(day);
    QVERIFY(!s);
    // The message names the root in native separators, not just the day folder.
    QVERIFY2(s.error().contains(QDir::toNativeSeparators(QDir(t.dir()).filePath("数据备份"))),
             qPrintable(s.error()));
    // A failed backup writes no bktime row.
    QVERIFY(t.value("SELECT bk_time FROM bktime").isNull());
}

void TestBackupService::newestBackupIsTheLastWritten()
{
    TestDb t;
    // With no backups at all the result is an empty string.
    QCOMPARE(BackupService::newestBackup(t.dir()), QString());
    // "older" gets the folder named for the later date, so picking by name would choose it.
    const QString older = BackupService::dayFolder(t.dir(), QDate(2024, 3, 9));
    const QString newer = BackupService::dayFolder(t.dir(), QDate(2024, 3, 1));
    for (const QString &day : {older, newer}) {
        QVERIFY(BackupService::prepareFolders(day).ok());
        QVERIFY(BackupService(t.ctx()).backupTo(day).ok());
    }
    // By the time written, not by the folder's name: a clock set wrong names folders wrongly.
    QFile file(QDir(older).filePath("trfp.db"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Pushing the first copy's modification time two days back keeps the order clear even if both
    // copies were written in the same second.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(BackupService::newestBackup(t.dir()), QDir(newer).filePath("trfp.db"));
}

void TestBackupService::backupIsACheckedCopyAndRecorded()
{
    TestDb t;
    build::note(t.db(), "2024030001");
    QTemporaryDir target;
    QList<int> steps;
    // The callback receives each progress step as the copy goes.
    const Status s = BackupService(t.ctx()).backupTo(target.path(), [&](int step) { steps << step; });
    QVERIFY2(s.ok(), qPrintable(s.error()));

    const QString file = target.filePath("trfp.db");
    // The checked copy is written under a temporary name and renamed, so only the final file may
    // remain.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"trfp.db"}); // no temporary left
    QCOMPARE(integrity(file), QStringLiteral("ok"));
    QCOMPARE(inBackup(file, "SELECT 送货单号 FROM shd").toString(), QStringLiteral("2024030001"));
    // The bar moves forward only and ends at its maximum.
    QVERIFY(steps.size() >= 2);
    QVERIFY(std::is_sorted(steps.cbegin(), steps.cend()));
    // The last step must equal the maximum computed from the working file's size.
    QCOMPARE(steps.last(), BackupService::progressMaximum(QFileInfo(t.path()).size()));

    const auto last = BackupService(t.ctx()).lastBackup();
    QVERIFY(last.ok());
    // The recorded time comes from the TestDb's clock, not the wall clock.
    QCOMPARE(last.value().time, QStringLiteral("2024-03-05 10:00:00"));
    QCOMPARE(last.value().folder, QDir::toNativeSeparators(target.path()));
    // withWeekday appends the weekday name to the recorded time.
    QCOMPARE(BackupService::withWeekday(last.value().time), QStringLiteral("2024-03-05 10:00:00 周二"));

    // An empty record table gets its row from the first backup.
    QVERIFY(t.exec("DELETE FROM bktime"));
    QVERIFY(BackupService(t.ctx()).backupTo(target.path()).ok());
    QCOMPARE(t.count("bktime"), 1);
}

void TestBackupService::twoClosesInOneDayLeaveTheLaterBackup()
{
    TestDb t;
    const QString day = BackupService::dayFolder(t.dir(), t.ctx().today());
    QVERIFY(BackupService(t.ctx()).backupAtClose(day).ok());
    build::note(t.db(), "2024030002");
    // Moving the clock makes the second record distinguishable from the first.
    t.setNow(QDateTime(QDate(2024, 3, 5), QTime(17, 30)));
    QVERIFY(BackupService(t.ctx()).backupAtClose(day).ok());

    QCOMPARE(QDir(day).entryList(QDir::Files), QStringList{"trfp.db"});
    // One note proves the file is the second copy, since the note was added between the two
    // closes.
    QCOMPARE(inBackup(QDir(day).filePath("trfp.db"), "SELECT COUNT(*) FROM shd").toInt(), 1);
    QCOMPARE(t.value("SELECT bk_time FROM bktime").toString(), QStringLiteral("2024-03-05 17:30:00"));
}

void TestBackupService::backupAtCloseCopiesOffTheWindowsThreadWhileAStartWaits()
{
    TestDb t;
    addBulk(t);
    const QString day = BackupService::dayFolder(t.dir(), t.ctx().today());
    QVERIFY(!BackupService::backupAtCloseRunning(t.dir()));
    int calls = 0;
    bool runningSeen = false;
    bool startWaited = false;
    const Status s = BackupService(t.ctx()).backupAtClose(day, [&](int) {
        ++calls;
        // Progress calls arrive on the application's main thread.
        QCOMPARE(QThread::currentThread(), qApp->thread());
        // The caller's thread is free meanwhile: its connection answers.
        QCOMPARE(t.count("shd"), 0);
        if (!runningSeen) {
            // Checked only once, on the first progress call, while the copy is known to be under
            // way.
            runningSeen = BackupService::backupAtCloseRunning(t.dir());
            // A start meanwhile waits for the copy, as long as it is willing to.
            int asked = 0;
            // The predicate is asked whether to keep waiting. It says yes once and no on the
            // second call, so the wait gives up and returns false with asked at exactly 2.
            startWaited =
                !BackupService::waitForBackupAtClose(t.dir(), [&] { return ++asked < 2; }) && asked == 2;
        }
    });
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(calls >= 1);
    QVERIFY(runningSeen);
    QVERIFY(startWaited);
    // Once the copy is in place nobody waits, and the lock file is gone.
    QVERIFY(!BackupService::backupAtCloseRunning(t.dir()));
    // Once the copy has finished, the wait returns true even though the predicate would refuse to
    // wait.
    QVERIFY(BackupService::waitForBackupAtClose(t.dir(), [] { return false; }));
    QVERIFY(!QFileInfo::exists(BackupService::closingLockFile(t.dir())));
    QCOMPARE(integrity(QDir(day).filePath("trfp.db")), QStringLiteral("ok"));
    // bk_path holds the day folder in native separators.
    QCOMPARE(t.value("SELECT bk_path FROM bktime").toString(), QDir::toNativeSeparators(day));
}

// The copy is checked with SQLite's quick check (pages and records, not every index against its
// table, which took minutes at a million notes); restoring runs the full check. An index that
// disagrees with its table tells the two apart.
void TestBackupService::backupChecksQuicklyAndRestoreChecksFully()
{
    TestDb t;
    // Rewriting the index's recorded SQL to column b leaves entries that hold column a's values.
    // The pages stay sound but the index no longer matches its table.
    for (const char *sql : {"CREATE TABLE probe (a INTEGER, b INTEGER)", "CREATE INDEX probe_a ON probe (a)",
                            "INSERT INTO probe VALUES (1, 100), (2, 200)", "PRAGMA writable_schema = ON",
                            "UPDATE sqlite_master SET sql = 'CREATE INDEX probe_a ON probe (b)' "
                            "WHERE name = 'probe_a'",
                            "PRAGMA writable_schema = OFF"})
        QVERIFY2(t.exec(sql), sql);
    QTemporaryDir folder;
    const Status s = BackupService(t.ctx()).backupTo(folder.path());
    QVERIFY2(s.ok(), qPrintable(s.error()));
    const QString file = folder.filePath("trfp.db");
    // quick_check passes because it does not compare index contents with table rows, while
    // integrity_check does and fails.
    QCOMPARE(inBackup(file, "PRAGMA quick_check").toString(), QStringLiteral("ok"));
    QVERIFY(integrity(file) != QStringLiteral("ok"));
    const auto restored = RestoreService(t.ctx()).restoreFrom(file);
    // Restore runs the full check, so it refuses this file and reports it damaged.
    QVERIFY(!restored);
    QVERIFY2(restored.error().contains("已损坏"), qPrintable(restored.error()));
}

void TestBackupService::copyOfAnotherSchemaVersionIsRefused()
{
    TestDb t;
    QTemporaryDir folder;
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    const QString target = folder.filePath("trfp.db");
    const QByteArray previous = fileHash(target);
    // Adding a note means a copy that did go through would change the target's hash.
    build::note(t.db(), "2024030001");
    const int version = Database::version(t.ctx().connectionName);
    // Asking for version + 1 forces a mismatch. The message must give the actual version first,
    // then the expected one.
    const Status s = sqlitecopy::copyChecked(sqlitecopy::handleOf(t.db()), target, version + 1);
    QVERIFY(!s);
    QVERIFY2(s.error().contains(QStringLiteral("数据库版本是 %1，应为 %2").arg(version).arg(version + 1)),
             qPrintable(s.error()));
    // The previous backup keeps its hash and no temporary file remains beside it.
    QCOMPARE(fileHash(target), previous);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"trfp.db"});
}

void TestBackupService::backupHoldsAllOrNoneOfAnotherProgramsTransaction()
{
    TestDb t;
    addBulk(t);
    QTemporaryDir target;
    const QString file = target.filePath("trfp.db");

    // None: the other program's transaction stays open through the copy. Its write lock also
    // keeps the record from being written, and the report says so rather than claiming success.
    otherprogram::onConnection(t.path(), [&](QSqlDatabase &other) {
        QSqlQuery q(other);
        // BEGIN IMMEDIATE takes the write lock and holds it, with the insert still uncommitted,
        // for the whole backup.
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        QVERIFY(q.exec("INSERT INTO shd (送货单号, 客户名称) VALUES ('9999', '未提交')"));
        // The record waits for the other program as every write does; a short wait keeps the
        // test short.
        writewait::setLimitMs(1000);
        const Status s = BackupService(t.ctx()).backupTo(target.path());
        writewait::setLimitMs(0);
        // The copy itself goes through, but writing bktime needs the write lock. The report is
        // therefore a failure naming the record.
        QVERIFY2(!s && s.error().contains("记录备份时间失败"), qPrintable(s.error()));
        // Rolling back discards the insert, so the file on disk never holds it.
        QVERIFY(q.exec("ROLLBACK"));
    });
    QCOMPARE(integrity(file), QStringLiteral("ok"));
    // The copy holds none of the uncommitted row.
    QCOMPARE(inBackup(file, "SELECT COUNT(*) FROM shd").toInt(), 0);
    // No record was written, so bktime stays empty.
    QVERIFY(t.value("SELECT bk_time FROM bktime").isNull());

    // All: the other program commits 200 notes while the copy is half done.
    bool committed = false;
    const Status s = BackupService(t.ctx()).backupTo(target.path(), [&](int step) {
        // The flag makes the other program commit only once, even if step 2 is reported again.
        if (step != 2 || committed)
            return;
        otherprogram::onConnection(t.path(), [&](QSqlDatabase &other) {
            QSqlQuery q(other);
            QVERIFY(q.exec("BEGIN IMMEDIATE"));
            for (int i = 0; i < 200; ++i)
                QVERIFY(q.exec(
                    QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('%1', '甲')").arg(i)));
            QVERIFY(q.exec("COMMIT"));
            committed = true;
        });
    });
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(committed);
    QCOMPARE(integrity(file), QStringLiteral("ok"));
    // All 200 committed rows are in the backup, not some of them.
    QCOMPARE(inBackup(file, "SELECT COUNT(*) FROM shd").toInt(), 200);
}

// Five ways for the second backup to fail; each row of the data table expects its own message
// fragment.
enum class Failure { Unwritable, Vanished, DiskFull, NameTaken, WorkingFolder };

void TestBackupService::failedBackupKeepsThePreviousOne_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("cause");
    QTest::newRow("unwritable folder") << Failure::Unwritable << "不能在文件夹";
    QTest::newRow("folder vanished") << Failure::Vanished << "不存在";
    QTest::newRow("disk full") << Failure::DiskFull << "磁盘空间不足";
    QTest::newRow("rename refused") << Failure::NameTaken << "不能用新文件替换";
    QTest::newRow("the working folder") << Failure::WorkingFolder << "正在使用的数据库";
}

void TestBackupService::failedBackupKeepsThePreviousOne()
{
    QFETCH(Failure, failure);
    QFETCH(QString, cause);
    TestDb t;
    addBulk(t);
    QTemporaryDir root;
    QString folder = root.filePath("备份");
    QVERIFY(QDir().mkdir(folder));
    // The first, good backup is recorded at this earlier time, which must survive every failure.
    t.setNow(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    QVERIFY(BackupService(t.ctx()).backupTo(folder).ok());
    const QByteArray previous = fileHash(QDir(folder).filePath("trfp.db"));
    build::note(t.db(), "2024030003");
    // Advancing the clock would give a different record if the failing backup wrote one.
    t.setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));

    // A null name keeps SQLite's default file layer.
    const char *vfs = nullptr;
    switch (failure) {
    case Failure::Unwritable:
        // Owner may read and list the folder but not write into it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // If the account can still write there, the probe proves it. The file layer then refuses
        // the copy's writes with SQLITE_PERM and a zero budget, and the expected message changes
        // to the permission one.
        if (QFileInfo(folder).isWritable() ||
            QFile(QDir(folder).filePath("probe")).open(QIODevice::WriteOnly)) {
            // Removes the probe the open may have created, so it does not count as a leftover.
            QFile::remove(QDir(folder).filePath("probe"));
            // This account (root) writes into read-only folders: the file layer refuses the copy's
            // writes as the file system refuses everybody else's.
            fulldisk::install(0, SQLITE_PERM);
            vfs = fulldisk::Name;
            cause = QStringLiteral("没有写入权限");
        }
        break;
    case Failure::Vanished:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case Failure::DiskFull:
        // A budget of 200000 bytes is far below the 1.5 MB blob, so the copy fails partway with
        // SQLITE_FULL.
        fulldisk::install(200000);
        vfs = fulldisk::Name;
        break;
    case Failure::NameTaken:
        // A folder in the backup's place: the checked copy cannot be renamed over it.
        QVERIFY(QFile::remove(QDir(folder).filePath("trfp.db")));
        // The child keeps the directory non-empty, so renaming the finished copy over it fails.
        QVERIFY(QDir(folder).mkpath("trfp.db/x"));
        break;
    case Failure::WorkingFolder:
        // The data folder already holds the working database; a backup into it must be refused.
        folder = t.dir();
        break;
    }
    // The third argument names the file layer the copy opens its target with.
    const Status s = BackupService(t.ctx()).backupTo(folder, {}, vfs);
    // Permissions go back before any check, since a failing check returns at once and the
    // temporary folder must still be removable.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!s);
    QVERIFY2(s.error().contains(cause), qPrintable(s.error()));
    QVERIFY2(s.error().contains(QDir::toNativeSeparators(QDir(folder).absolutePath())),
             qPrintable(s.error()));
    QCOMPARE(t.value("SELECT bk_time FROM bktime").toString(), QStringLiteral("2024-03-04 09:00:00"));
    if (failure == Failure::WorkingFolder) {
        // One note, the one added after the first backup, shows the working file was not replaced.
        QCOMPARE(t.count("shd"), 1); // the working file is untouched
        return;
    }
    // The setup removed the previous backup, so only the absence of a temporary file can be
    // checked. The directory named trfp.db is not listed among files.
    if (failure == Failure::NameTaken)
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList()); // no temporary file left
    else if (failure != Failure::Vanished) {
        QCOMPARE(fileHash(QDir(folder).filePath("trfp.db")), previous);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"trfp.db"});
    }
}

void TestBackupService::restoreRefusesWhatIsNotOurBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text"
                               << "不是数据库文件";
    QTest::newRow("truncated backup") << "truncated"
                                      << "已损坏";
    QTest::newRow("another program's database") << "other"
                                                << "不是本程序的数据库";
    QTest::newRow("newer program's backup") << "newer"
                                            << "较新版本";
    QTest::newRow("missing file") << "missing"
                                  << "找不到文件";
    QTest::newRow("the working file") << "working"
                                      << "正在使用的数据库文件";
}

void TestBackupService::restoreRefusesWhatIsNotOurBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDb t;
    addBulk(t);
    QTemporaryDir folder;
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    build::note(t.db(), "2024030004");
    QString file = folder.filePath("trfp.db");

    // Each kind spoils or swaps the file to restore. Every one must fail and leave the working
    // data and its live connection as they were.
    if (kind == "text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("送货单号,客户名称\n2024030004,甲\n");
    } else if (kind == "truncated") {
        QFile f(file);
        // Halving the backup on disk leaves a file that starts like a database but lacks pages.
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == "other") {
        QVERIFY(QFile::remove(file));
        // A valid SQLite file without this program's tables.
        otherprogram::onConnection(file, [](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, what TEXT)"));
            QVERIFY(q.exec("INSERT INTO orders (what) VALUES ('x')"));
        });
    } else if (kind == "newer") {
        otherprogram::onConnection(file, [](QSqlDatabase &db) {
            // A schema version above any this program knows.
            QVERIFY(QSqlQuery(db).exec("UPDATE schema_version SET version = 99"));
        });
    } else if (kind == "missing") {
        file = folder.filePath("没有这个文件.db");
    } else if (kind == "working") {
        // Restoring the working file onto itself must be refused.
        file = t.path();
    }

    const auto r = RestoreService(t.ctx()).restoreFrom(file);
    QVERIFY(!r);
    QVERIFY2(r.error().contains(message), qPrintable(r.error()));
    QVERIFY(r.error().contains("当前的数据没有改动"));
    // The note added after the backup is still there; a restore would have brought the count back
    // to 0.
    QCOMPARE(t.count("shd"), 1); // still the working data, on a live connection
    // A refused restore leaves no safety copy behind.
    QCOMPARE(QDir(t.dir()).entryList({"trfp.db.before-restore-*"}, QDir::Files), QStringList());
}

void TestBackupService::restoreBringsTheBackupBackAndKeepsASafetyCopy()
{
    TestDb t;
    build::customer(t.db(), "宏达纸品");
    build::note(t.db(), "2024030005");
    QTemporaryDir folder;
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    // Work after the backup, then a later backup elsewhere: the record the restore must keep.
    build::note(t.db(), "2024030006");
    // This later backup, made elsewhere, is the record the restore must keep over the older
    // backup's own.
    t.setNow(QDateTime(QDate(2024, 3, 5), QTime(11, 15)));
    QTemporaryDir elsewhere;
    QVERIFY(BackupService(t.ctx()).backupTo(elsewhere.path()).ok());
    // The seconds matter: the safety copy's name carries the clock to the second.
    t.setNow(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 7)));

    QList<int> steps;
    const auto r =
        RestoreService(t.ctx()).restoreFrom(folder.filePath("trfp.db"), [&](int s) { steps << s; });
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QVERIFY(!steps.isEmpty());

    // Only the note from before the first backup remains.
    QCOMPARE(t.count("shd"), 1);
    QCOMPARE(t.value("SELECT 送货单号 FROM shd").toString(), QStringLiteral("2024030005"));
    // bktime keeps the later backup's time and folder, not what the restored file held.
    QCOMPARE(t.value("SELECT bk_time FROM bktime").toString(), QStringLiteral("2024-03-05 11:15:00"));
    QCOMPARE(t.value("SELECT bk_path FROM bktime").toString(), QDir::toNativeSeparators(elsewhere.path()));
    // The restored log goes as far as the backup, then says who restored it.
    QCOMPARE(t.count("操作日志"), 1);
    QCOMPARE(t.value("SELECT 类别 FROM 操作日志").toString(), QStringLiteral("数据恢复"));

    // The name is the working file's name, ".before-restore-", then the clock's date and time as
    // fourteen digits.
    const QString safety = QDir(t.dir()).filePath("trfp.db.before-restore-20240305120007");
    QCOMPARE(r.value(), safety);
    // The safety copy holds the state just before the restore: both notes.
    QCOMPARE(inBackup(safety, "SELECT COUNT(*) FROM shd").toInt(), 2);
    // Neither temporary files nor journals are left in the data folder.
    QCOMPARE(QDir(t.dir()).entryList({"*.part", "*-journal"}, QDir::Files), QStringList());
}

void TestBackupService::restoreUpgradesAnOlderBackup()
{
    TestDb t;
    QTemporaryDir folder;
    const QString old = folder.filePath("trfp.db");
    // A file copied out of the Qt resource system is read-only, so the permissions are widened
    // before the restore opens it.
    QVERIFY(QFile::copy(QStringLiteral(":/fixtures/trfp_v1.db"), old));
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    const auto r = RestoreService(t.ctx()).restoreFrom(old);
    QVERIFY2(r.ok(), qPrintable(r.error()));
    // After the restore the database stands at the newest schema version this program knows.
    QCOMPARE(Database::version(t.ctx().connectionName), Database::knownVersion());
    // Data from the old file survives the upgrade.
    QCOMPARE(t.value("SELECT 备注 FROM shd WHERE 送货单号 = '2024030001'").toString(),
             QStringLiteral("加急样品三天内交货"));
}

// A backup or restore cut off (power, a killed program) leaves its temporary file and journal: the
// next backup into that folder and the next start remove the ones nobody has written for an hour,
// never the copy another clerk's program is writing now, nor any other file.
void TestBackupService::leftoversOfCutOffCopiesAreRemoved()
{
    TestDb t;
    // Setting the context's clock to now makes it agree with the real file times written below.
    t.setNow(QDateTime::currentDateTime());
    const QString chosen = QDir(t.dir()).filePath("备份");
    const QString day = BackupService::dayFolder(t.dir(), QDate(2024, 3, 1));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(BackupService::prepareFolders(day).ok());
    struct Leftover {
        QString name;
        bool stale;
        bool removed;
    };
    // Removed only if stale and named trfp.db or trfp.dump, optionally with a before-restore part,
    // then a random suffix and .part, optionally with -journal. A journal stays while its .part is
    // fresh. Finished safety copies, other database names and extra suffixes stay too.
    const QList<Leftover> leftovers = {
        {"trfp.db.Ab12Cd.part", true, true},
        {"trfp.db.Ab12Cd.part-journal", true, true},
        {"trfp.dump.Qq11Ww.part", true, true},
        {"trfp.dump.before-restore-20240301090000.Zz99Yy.part", true, true},
        // Another clerk's backup in progress: its journal was last written a while ago.
        {"trfp.db.Xy34Zw.part", false, false},
        {"trfp.db.Xy34Zw.part-journal", true, false},
        {"trfp.db.before-restore-20240101000000", true, false},
        {"notes.db.Ab12Cd.part", true, false},
        {"trfp.db.Ab12Cd.part.txt", true, false},
    };
    // Two hours back is past the one-hour limit.
    const QDateTime hoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    // The same set goes into three folders, so the test can see which folders each sweep touches.
    const QStringList folders = {chosen, t.dir(), day};
    for (const QString &folder : folders)
        for (const Leftover &l : leftovers) {
            QFile f(QDir(folder).filePath(l.name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Flushing before the time is set keeps a buffered write from moving the modification
            // time forward again.
            QVERIFY(f.write(QByteArray(4096, 'p')) == 4096 && f.flush());
            QVERIFY(!l.stale || f.setFileTime(hoursAgo, QFileDevice::FileModificationTime));
        }

    const Status s = BackupService(t.ctx()).backupTo(chosen);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    for (const Leftover &l : leftovers)
        QVERIFY2(QFile::exists(QDir(chosen).filePath(l.name)) != l.removed, qPrintable(l.name));
    // The data folder (restores) and the day folders are swept at start.
    QVERIFY(QFile::exists(QDir(day).filePath(leftovers.first().name)));
    // Four removable names in each of the data folder and the day folder make 8.
    QCOMPARE(BackupService::removeLeftoversAtStart(t.dir()), 8);
    for (const QString &folder : {t.dir(), day})
        for (const Leftover &l : leftovers)
            QVERIFY2(QFile::exists(QDir(folder).filePath(l.name)) != l.removed, qPrintable(folder + l.name));
}

// A path to a file is no folder to back up into, on the file as on the server; the file is left
// alone.
void TestBackupService::backupIntoAFileSaysItIsNoFolder()
{
    TestDb t;
    // A file with content of its own, standing where a folder is expected.
    const QString file = QDir(t.dir()).filePath("备份.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
    f.close();
    const Status s = BackupService(t.ctx()).backupTo(file);
    QVERIFY(!s);
    QVERIFY2(s.error().contains(QStringLiteral("不是文件夹")) &&
                 s.error().contains(QDir::toNativeSeparators(file)),
             qPrintable(s.error()));
    // The message must not claim the path is missing, because it exists.
    QVERIFY2(!s.error().contains(QStringLiteral("不存在")), qPrintable(s.error()));
    // The file's bytes are unchanged.
    QCOMPARE(fileHash(file), QCryptographicHash::hash("mine", QCryptographicHash::Sha256));
    QVERIFY(t.value("SELECT bk_time FROM bktime").isNull());
}

void TestBackupService::init()
{
    // These are the backups of the database file; a server's go through pg_dump (tst_serverdump).
    static const QList<QByteArray> onBoth = {"leftoversOfCutOffCopiesAreRemoved",
                                             "backupIntoAFileSaysItIsNoFolder"};
    // Only the two tests listed run against a server; the rest need a database file.
    if (TestDb::onServer() && !onBoth.contains(QTest::currentTestFunction()))
        QSKIP("file backups only");
}

// The guiless main creates a QCoreApplication, so qApp->thread() above is the main thread.
QTEST_GUILESS_MAIN(TestBackupService)
#include "tst_backupservice.moc"
