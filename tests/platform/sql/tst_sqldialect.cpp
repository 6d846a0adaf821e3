/*
 * Runs SqlDialect's SQL fragments, error classification, transactions, row streaming and
 * interruption against a live database. initTestCase probes once to learn the backend so the _data
 * rows can be built. init gives each test a fresh TestDb, and cleanup drops it. Results are read
 * back as text through firstValue or rowText, which evens out type differences between backends.
 * Several tests branch on isServer(), because locking, busy waits and interruption differ between
 * SQLite and the server.
 */
#include "platform/sql/sqldialect.h"
#include "store/transaction.h"
#include "support/builders.h"
#include "support/otherprogram.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace
{

// The first value of `select` as text, a number as its digits whichever type the backend gave it.
QString firstValue(const QSqlDatabase &db, const QString &select)
{
    // Failures and empty results come back as text instead of stopping the test, so QCOMPARE shows
    // what went wrong. A SQL NULL becomes the word NULL, which the expected values use.
    QSqlQuery q(db);
    if (!q.exec(select))
        return QStringLiteral("failed: ") + q.lastError().text();
    if (!q.next())
        return QStringLiteral("no row");
    return q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
}

} // namespace

// Every fragment of SqlDialect run on a real database of the backend under test (this binary runs
// once on an SQLite file and once on the server), its result read back.
class TestSqlDialect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void expressions_data();
    void expressions();
    void likeIgnoresAsciiCase();
    void limitAndAlias();
    void emptyValuesSortAsOnSqlite();
    void joinedKeysAndOrderedParts();
    void mixedCaseNames();
    void insertHandsBackTheId();
    void rowsStreamOnlyOnSqlite();
    void writeTransactionAndRowLock();
    void retryableFailures();
    void runningQueryIsInterrupted();
    void cleanup();

private:
    // Replaced in init and reset in cleanup, so no test sees another's rows.
    std::unique_ptr<TestDb> m_t;
    // Set once in initTestCase and used by the _data slots as well as by the tests.
    SqlDialect m_dialect;
};

void TestSqlDialect::initTestCase()
{
    // Only to learn the backend for the _data rows; every test gets a fresh database in init().
    TestDb probe;
    QVERIFY2(probe.ok(), qPrintable(probe.error()));
    m_dialect = SqlDialect::of(probe.db());
    // The dialect must agree with the backend TestDb was set to use.
    QCOMPARE(m_dialect.isServer(), TestDb::onServer());
}

void TestSqlDialect::init()
{
    m_t = std::make_unique<TestDb>();
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
}

void TestSqlDialect::cleanup()
{
    m_t.reset();
}

void TestSqlDialect::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const SqlDialect &d = m_dialect;

    // The same expected text is used on both backends: monthOf yields the year and month as
    // yyyy-MM.
    QTest::newRow("month of a date") << d.monthOf("'2024-03-05'") << "2024-03";
    QTest::newRow("month of a date and time") << d.monthOf("'2024-12-31 23:59:59'") << "2024-12";
    // 2024 is a leap year, so 28 February to 1 March is 2 days. The second argument is subtracted
    // from the first.
    QTest::newRow("days, leap February") << d.daysBetween("'2024-03-01'", "'2024-02-28'") << "2";
    QTest::newRow("days across a year") << d.daysBetween("'2025-01-01'", "'2024-12-31'") << "1";
    // 1 January minus 1 March 2024 is -(31 + 29) = -60.
    QTest::newRow("days backwards") << d.daysBetween("'2024-01-01'", "'2024-03-01'") << "-60";
    // An empty string is not a date, and the result must be NULL instead of an error.
    QTest::newRow("days from an empty date") << d.daysBetween("''", "'2024-03-01'") << "NULL";
    QTest::newRow("integer with leading zeros") << d.integerOf("'0042'") << "42";
    // Leading digits are kept, so '12abc' gives 12.
    QTest::newRow("integer before text") << d.integerOf("'12abc'") << "12";
    QTest::newRow("concat") << d.concat("'纸'", "'箱'") << "纸箱";
}

void TestSqlDialect::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(firstValue(m_t->db(), QStringLiteral("SELECT ") + expression), expected);
}

void TestSqlDialect::likeIgnoresAsciiCase()
{
    for (const char *name : {"ABC纸品", "abd纸品", "纸箱厂"})
        build::customer(m_t->db(), QString::fromUtf8(name));
    const QString select = QStringLiteral("SELECT 客户名称 FROM cust WHERE 客户名称 %1 :p ORDER BY 客户名称")
                               .arg(m_dialect.like());
    auto matching = [&](const QString &pattern) {
        QSqlQuery q(m_t->db());
        q.prepare(select);
        q.bindValue(QStringLiteral(":p"), pattern);
        QStringList out;
        if (!q.exec())
            return QStringList{q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    // abc% matches ABC纸品 despite the case, but not abd纸品, which differs in its third letter.
    QCOMPARE(matching(QStringLiteral("abc%")), QStringList{QStringLiteral("ABC纸品")});
    // %B% matches both Latin names whatever their case.
    QCOMPARE(matching(QStringLiteral("%B%")),
             (QStringList{QStringLiteral("ABC纸品"), QStringLiteral("abd纸品")}));
    QCOMPARE(matching(QStringLiteral("%纸箱%")), QStringList{QStringLiteral("纸箱厂")});
}

void TestSqlDialect::limitAndAlias()
{
    for (const char *name : {"甲", "乙", "丙"})
        build::customer(m_t->db(), QString::fromUtf8(name));
    // limit(2) after the inner ORDER BY keeps two of the three rows. subqueryAlias gives the
    // derived table the alias form the backend takes.
    QCOMPARE(
        rowText(m_t->db(), QStringLiteral("SELECT COUNT(*) FROM (SELECT psid FROM cust ORDER BY psid%1)%2")
                               .arg(m_dialect.limit(2), m_dialect.subqueryAlias(QStringLiteral("s")))),
        QStringLiteral("2"));
}

void TestSqlDialect::emptyValuesSortAsOnSqlite()
{
    QVERIFY(m_t->exec(QStringLiteral("CREATE TEMPORARY TABLE keys (k TEXT)")));
    // Inserts b, NULL and a. The expected orders put NULL first when ascending and last when
    // descending.
    for (const QVariant &k : {QVariant(QStringLiteral("b")), QVariant(), QVariant(QStringLiteral("a"))})
        QVERIFY(m_t->exec(QStringLiteral("INSERT INTO keys (k) VALUES (:k)"), {{QStringLiteral(":k"), k}}));
    QCOMPARE(
        rowText(m_t->db(), QStringLiteral("SELECT k FROM keys ORDER BY ") + m_dialect.orderTerm("k", false)),
        QStringLiteral("NULL,a,b"));
    QCOMPARE(
        rowText(m_t->db(), QStringLiteral("SELECT k FROM keys ORDER BY ") + m_dialect.orderTerm("k", true)),
        QStringLiteral("b,a,NULL"));
}

void TestSqlDialect::joinedKeysAndOrderedParts()
{
    QVERIFY(m_t->exec(QStringLiteral("CREATE TEMPORARY TABLE keys (k TEXT)")));
    for (const char *k : {"c", "a", "d", "b"})
        QVERIFY(m_t->exec(QStringLiteral("INSERT INTO keys (k) VALUES (:k)"), {{QStringLiteral(":k"), k}}));
    // Three of the four keys in the query's own descending order: a, the fourth, is left out.
    QCOMPARE(
        rowText(m_t->db(), m_dialect.joinedKeys(QStringLiteral("SELECT k FROM keys ORDER BY k DESC"), 3)),
        QStringLiteral("d,c,b"));
    // Each part keeps its own order, the parts come one after the other.
    const QString parts =
        m_dialect.orderedParts({QStringLiteral("SELECT k FROM keys WHERE k >= 'c' ORDER BY k DESC"),
                                QStringLiteral("SELECT k FROM keys WHERE k < 'c' ORDER BY k")});
    // The result d,c,a,b shows the first part descending, then the second ascending.
    QCOMPARE(rowText(m_t->db(), parts), QStringLiteral("d,c,a,b"));
}

void TestSqlDialect::mixedCaseNames()
{
    // quoted wraps the name in double quotes and doubles any quote inside it: a"b becomes "a""b".
    QCOMPARE(m_dialect.quoted(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    build::row(m_t->db(), QStringLiteral("ddM"), {{QStringLiteral("单据编号"), QStringLiteral("D1")}});
    // The schema names ddM and ID unquoted; the server stored them folded to lower case.
    QCOMPARE(rowText(m_t->db(), QStringLiteral("SELECT %1 FROM %2")
                                    .arg(m_dialect.quoted(QStringLiteral("单据编号")),
                                         m_dialect.quoted(QStringLiteral("ddM")))),
             QStringLiteral("D1"));
    QCOMPARE(rowText(m_t->db(),
                     QStringLiteral("SELECT COUNT(%1) FROM ddd").arg(m_dialect.quoted(QStringLiteral("ID")))),
             QStringLiteral("0"));

    const QSqlRecord record = SqlDialect::tableRecord(m_t->db(), QStringLiteral("ddM"));
    // ddM has seven columns in the test schema, reported under their stored names.
    QCOMPARE(record.count(), 7);
    QVERIFY(record.contains(QStringLiteral("单据编号")));
    QVERIFY(SqlDialect::tableRecord(m_t->db(), QStringLiteral("ddd")).contains(QStringLiteral("ID")));
}

void TestSqlDialect::insertHandsBackTheId()
{
    for (const char *no : {"D1", "D2"}) {
        QSqlQuery q(m_t->db());
        // returning adds the clause that makes the insert hand back ID, and insertedId reads it
        // from the executed query. Two inserts show each id matches its own row.
        QVERIFY(q.prepare(
            m_dialect.returning(QStringLiteral("INSERT INTO ddd (单据编号, 商品编号) VALUES (:no, 'P1')"),
                                QStringLiteral("ID"))));
        q.bindValue(QStringLiteral(":no"), QString::fromLatin1(no));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        const QVariant id = m_dialect.insertedId(q);
        QVERIFY(id.isValid());
        QCOMPARE(id.toInt(), m_t->value(QStringLiteral("SELECT ID FROM ddd WHERE 单据编号 = :no"),
                                        {{QStringLiteral(":no"), QString::fromLatin1(no)}})
                                 .toInt());
    }
}

void TestSqlDialect::rowsStreamOnlyOnSqlite()
{
    QSqlQuery q(m_t->db());
    // streamRows makes the query forward-only only on SQLite. Below, other statements run on the
    // same connection while q is mid-read.
    SqlDialect::streamRows(q);
    QCOMPARE(q.isForwardOnly(), !m_dialect.isServer());
    // On the server a second statement while the first is being read must not cut the first short.
    for (const char *name : {"甲", "乙", "丙"})
        build::customer(m_t->db(), QString::fromUtf8(name));
    QVERIFY(q.exec(QStringLiteral("SELECT 客户名称 FROM cust ORDER BY psid")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        // A nested query on every row. If it disturbed q, fewer than 3 rows would be counted.
        QCOMPARE(rowText(m_t->db(), QStringLiteral("SELECT COUNT(*) FROM cust")), QStringLiteral("3"));
    }
    QCOMPARE(rows, 3);
}

void TestSqlDialect::writeTransactionAndRowLock()
{
    // The transaction begins on construction; active() is false if it could not start.
    Transaction tx(m_t->db());
    QVERIFY2(tx.active(), qPrintable(tx.error()));
    const QString counter = QStringLiteral("SELECT 送货单号 FROM djno");
    // forUpdate appends the row-lock clause, and the locked read must return the same counter as a
    // plain read.
    QCOMPARE(rowText(m_t->db(), counter + m_dialect.forUpdate()), rowText(m_t->db(), counter));
    // The begun write, and on the server the locked counter row, keep another program out.
    QVERIFY(!otherprogram::write(m_t->path()).isEmpty());
    QVERIFY(tx.commit());
    // After the commit, the other program's write succeeds, shown by an empty error text.
    QCOMPARE(otherprogram::write(m_t->path()), QString());
}

void TestSqlDialect::retryableFailures()
{
    auto failure = [&](const QString &text) {
        QSqlQuery q(m_t->db());
        // Gives a default QSqlError on success, so each call yields only the failure to classify.
        return q.exec(text) ? QSqlError() : q.lastError();
    };
    // Another clerk took the number a moment earlier.
    QVERIFY(failure(QStringLiteral("INSERT INTO ddM (单据编号) VALUES ('D1')")).type() == QSqlError::NoError);
    // A second insert of D1 fails, and that failure counts as retryable.
    const QSqlError taken = failure(QStringLiteral("INSERT INTO ddM (单据编号) VALUES ('D1')"));
    QVERIFY(taken.isValid());
    QVERIFY(SqlDialect::isRetryableError(taken));
    // Faults no second try gets past.
    const QSqlError missing = failure(QStringLiteral("INSERT INTO ddM (单据编号) VALUES (NULL)"));
    QVERIFY(missing.isValid());
    QVERIFY(!SqlDialect::isRetryableError(missing));
    const QSqlError typo = failure(QStringLiteral("SELEC 1"));
    QVERIFY(typo.isValid());
    QVERIFY(!SqlDialect::isRetryableError(typo));

    if (m_dialect.isServer()) {
        // A transaction whose snapshot another program's write overtook: a serialization failure.
        QVERIFY(failure(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")).type() ==
                QSqlError::NoError);
        // Under repeatable read, this first query fixes the snapshot, so the other program's write
        // that follows makes the update conflict with it.
        QCOMPARE(rowText(m_t->db(), QStringLiteral("SELECT COUNT(*) FROM djno")), QStringLiteral("1"));
        QCOMPARE(otherprogram::write(m_t->path()), QString());
        const QSqlError overtaken = failure(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"));
        // Rolled back before the checks, so a failed check cannot leave the transaction open.
        QVERIFY(failure(QStringLiteral("ROLLBACK")).type() == QSqlError::NoError);
        QVERIFY(overtaken.isValid());
        QVERIFY2(SqlDialect::isRetryableError(overtaken), qPrintable(overtaken.nativeErrorCode()));
    } else {
        // The file stays locked by another program past the wait.
        QVERIFY(failure(QStringLiteral("PRAGMA busy_timeout = 0")).type() == QSqlError::NoError);
        QSqlError busy;
        otherprogram::onConnection(m_t->path(), [&](QSqlDatabase &other) {
            QSqlQuery hold(other);
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
            // The other connection holds its write lock here, so this BEGIN IMMEDIATE is refused
            // as busy.
            busy = failure(QStringLiteral("BEGIN IMMEDIATE"));
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        });
        QVERIFY(busy.isValid());
        QVERIFY2(SqlDialect::isRetryableError(busy), qPrintable(busy.text()));
    }
}

void TestSqlDialect::runningQueryIsInterrupted()
{
    // pg_sleep(120) waits two minutes on the server, and the recursive CTE on SQLite never ends.
    // Either runs until interrupted.
    const QString endless =
        m_dialect.isServer()
            ? QStringLiteral("SELECT pg_sleep(120)")
            : QStringLiteral(
                  "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    // Created on the test thread before the query starts. The stopper thread only calls
    // interrupt() on it.
    const QueryInterrupter interrupter(m_t->db());
    // Asked again and again until the statement has stopped: an interrupt that comes before the
    // statement started must not leave it running.
    std::atomic<bool> finished = false;
    std::thread stopper([&] {
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            interrupter.interrupt();
        }
    });
    QSqlQuery q(m_t->db());
    const bool ran = q.exec(endless);
    // Set only after exec returns. join then waits for the stopper's current 50 ms sleep to end.
    finished = true;
    stopper.join();
    QVERIFY(!ran);
    QVERIFY2(m_dialect.isInterrupted(q.lastError()), qPrintable(q.lastError().text()));
    // A default QSqlError, meaning no error, is not taken for an interruption.
    QVERIFY(!m_dialect.isInterrupted(QSqlError()));
    // The connection is usable afterwards.
    QCOMPARE(rowText(m_t->db(), QStringLiteral("SELECT 1")), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
