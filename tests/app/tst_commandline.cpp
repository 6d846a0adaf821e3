#include "store/database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runProgram(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TRFP_PROGRAM), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backupRefusalsNameTheirCauseAndMakeNothing();
};

// A scheduled backup that cannot run says why and leaves the disk as it was: a data folder that is
// not there is not made (the job names the wrong folder), a file named as the target is no folder.
void TestCommandLine::backupRefusalsNameTheirCauseAndMakeNothing()
{
    QTemporaryDir root;
    const QString missing = root.filePath(QStringLiteral("没有的数据"));
    const QString target = root.filePath(QStringLiteral("备份"));
    QVERIFY(QDir().mkpath(target));
    Run r = runProgram({QStringLiteral("--data-dir"), missing, QStringLiteral("--backup"), target});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.errors.contains(QStringLiteral("找不到数据库文件")), qPrintable(r.errors));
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
    r = runProgram({QStringLiteral("--data-dir"), data, QStringLiteral("--backup"), file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.errors.contains(QStringLiteral("不是文件夹")) && !r.errors.contains(QStringLiteral("不存在")),
             qPrintable(r.errors));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
