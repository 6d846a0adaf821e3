/*
 * Provokes three real SQLite failures on temporary files and checks how systemerror::shown splits
 * each message: a write through a read-only connection, a read from a file that is not a database,
 * and a commit while another connection holds the write lock. Each test opens its connections
 * inside an inner block, closes them there, and only then removes the named connection.
 * verifyShown requires the Chinese sentence in the visible text and SQLite's wording in the
 * details but not in the visible text.
 */
#include "platform/core/systemerror.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// SQLite's own failures, met for real, reach the user as a Chinese sentence with SQLite's text
// kept for 详细信息.
class TestFailureTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readOnlyFile();
    void damagedFile();
    void fileHeldByAnotherProgram();

private:
    static QSqlDatabase connect(const QString &name, const QString &path, const QString &options = {})
    {
        // The connection is registered under `name`, so every test must call removeDatabase with
        // that name once its handles are out of scope.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        return db;
    }
    static void verifyShown(const QString &message, const QString &sentence, const QString &original)
    {
        const systemerror::Shown shown = systemerror::shown(message);
        QVERIFY2(shown.text.contains(sentence), qPrintable(shown.text));
        // SQLite's English text is compared ignoring case, so no spelling of it may show in the
        // visible text.
        QVERIFY2(!shown.text.contains(original, Qt::CaseInsensitive), qPrintable(shown.text));
        QVERIFY2(shown.details.contains(original, Qt::CaseInsensitive), qPrintable(shown.details));
    }
};

void TestFailureTexts::readOnlyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.db"));
    {
        QSqlDatabase db = connect(QStringLiteral("make"), path);
        QVERIFY(db.open());
        QVERIFY(sql::run(db, QStringLiteral("CREATE TABLE t (x INTEGER)")).ok());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    {
        // The file opens, but any write through this connection is refused by SQLite.
        QSqlDatabase db = connect(QStringLiteral("read"), path, QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.open());
        const Status s = sql::run(db, QStringLiteral("INSERT INTO t VALUES (1)"));
        QVERIFY(!s.ok());
        verifyShown(s.error(), QStringLiteral("只读"), QStringLiteral("readonly database"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
}

void TestFailureTexts::damagedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.db"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' carry no SQLite header; open still succeeds and the first query is what
    // fails.
    f.write(QByteArray(8192, 'x'));
    f.close();
    {
        QSqlDatabase db = connect(QStringLiteral("damaged"), path);
        QVERIFY(db.open());
        const Result<QVariant> n = sql::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QVERIFY(!n.ok());
        verifyShown(n.error(), QStringLiteral("数据库文件已损坏"), QStringLiteral("not a database"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damaged"));
}

void TestFailureTexts::fileHeldByAnotherProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.db"));
    {
        QSqlDatabase other = connect(QStringLiteral("other"), path);
        // A busy timeout of 0 makes `mine` fail at once on the lock instead of waiting for it.
        QSqlDatabase mine = connect(QStringLiteral("mine"), path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open() && mine.open());
        QVERIFY(sql::run(other, QStringLiteral("CREATE TABLE t (x INTEGER)")).ok());
        // BEGIN IMMEDIATE takes the write lock for `other` and holds it, so the transaction on
        // `mine` cannot commit.
        QVERIFY(sql::run(other, QStringLiteral("BEGIN IMMEDIATE")).ok());
        Transaction t(mine);
        QVERIFY(!t.commit());
        verifyShown(t.failure(QStringLiteral("保存送货单")).error(), QStringLiteral("被其他程序占用"),
                    QStringLiteral("database is locked"));
        // The lock is released before both connections close.
        QVERIFY(sql::run(other, QStringLiteral("ROLLBACK")).ok());
        other.close();
        mine.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QSqlDatabase::removeDatabase(QStringLiteral("mine"));
}

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failuretexts.moc"
