/*
 * Drives the backup and restore dialogs through their child widgets, found by object name, against
 * a TestDb fixture whose messenger records each message shown and gives scripted yes or no
 * answers. The folder and file choosers are replaced by lambdas, so no native dialog opens; a
 * lambda that returns an empty string acts as a cancel. init skips the file-backup tests when the
 * fixture runs on a server and skips the server test otherwise. initTestCase points
 * XDG_CONFIG_HOME at a temporary directory before any test, so settings written by the dialogs,
 * such as the remembered server backup folder, land there on platforms that read that variable.
 */
#include "maintenance/backupdialog.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoredialog.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class TestBackupWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void backupWindowMakesTheBackup();
    void backupWindowReportsAFailure();
    void restoreWindowAsksThenRestores();
    void serverBackupsGoToTheChosenFolder();

private:
    QTemporaryDir m_config; // this computer's settings, for the folder chosen for server backups
};

// The dialog gets the day folder under the database's directory as its proposed path. The test
// cancels the chooser, tries F2 on the empty path, then backs up into a chosen folder and checks
// the file, the progress bar and both last-backup fields.
void TestBackupWindows::backupWindowMakesTheBackup()
{
    TestDb t;
    const QString day = BackupService::dayFolder(t.dir(), t.ctx().today());
    BackupDialog form(t.ctx(), day);
    QTemporaryDir chosen;
    QString answer; // the folder dialog's answer; empty: cancelled
    // The lambda captures answer by reference, so assigning to it later changes what the next
    // click returns without installing a new chooser.
    form.setFolderChooser([&](QWidget *, const QString &) { return answer; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.objectName(), QStringLiteral("Tsjbk_form"));
    QCOMPARE(form.windowTitle(), QStringLiteral("数据备份"));
    auto *path = form.findChild<QLineEdit *>("pathEdit");
    // The box shows native separators, so the comparison converts day the same way; on Windows the
    // raw path would not match.
    QCOMPARE(path->text(), QDir::toNativeSeparators(day));
    QVERIFY(QFileInfo(day).isDir()); // the window makes the day folder
    // A fresh TestDb has no backup record, so the last-time label starts empty.
    QVERIFY(form.findChild<QLabel *>("lastTime")->text().isEmpty());

    // Cancelling the folder dialog empties the box; F2 then refuses.
    form.findChild<QToolButton *>("folderButton")->click();
    QCOMPARE(path->text(), QString());
    // F2 is sent to the form, not to a button; it must trigger the backup from anywhere in the
    // window.
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据备份保存路径不能为空!"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("信息"));
    QVERIFY(t.messages().shown().last().icon == Messenger::Icon::Warning);

    answer = chosen.path();
    form.findChild<QToolButton *>("folderButton")->click();
    QCOMPARE(path->text(), QDir::toNativeSeparators(chosen.path()));
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据备份完毕!"));
    // A file backup writes trfp.db directly into the chosen folder, not into a subfolder of it.
    QVERIFY(QFileInfo::exists(QDir(chosen.path()).filePath("trfp.db")));
    auto *bar = form.findChild<QProgressBar *>("progressBar");
    // The maximum comes from BackupService::progressMaximum on the database file's size, so the
    // scale is not hard-coded; a value equal to the maximum shows the copy ran to its end.
    QCOMPARE(bar->maximum(), BackupService::progressMaximum(QFileInfo(t.path()).size()));
    QCOMPARE(bar->value(), bar->maximum());
    // The fixture's clock is fixed, so the label shows that time with the weekday appended.
    QCOMPARE(form.findChild<QLabel *>("lastTime")->text(), QStringLiteral("2024-03-05 10:00:00 周二"));
    QCOMPARE(form.findChild<QPlainTextEdit *>("lastFolder")->toPlainText(),
             QDir::toNativeSeparators(chosen.path()));

    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

// A chosen folder that does not exist must fail with a message naming it, write no backup time
// into bktime and leave the progress bar at zero.
void TestBackupWindows::backupWindowReportsAFailure()
{
    TestDb t;
    QTemporaryDir root;
    // Only a path under root is built; nothing creates it, so it is missing when the backup runs.
    const QString gone = root.filePath("已拔出的U盘");
    BackupDialog form(t.ctx(), BackupService::dayFolder(t.dir(), t.ctx().today()));
    form.setFolderChooser([&](QWidget *, const QString &) { return gone; });
    form.show();
    form.findChild<QToolButton *>("folderButton")->click();
    form.findChild<QPushButton *>("backupButton")->click();
    QVERIFY(t.messages().lastText() != QStringLiteral("数据备份完毕!"));
    QVERIFY(t.messages().lastText().contains(QDir::toNativeSeparators(gone)));
    QVERIFY(t.messages().lastText().contains("不存在"));
    QVERIFY(t.value("SELECT bk_time FROM bktime").isNull());
    QCOMPARE(form.findChild<QProgressBar *>("progressBar")->value(), 0);
}

// One note is backed up and a second is added afterwards, so a restore must bring shd back from
// two rows to one.
void TestBackupWindows::restoreWindowAsksThenRestores()
{
    TestDb t;
    build::note(t.db(), "2024030001");
    QTemporaryDir folder;
    // The backup is made through BackupService directly; it also records the last backup, which
    // the restore dialog then proposes.
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    build::note(t.db(), "2024030002");

    RestoreDialog form(t.ctx());
    // databaseReopened must fire once after a successful restore and never after a refused one.
    QSignalSpy reopened(&form, &RestoreDialog::databaseReopened);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.objectName(), QStringLiteral("Tsjhf_form"));
    QCOMPARE(form.windowTitle(), QStringLiteral("数据恢复"));
    auto *file = form.findChild<QLineEdit *>("fileEdit");
    // The last backup's file is proposed.
    QCOMPARE(file->text(), QDir::toNativeSeparators(QDir(folder.path()).filePath("trfp.db")));
    QCOMPARE(form.findChild<QLabel *>("lastTime")->text(), QStringLiteral("2024-03-05 10:00:00 周二"));

    // No: nothing is copied and nothing is said after the question.
    t.messages().answer(false);
    // Clearing after setting the answer makes shown() hold only what F2 produces; a size of one
    // proves nothing follows the question.
    t.messages().clear();
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(t.messages().shown().size(), 1);
    QCOMPARE(t.messages().lastText(), QStringLiteral("您是否确定恢复备份资料吗?"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示信息"));
    // Still two rows: answering no copied nothing back.
    QCOMPARE(t.count("shd"), 2);
    QCOMPARE(reopened.count(), 0);

    t.messages().answer(true);
    form.findChild<QPushButton *>("restoreButton")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据恢复完毕!"));
    QCOMPARE(reopened.count(), 1);
    // One row again: the state at backup time.
    QCOMPARE(t.count("shd"), 1);

    // A cancelled file dialog empties the box, and the empty box is refused.
    form.setFileChooser([](QWidget *, const QString &) { return QString(); });
    form.findChild<QToolButton *>("fileButton")->click();
    QCOMPARE(file->text(), QString());
    QTest::keyClick(&form, Qt::Key_F2);
    // The restore dialog's empty-path message and caption differ from the backup dialog's.
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据保存路径不能为空!"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示信息"));
}

// On a server nothing is made on this computer until the user chooses a folder; that folder is
// proposed again the next time and keeps the restore's safety dump. The restore question says
// that every clerk's data is replaced.
void TestBackupWindows::serverBackupsGoToTheChosenFolder()
{
    TestDb t;
    const QString day = BackupService::dayFolder(t.dir(), t.ctx().today());
    QTemporaryDir chosen;
    {
        // An empty proposed path, as on a server: the dialog must not create a folder under the
        // fixture's directory.
        BackupDialog form(t.ctx(), QString());
        form.setFolderChooser([&](QWidget *, const QString &) { return chosen.path(); });
        form.show();
        auto *path = form.findChild<QLineEdit *>("pathEdit");
        QCOMPARE(path->text(), QString());
        QVERIFY(!QFileInfo::exists(QDir(t.dir()).filePath("数据备份")));
        form.findChild<QToolButton *>("folderButton")->click();
        form.findChild<QPushButton *>("backupButton")->click();
        QCOMPARE(t.messages().lastText(), QStringLiteral("数据备份完毕!"));
        // On a server the backup is a dump named trfp.dump instead of a copy of trfp.db.
        QVERIFY(QFileInfo::exists(QDir(chosen.path()).filePath("trfp.dump")));
    }
    {
        // This dialog is given the day folder yet shows the folder chosen above, read back from
        // the redirected settings, and the day folder is still not created.
        BackupDialog again(t.ctx(), day);
        again.show();
        QCOMPARE(again.findChild<QLineEdit *>("pathEdit")->text(), QDir::toNativeSeparators(chosen.path()));
        QVERIFY(!QFileInfo::exists(day));
    }

    // The dump is copied elsewhere so the restore reads from a folder other than the remembered
    // one; the two entryList checks then show where the safety dump goes.
    QTemporaryDir elsewhere;
    QVERIFY(
        QFile::copy(QDir(chosen.path()).filePath("trfp.dump"), QDir(elsewhere.path()).filePath("trfp.dump")));
    RestoreDialog restore(t.ctx());
    restore.setFileChooser(
        [&](QWidget *, const QString &) { return QDir(elsewhere.path()).filePath("trfp.dump"); });
    restore.show();
    restore.findChild<QToolButton *>("fileButton")->click();
    // The answer must be set before the click, since the question is asked during it.
    t.messages().answer(true);
    restore.findChild<QPushButton *>("restoreButton")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据恢复完毕!"));
    // The question is the second-to-last message, shown just before the completion message.
    QVERIFY2(t.messages().shown().at(t.messages().shown().size() - 2).text.contains("服务器上所有人的数据"),
             qPrintable(t.messages().shown().at(t.messages().shown().size() - 2).text));
    QCOMPARE(QDir(chosen.path()).entryList({"trfp.dump.before-restore-*"}).size(), 1);
    QVERIFY(QDir(elsewhere.path()).entryList({"trfp.dump.before-restore-*"}).isEmpty());
}

// Runs once before all tests, so the environment is set before any QSettings object reads it.
void TestBackupWindows::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName("trfp-test");
    QCoreApplication::setApplicationName("tst_backupwindows");
}

void TestBackupWindows::init()
{
    // These are the backups of the database file, but for the one that shows the server's.
    const bool serverTest = QByteArray(QTest::currentTestFunction()) == "serverBackupsGoToTheChosenFolder";
    // Each run covers one backend: the server test needs TestDb on a server, every other test a
    // file database.
    if (TestDb::onServer() != serverTest)
        QSKIP(serverTest ? "needs the test server" : "file backups only");
}

// QTEST_MAIN builds a QApplication, needed because these tests show widgets.
QTEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
