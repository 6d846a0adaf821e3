/*
 * Exercises BackgroundQuery on a TestDb connection. A request started with run, runRows or runJob
 * hands back a ticket at once and is answered later: finished carries that ticket as argument 0
 * and the result list as argument 1, and failed carries an error text as argument 1. The tests
 * show several rules. A newer request stops the one still running, so only the newer ticket is
 * answered. cancel clears busy and suppresses the answer. A job can publish a partial value before
 * its answer and can poll Wanted to stop early. Endless is a recursive count long enough to still
 * be running whenever a test interrupts it.
 */
#include "store/backgroundquery.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace
{

// Counts to a few hundred million: far longer than any test waits.
const QString Endless = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < 500000000) SELECT COUNT(*) FROM n");

} // namespace

class TestBackgroundQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersTheFirstRowOffTheWindowThread();
    void nextRequestInterruptsTheRunningOne();
    void cancelledRequestIsNeverAnswered();
    void failureIsReported();
    void writeOfTheWindowStopsTheReadNotItself();
    void jobHandsOverAPartThenItsAnswerAndStopsWhenUnwanted();
};

void TestBackgroundQuery::answersTheFirstRowOffTheWindowThread()
{
    TestDb t;
    t.exec("INSERT INTO shd (送货单号, 总金额) VALUES ('N1', 10), ('N2', 32.5)");
    BackgroundQuery q(t.db());
    QSignalSpy done(&q, &BackgroundQuery::finished);
    // run returns its ticket before the statement has run, so comparing it with argument 0 of
    // finished shows which request was answered.
    const quint64 ticket =
        q.run("SELECT COUNT(*), SUM(总金额) FROM shd WHERE 送货单号 LIKE :n", {{":n", "N%"}});
    // busy is true straight after run because the work is only queued; it goes false once finished
    // has been emitted, as checked below.
    QVERIFY(q.busy());
    QVERIFY(done.wait(5000));
    QCOMPARE(done.first().at(0).toULongLong(), ticket);
    // Both rows match 'N%', so COUNT gives 2 and SUM gives 10 + 32.5 = 42.5; run answers with the
    // first row only, as one flat list.
    QCOMPARE(done.first().at(1).toList(), QVariantList({2, 42.5}));
    QVERIFY(!q.busy());

    // runRows answers with every row, each as its own inner list; ORDER BY fixes the order the
    // comparison expects.
    q.runRows("SELECT 送货单号, 总金额 FROM shd ORDER BY 送货单号");
    QVERIFY(done.wait(5000));
    QCOMPARE(done.last().at(1).toList(),
             QVariantList({QVariantList({"N1", 10.0}), QVariantList({"N2", 32.5})}));
}

void TestBackgroundQuery::nextRequestInterruptsTheRunningOne()
{
    TestDb t;
    BackgroundQuery q(t.db());
    QSignalSpy done(&q, &BackgroundQuery::finished);
    QSignalSpy failed(&q, &BackgroundQuery::failed);
    // This first ticket is dropped on purpose, because the test expects it not to be answered.
    q.run(Endless);
    QTest::qWait(100); // well inside the long count
    QElapsedTimer timer;
    timer.start();
    // Issued while Endless is still counting; the timer shows the answer does not wait for the
    // count to reach 500000000.
    const quint64 second = q.run("SELECT 7");
    // One worker runs one statement at a time: the answer comes only because the count stopped.
    QVERIFY(done.wait(5000));
    QVERIFY(timer.elapsed() < 5000);
    // One finished and no failed: the interrupted request is neither answered nor reported as a
    // failure.
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).toULongLong(), second);
    QCOMPARE(done.first().at(1).toList(), QVariantList({7}));
    QCOMPARE(failed.size(), 0);
}

void TestBackgroundQuery::cancelledRequestIsNeverAnswered()
{
    TestDb t;
    BackgroundQuery q(t.db());
    QSignalSpy done(&q, &BackgroundQuery::finished);
    QSignalSpy failed(&q, &BackgroundQuery::failed);
    q.run(Endless);
    QTest::qWait(50);
    // cancel is called without a newer request; busy must drop at once, not when the worker
    // notices.
    q.cancel();
    QVERIFY(!q.busy());
    // The wait gives a late answer from the cancelled count time to arrive, so a total of zero
    // means none was sent.
    QTest::qWait(300);
    QCOMPARE(done.size() + failed.size(), 0);
    // The worker is free again at once.
    q.run("SELECT 1");
    QVERIFY(done.wait(5000));
}

void TestBackgroundQuery::failureIsReported()
{
    TestDb t;
    BackgroundQuery q(t.db());
    QSignalSpy failed(&q, &BackgroundQuery::failed);
    q.run("SELECT no_such_column FROM shd");
    QVERIFY(failed.wait(5000));
    // Only the presence of the error text in argument 1 is checked, not its wording.
    QVERIFY(!failed.first().at(1).toString().isEmpty());
}

void TestBackgroundQuery::writeOfTheWindowStopsTheReadNotItself()
{
    TestDb t;
    t.exec("INSERT INTO shd (送货单号, 总金额) VALUES ('N1', 10)");
    BackgroundQuery q(t.db());
    QSignalSpy done(&q, &BackgroundQuery::finished);
    // Longer than the 3 s a write waits for a lock.
    q.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000000) "
          "SELECT COUNT(*) + (SELECT COUNT(*) FROM shd) FROM n");
    // The count also reads shd, so the read is using that table when the UPDATE below arrives.
    QTest::qWait(100);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(t.exec("UPDATE shd SET 选择 = 1 WHERE 送货单号 = 'N1'"));
    // The update must finish well under the 3 s lock wait, so the read gives way instead of the
    // write.
    QVERIFY(timer.elapsed() < 2000);
    // The read ran again after the write and answers.
    QVERIFY(done.wait(30000));
    // 12000000 counted numbers plus the one shd row give 12000001, so the rerun read saw the
    // table.
    QCOMPARE(done.first().at(1).toList().value(0).toLongLong(), 12000001LL);
}

QTEST_GUILESS_MAIN(TestBackgroundQuery)
// A job of several statements: a part reaches the window before the answer; a newer request
// leaves the running job unwanted between its statements, and only the newer one is answered.
void TestBackgroundQuery::jobHandsOverAPartThenItsAnswerAndStopsWhenUnwanted()
{
    TestDb t;
    t.exec("INSERT INTO shd (送货单号, 总金额) VALUES ('N1', 10), ('N2', 32.5)");
    BackgroundQuery q(t.db());
    QSignalSpy parts(&q, &BackgroundQuery::partial);
    QSignalSpy done(&q, &BackgroundQuery::finished);
    // scalar gives the first column of the first row, or an invalid QVariant when the statement
    // fails or returns no row.
    const auto scalar = [](const QSqlDatabase &db, const QString &text) {
        QSqlQuery r(db);
        return r.exec(text) && r.next() ? r.value(0) : QVariant();
    };
    // This job ignores Wanted: it publishes the row count, which arrives as partial, then returns
    // the sum as its answer.
    q.runJob([&scalar](const QSqlDatabase &db, const BackgroundQuery::Publish &publish,
                       const BackgroundQuery::Wanted &) {
        publish(scalar(db, QStringLiteral("SELECT COUNT(*) FROM shd")));
        return BackgroundQuery::JobOutcome{scalar(db, QStringLiteral("SELECT SUM(总金额) FROM shd")), false};
    });
    QVERIFY(done.wait(5000));
    QCOMPARE(parts.size(), 1);
    // partial carries the published value as argument 1: the 2 rows counted.
    QCOMPARE(parts.first().at(1).toInt(), 2);
    QCOMPARE(done.first().at(1).toList(), QVariantList({42.5}));

    std::atomic<bool> started{false};
    std::atomic<int> rounds{0};
    // This job loops while wanted() stays true, for at most 1000 rounds of 5 ms, so it ends early
    // only when a newer request makes it unwanted.
    q.runJob(
        [&](const QSqlDatabase &, const BackgroundQuery::Publish &, const BackgroundQuery::Wanted &wanted) {
            started = true;
            while (wanted() && rounds < 1000) {
                ++rounds;
                QThread::msleep(5);
            }
            return BackgroundQuery::JobOutcome{QVariant(QStringLiteral("不该答复")), false};
        });
    // Waiting for started makes the newer run arrive while the job is inside its loop, not before
    // the job has begun.
    QTRY_VERIFY(started);
    const quint64 newer = q.run("SELECT 7");
    QVERIFY(done.wait(5000));
    QCOMPARE(done.last().at(0).toULongLong(), newer);
    // rounds below 1000 shows the loop ended because wanted() turned false, not because it hit its
    // cap.
    QVERIFY(rounds < 1000);
    // Two answers in all: the first job's and SELECT 7's; the looping job's return value is not
    // emitted.
    QCOMPARE(done.size(), 2);
}

#include "tst_backgroundquery.moc"
