/*
 * Checks ChangeWatch and how the store copes when server connections are cut. A second connection
 * named Other writes as another program would. Its writes to the note, working-line, order and
 * stock-in tables must raise changed with the matching group, while a save on the watched
 * connection itself raises nothing. On a server, cutting all connections between two saves must
 * still let the second save succeed; the watch then reports connectionLost and reconnected once
 * each and hears Other again, and BackgroundQuery opens its connection anew. A save cut off in
 * mid-transaction must fail with a message and leave no row behind.
 */
#include "store/backgroundquery.h"
#include "store/changewatch.h"
#include "store/database.h"
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "support/testdb.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{

const QString Other = QStringLiteral("other-clerk");

// Writes a note row in shd and one 纸箱 line in shdsp inside one Transaction; a failing step returns
// its Status before commit is reached, so the caller sees the first error.
Status saveNote(const QSqlDatabase &db, const QString &number)
{
    Transaction tx(db);
    if (!tx.active())
        return tx.failure(QStringLiteral("保存送货单"));
    if (Status s = sql::run(db, QStringLiteral("INSERT INTO shd (送货单号) VALUES (:no)"), {{":no", number}});
        !s)
        return s;
    if (Status s = sql::run(db, QStringLiteral("INSERT INTO shdsp (送货单号, 名称) VALUES (:no, '纸箱')"),
                            {{":no", number}});
        !s)
        return s;
    if (!tx.commit())
        return tx.failure(QStringLiteral("保存送货单"));
    return Status::success();
}

} // namespace

class TestChangeWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void otherProgramsWritesAreSeen_data();
    void otherProgramsWritesAreSeen();
    void ownWritesAreNotReported();
    void serverRestartBetweenTwoSaves();
    void saveCutOffIsReportedNotSaved();
};

void TestChangeWatch::otherProgramsWritesAreSeen_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("group");
    // Each row pairs a write with the group it must raise: shd and shdsp both map to Notes,
    // cust_sp to WorkingLines, ddM to Orders and purM to StockIn.
    QTest::newRow("note status") << "UPDATE shd SET 状态 = '已签回' WHERE 送货单号 = 'N1'"
                                 << ChangeWatch::Notes;
    QTest::newRow("note line") << "DELETE FROM shdsp WHERE 送货单号 = 'N1'" << ChangeWatch::Notes;
    QTest::newRow("working line") << "INSERT INTO cust_sp (客户名称, 名称) VALUES ('甲', '纸箱')"
                                  << ChangeWatch::WorkingLines;
    QTest::newRow("customer order") << "INSERT INTO ddM (单据编号) VALUES ('D1')" << ChangeWatch::Orders;
    QTest::newRow("stock-in") << "INSERT INTO purM (单据编号) VALUES ('R1')" << ChangeWatch::StockIn;
}

void TestChangeWatch::otherProgramsWritesAreSeen()
{
    QFETCH(QString, write);
    QFETCH(QString, group);
    TestDb t;
    QVERIFY(t.ok());
    // N1 and its line are created first, so the UPDATE and DELETE rows really change a row.
    t.exec("INSERT INTO shd (送货单号, 状态) VALUES ('N1', '未打印')");
    t.exec("INSERT INTO shdsp (送货单号, 名称) VALUES ('N1', '纸箱')");
    QVERIFY(t.openAnother(Other));
    // The guard closes Other on every exit from the test, including a failed QVERIFY.
    const auto closeOther = qScopeGuard([] { Database::close(Other); });
    {
        // The watch lives in an inner block, so it is destroyed before the guard closes Other.
        ChangeWatch watch(t.db());
        watch.start(200);
        QSignalSpy changed(&watch, &ChangeWatch::changed);
        QVERIFY(sql::run(QSqlDatabase::database(Other, false), write));
        // Only the expected group has to appear among the emissions, whatever else is emitted
        // before it.
        QTRY_VERIFY_WITH_TIMEOUT(changed.contains(QVariantList{group}), 5000);
    }
}

void TestChangeWatch::ownWritesAreNotReported()
{
    TestDb t;
    QVERIFY(t.ok());
    ChangeWatch watch(t.db());
    watch.start(100);
    QSignalSpy changed(&watch, &ChangeWatch::changed);
    QVERIFY(saveNote(t.db(), "N1"));
    // The wait gives the watch time to report; zero emissions then means its own save was not
    // reported.
    QTest::qWait(600);
    QCOMPARE(changed.size(), 0);
}

void TestChangeWatch::serverRestartBetweenTwoSaves()
{
    if (!TestDb::onServer())
        QSKIP("a file connection is never lost");
    TestDb t;
    QVERIFY(t.ok());
    QVERIFY(t.openAnother(Other));
    const auto closeOther = qScopeGuard([] { Database::close(Other); });
    {
        ChangeWatch watch(t.db());
        QSignalSpy lost(&watch, &ChangeWatch::connectionLost);
        QSignalSpy back(&watch, &ChangeWatch::reconnected);
        QSignalSpy changed(&watch, &ChangeWatch::changed);
        BackgroundQuery sums(t.db());
        QSignalSpy summed(&sums, &BackgroundQuery::finished);
        // A first read makes BackgroundQuery hold a connection from before the cut, so the read
        // after the cut has to make it anew.
        sums.run("SELECT COUNT(*) FROM shd");
        QVERIFY(summed.wait(5000));

        QVERIFY(saveNote(t.db(), "N1"));
        // The cut hits every connection, the watched one and Other's included, between the two
        // saves.
        QVERIFY(t.cutServerConnections());
        const Status second = saveNote(t.db(), "N2");
        QVERIFY2(second, qPrintable(second.error()));
        // 2 notes show the second save went through after the cut, not just that it reported
        // success.
        QCOMPARE(t.value("SELECT COUNT(*) FROM shd").toInt(), 2);

        // The watch says the connection was lost and is back, listens again and hears the other clerk
        // (whose connection was cut as well) once more.
        watch.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(back.size() == 1, 5000);
        QCOMPARE(lost.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() > 0, 5000);
        // Clearing drops whatever was reported while the watch caught up after reconnecting, so
        // the next check sees only Other's UPDATE.
        changed.clear();
        QVERIFY(sql::run(QSqlDatabase::database(Other, false), "UPDATE shd SET 状态 = '已签回'"));
        QTRY_VERIFY_WITH_TIMEOUT(changed.contains(QVariantList{ChangeWatch::Notes}), 5000);

        // The background reads make their connection again too.
        summed.clear();
        sums.run("SELECT COUNT(*) FROM shd");
        QVERIFY(summed.wait(5000));
        // 2 counts N1 from before the cut and N2 from after it.
        QCOMPARE(summed.first().at(1).toList(), QVariantList({2}));
    }
}

void TestChangeWatch::saveCutOffIsReportedNotSaved()
{
    if (!TestDb::onServer())
        QSKIP("a file connection is never lost");
    TestDb t;
    QVERIFY(t.ok());
    QSqlDatabase db = t.db();
    {
        // The transaction starts before the cut, so the cut falls between its first and second
        // statements.
        Transaction tx(db);
        QVERIFY(tx.active());
        QVERIFY(sql::run(db, "INSERT INTO shd (送货单号) VALUES ('N1')"));
        QVERIFY(t.cutServerConnections());
        const Status line = sql::run(db, "INSERT INTO shdsp (送货单号, 名称) VALUES ('N1', '纸箱')");
        QVERIFY(!line);
        QVERIFY2(line.error().contains("没有保存"), qPrintable(line.error()));
        QVERIFY(!tx.commit());
        // commit fails too, and failure gives the same not-saved message, so the caller reports
        // the save as lost.
        QVERIFY2(tx.failure("保存送货单").error().contains("没有保存"), qPrintable(tx.failure("").error()));
    }
    // Pressed again, the save goes through on a connection made anew; the cut-off one left nothing.
    const Status again = saveNote(db, "N1");
    QVERIFY2(again, qPrintable(again.error()));
    // One note and one line: the N1 inserted before the cut left no row beside the one saved
    // again.
    QCOMPARE(t.value("SELECT COUNT(*) FROM shd").toInt(), 1);
    QCOMPARE(t.value("SELECT COUNT(*) FROM shdsp").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestChangeWatch)
#include "tst_changewatch.moc"
