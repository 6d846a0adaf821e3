#include "store/sqlutil.h"
#include "store/transaction.h"
#include "store/writewait.h"
#include "support/testdb.h"

#include <QtTest>

// sql::retried tries a save again only when the failure says another clerk's save explains it,
// and keeps trying as long as a locked file would be waited for.
class TestRetry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void triesAgainOnlyOnAConflict_data();
    void triesAgainOnlyOnAConflict();
    void conflictSurvivesRewording();
    void takenNumberIsTriedAgain();
    void failureAfterAPassedConflictIsNotRetried();
};

void TestRetry::triesAgainOnlyOnAConflict_data()
{
    QTest::addColumn<QList<int>>("outcomes"); // per attempt: 0 ok, 1 conflict, 2 other failure
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("ok");

    QTest::newRow("first try") << QList<int>{0} << 1 << true;
    QTest::newRow("conflict then ok") << QList<int>{1, 0} << 2 << true;
    QTest::newRow("two conflicts then ok") << QList<int>{1, 1, 0} << 3 << true;
    QTest::newRow("other failure") << QList<int>{2} << 1 << false;
    QTest::newRow("conflict then other failure") << QList<int>{1, 2} << 2 << false;
    QTest::newRow("conflicts to the end of the wait") << QList<int>(100000, 1) << -1 << false;
}

void TestRetry::triesAgainOnlyOnAConflict()
{
    QFETCH(QList<int>, outcomes);
    QFETCH(int, attempts);
    QFETCH(bool, ok);
    // Conflicts are tried again as long as a locked file is waited for; a short wait keeps the
    // case that never gets through short.
    writewait::setLimitMs(300);
    int tried = 0;
    QElapsedTimer took;
    took.start();
    const Result<int> r = sql::retried([&]() -> Result<int> {
        switch (outcomes.value(tried++)) {
        case 0:
            return tried;
        case 1:
            return Status::conflict(QStringLiteral("号码已被占用"));
        default:
            return Status::failure(QStringLiteral("磁盘已满"));
        }
    });
    writewait::setLimitMs(0);
    if (attempts >= 0)
        QCOMPARE(tried, attempts);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.value(), attempts);
    // Once given up, the failure is a plain one: no caller further up tries the same again.
    QVERIFY(!r.mayRetry());
    if (attempts < 0) {
        // Given up once the wait ran out, not after a count of tries.
        QVERIFY(took.elapsed() >= 300);
        QVERIFY(took.elapsed() < 3000);
        QVERIFY(tried > 5);
        QVERIFY(r.error().contains(QStringLiteral("号码已被占用")));
        QVERIFY(!r.error().contains(QStringLiteral("已重试")));
    }
}

void TestRetry::conflictSurvivesRewording()
{
    const Status conflict = Status::conflict(QStringLiteral("号码已被占用"));
    const Status told = rolledBack(QStringLiteral("保存订单"), conflict);
    QVERIFY(!told.ok());
    QVERIFY(told.mayRetry());
    QVERIFY(told.error().contains(QStringLiteral("号码已被占用")));
    QVERIFY(!rolledBack(QStringLiteral("保存订单"), Status::failure(QStringLiteral("x"))).mayRetry());
    QVERIFY(Status::success().reworded(QStringLiteral("x")).ok());
}

// A real unique key another clerk took a moment earlier: the statement's Status says so, and the
// second try, on the next number, gets through.
void TestRetry::takenNumberIsTriedAgain()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVERIFY(t.exec(QStringLiteral("INSERT INTO ddM (单据编号) VALUES ('D1')")));
    int number = 0;
    const Status s = sql::retried([&]() -> Status {
        Transaction tx(t.db());
        if (!tx.active())
            return tx.failure(QStringLiteral("开始保存"));
        ++number;
        if (Status s = sql::run(t.db(), QStringLiteral("INSERT INTO ddM (单据编号) VALUES (:no)"),
                                {{QStringLiteral(":no"), QStringLiteral("D%1").arg(number)}});
            !s)
            return rolledBack(QStringLiteral("保存订单"), s);
        if (!tx.commit())
            return tx.failure(QStringLiteral("保存订单"));
        return Status::success();
    });
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(number, 2);
    QCOMPARE(t.count(QStringLiteral("ddM")), 2);
}

// A conflict met and passed by within one try does not make a later, real failure of that try
// look like one: the try is not repeated.
void TestRetry::failureAfterAPassedConflictIsNotRetried()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVERIFY(t.exec(QStringLiteral("INSERT INTO ddM (单据编号) VALUES ('D1')")));
    int tried = 0;
    const Status s = sql::retried([&]() -> Status {
        ++tried;
        // Probing whether a number is free, by trying it; a taken one is simply passed by.
        const Status probe = sql::run(t.db(), QStringLiteral("INSERT INTO ddM (单据编号) VALUES ('D1')"));
        if (probe.ok())
            return Status::failure(QStringLiteral("D1 should have been taken"));
        if (!probe.mayRetry())
            return Status::failure(QStringLiteral("a taken number should be a conflict: ") + probe.error());
        return sql::run(t.db(), QStringLiteral("INSERT INTO ddM (单据编号) VALUES (NULL)"));
    });
    QVERIFY(!s.ok());
    QVERIFY(!s.mayRetry());
    QCOMPARE(tried, 1);
}

QTEST_GUILESS_MAIN(TestRetry)
#include "tst_retry.moc"
