/*
 * Tests writewait, the waiting a write does while another process holds the database file's write
 * lock. A helper thread holds the lock for a given time. One case checks that a plain statement
 * and a transaction both outlast the lock, report their waiting to the observer and raise the
 * counted figures. The other case checks that with a limit set, the write gives up early with a
 * failure marked as retryable.
 */
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "store/writewait.h"
#include "support/otherprogram.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>

// A write that meets another program's write waits for it, and says so while it waits.
class TestWriteWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writeWaitsForAnotherProgram_data();
    void writeWaitsForAnotherProgram();
    void writeGivesUpAfterTheWait();
};

void TestWriteWait::init()
{
    if (TestDb::onServer())
        QSKIP("the server waits for its row locks itself");
}

void TestWriteWait::cleanup()
{
    // The observer and the limit are process-wide, so each case resets both to keep them from
    // reaching the next case.
    writewait::setObserver({});
    writewait::setLimitMs(0);
}

void TestWriteWait::writeWaitsForAnotherProgram_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("single statement") << false;
    QTest::newRow("transaction") << true;
}

void TestWriteWait::writeWaitsForAnotherProgram()
{
    QFETCH(bool, inTransaction);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    std::atomic<int> told{0};
    std::atomic<int> lastWaited{0};
    writewait::setObserver([&](int waitedMs) {
        ++told;
        lastWaited = waitedMs;
    });
    // figures() accumulates over the whole process, so only the rise from this count is checked.
    const quint64 waitsBefore = writewait::figures().waits;
    // Longer than the 3 s a connection used to wait.
    std::thread holder = otherprogram::holdWriteLock(t.path(), 3500);
    QElapsedTimer took;
    took.start();
    const Status s = [&] {
        if (!inTransaction)
            return sql::run(t.db(), QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"));
        Transaction tx(t.db());
        if (!tx.active())
            return tx.failure(QStringLiteral("开始"));
        if (Status w = sql::run(t.db(), QStringLiteral("UPDATE djno SET 送货单号 = 送货单号")); !w)
            return w;
        return tx.commit() ? Status::success() : tx.failure(QStringLiteral("保存"));
    }();
    holder.join();
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(took.elapsed() >= 3000);
    QVERIFY(told > 0);
    // The last report must come at 2500 ms or later in the 3500 ms hold, showing that reports keep
    // arriving while the wait lasts.
    QVERIFY(lastWaited >= 2500);
    QVERIFY(writewait::figures().waits > waitsBefore);
    QVERIFY(writewait::figures().longestMs >= 3000);
}

void TestWriteWait::writeGivesUpAfterTheWait()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    writewait::setLimitMs(500);
    std::thread holder = otherprogram::holdWriteLock(t.path(), 2500);
    QElapsedTimer took;
    took.start();
    const Status s = sql::run(t.db(), QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"));
    const qint64 elapsed = took.elapsed();
    holder.join();
    QVERIFY(!s.ok());
    QVERIFY(s.mayRetry());
    // The write must give up near the 500 ms limit, well before the lock's 2500 ms hold ends.
    QVERIFY2(elapsed >= 500 && elapsed < 2000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(TestWriteWait)
#include "tst_writewait.moc"
