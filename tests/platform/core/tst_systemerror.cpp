/*
 * Checks the systemerror helpers, which turn raw database, file and system error texts into
 * Chinese sentences a user can act on. cause() maps a raw text to a known sentence, matching
 * phrases in any letter case, or returns empty. told() and aside() mark a raw text inside a larger
 * message. shown() then splits that message into a Shown: its text carries the sentence in place
 * of each told() text and drops each aside() text, and its details list each distinct raw text
 * once. A raw text with no known cause stays trimmed in the text and adds nothing to the details.
 */
#include "platform/core/systemerror.h"

#include <QRegularExpression>
#include <QtTest>

class TestSystemError : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cause_data();
    void cause();
    void shown_data();
    void shown();
};

void TestSystemError::cause_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("sentence"); // empty: no known cause

    // Rows that share a cause compare against the same sentence, so the mapping must not word one
    // cause two ways.
    const QString full = QStringLiteral("磁盘已满，请腾出磁盘空间后再试");
    const QString readOnly = QStringLiteral("文件或文件夹是只读的，不能写入");
    const QString damaged = QStringLiteral("数据库文件已损坏");
    const QString folder = QStringLiteral("这是一个文件夹，不是文件");
    const QString busy = QStringLiteral("数据库正被其他程序占用，请稍后再试");
    const QString lost = QStringLiteral("与服务器的连接断开了，请检查网络后再试");
    const QString refused = QStringLiteral("连接不上服务器：服务器没有运行、地址不对或网络不通");

    // SQLite, as Qt's driver words it (driver text after the database text).
    QTest::newRow("sqlite full") << "database or disk is full Unable to fetch row" << full;
    QTest::newRow("sqlite read-only")
        << "attempt to write a readonly database Unable to fetch row" << readOnly;
    QTest::newRow("sqlite malformed")
        << "database disk image is malformed Unable to execute statement" << damaged;
    QTest::newRow("sqlite not a database") << "file is not a database Unable to execute statement" << damaged;
    QTest::newRow("sqlite locked") << "database is locked Unable to begin transaction" << busy;
    QTest::newRow("sqlite table locked") << "database table is locked" << busy;
    // PostgreSQL.
    QTest::newRow("server gone")
        << "server closed the connection unexpectedly\n\tThis probably means the server "
           "terminated abnormally\nbefore or while processing the request.\nQPSQL: Unable "
           "to create query"
        << lost;
    QTest::newRow("server shut down")
        << "FATAL:  terminating connection due to administrator command" << lost;
    QTest::newRow("server disk full")
        << "ERROR:  could not extend file \"base/16384/16385\": No space left on device" << full;
    QTest::newRow("server lock timeout") << "ERROR:  canceling statement due to lock timeout" << busy;
    // The host address and port inside the text do not stop the refusal from being recognised.
    QTest::newRow("server refuses")
        << "connection to server at \"10.0.0.5\", port 5432 failed: Connection refused\n"
           "\tIs the server running on that host and accepting TCP/IP connections?"
        << refused;
    // Only the PostgreSQL form of permission denied is tied to the database sentence; the bare
    // system text gets the file-rights sentence below.
    QTest::newRow("server table right")
        << "ERROR:  permission denied for table shd" << QStringLiteral("数据库用户没有这项操作的权限");
    // Qt's file classes and the operating system.
    QTest::newRow("file on read-only system") << "Read-only file system" << readOnly;
    QTest::newRow("file on full disk") << "No space left on device" << full;
    QTest::newRow("folder for a file") << "Is a directory" << folder;
    QTest::newRow("no right") << "Permission denied" << QStringLiteral("没有读写这个文件或文件夹的权限");
    QTest::newRow("missing file") << "No such file or directory" << QStringLiteral("文件或文件夹不存在");
    QTest::newRow("letter case") << "DATABASE IS LOCKED" << busy;

    // Nothing known: the text stays the user's only clue.
    QTest::newRow("unknown sqlite") << "near \"SELEC\": syntax error"
                                    << "";
    // A missing table's "does not exist" must not be taken for the missing-file cause.
    QTest::newRow("missing table is no missing file") << "ERROR:  relation \"shdx\" does not exist"
                                                      << "";
    QTest::newRow("password") << "FATAL:  password authentication failed for user \"trfp\""
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSystemError::cause()
{
    QFETCH(QString, raw);
    QFETCH(QString, sentence);
    QCOMPARE(systemerror::cause(raw), sentence);
    // told() keeps the raw text findable after it is joined to a prefix, so shown() can swap it or
    // keep it as the cause allows.
    const systemerror::Shown shown =
        systemerror::shown(QStringLiteral("保存时数据库出错：") + systemerror::told(raw));
    if (sentence.isEmpty()) {
        // With no known cause the trimmed raw text stands where the sentence would be, and details
        // stay empty, since the text already holds it; an empty raw leaves just the prefix.
        QCOMPARE(shown.text, QString(QStringLiteral("保存时数据库出错：") + raw.trimmed()).trimmed());
        QVERIFY(shown.details.isEmpty());
    } else {
        QCOMPARE(shown.text, QStringLiteral("保存时数据库出错：") + sentence);
        // The details keep the raw text trimmed, as the one clue left for whoever looks into the
        // fault.
        QCOMPARE(shown.details, raw.trimmed());
    }
}

void TestSystemError::shown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    const QString full = QStringLiteral("database or disk is full");
    // A message with no marked text passes through unchanged, line break included, and has no
    // details.
    QTest::newRow("no original") << "资料已导出到文件：\n/tmp/a.xlsx"
                                 << "资料已导出到文件：\n/tmp/a.xlsx"
                                 << "";
    // A told() text survives being wrapped in further arg() layers and still becomes its sentence,
    // with the line break after it kept.
    QTest::newRow("worded again on the way up")
        << QStringLiteral("送货单没有保存：%1\n请检查后再试。")
               .arg(QStringLiteral("写入时数据库出错：") + systemerror::told(full))
        << "送货单没有保存：写入时数据库出错：磁盘已满，请腾出磁盘空间后再试\n请检查后再试。" << full;
    // An aside() is dropped together with the full-width brackets around it when they held nothing
    // else, and the raw text moves to the details.
    QTest::newRow("bracket that held only the original")
        << QStringLiteral("磁盘空间不足（%1），备份没有完成。").arg(systemerror::aside(full))
        << "磁盘空间不足，备份没有完成。" << full;
    // A colon that held only the aside() goes with it, and the following line break stays.
    QTest::newRow("colon that held only the original")
        << QStringLiteral("数据库文件已损坏，无法读取：%1\n请从备份恢复。")
               .arg(systemerror::aside(QStringLiteral("file is not a database")))
        << "数据库文件已损坏，无法读取\n请从备份恢复。"
        << "file is not a database";
    // Details keep each raw text once, in order of first appearance, joined by line breaks; the
    // visible text still shows the repeated sentence twice.
    QTest::newRow("two originals, one twice")
        << systemerror::told(full) + QStringLiteral("；") +
               systemerror::told(QStringLiteral("Is a directory")) + QStringLiteral("；") +
               systemerror::told(full)
        << "磁盘已满，请腾出磁盘空间后再试；这是一个文件夹，不是文件；磁盘已满，请腾出磁盘空间后再试"
        << "database or disk is full\nIs a directory";
    // A lone U+FFF9 with no complete marked text after it is dropped from the text and adds no
    // details.
    QTest::newRow("cut short") << QStringLiteral("出错：") + QChar(0xFFF9) + QStringLiteral("disk")
                               << "出错：disk"
                               << "";
}

void TestSystemError::shown()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(QString, details);
    const systemerror::Shown s = systemerror::shown(message);
    QCOMPARE(s.text, text);
    QCOMPARE(s.details, details);
}

QTEST_GUILESS_MAIN(TestSystemError)
#include "tst_systemerror.moc"
