#include "gridtestdb.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"

#include <QTest>

class TestSqlListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fetchesInBatchesAndSortsInTheDatabase();
    void sumsCoverRowsNotYetFetched();
    void badQueryGivesAMessage();
};

namespace
{

void addRows(GridTestDb &t, int n)
{
    t.exec("DELETE FROM lines");
    t.db.transaction();
    QSqlQuery q(t.db);
    q.prepare("INSERT INTO lines (名称, 数量) VALUES (:mc, :sl)");
    for (int i = 1; i <= n; ++i) {
        q.bindValue(":mc", QStringLiteral("品%1").arg(i, 4, 10, QLatin1Char('0')));
        q.bindValue(":sl", i);
        q.exec();
    }
    t.db.commit();
}

} // namespace

void TestSqlListModel::fetchesInBatchesAndSortsInTheDatabase()
{
    GridTestDb t;
    addRows(t, 1000);
    SqlListModel m(t.db);
    QVERIFY(m.setQuery("SELECT * FROM lines WHERE 数量 > :min ORDER BY id", {{"min", 0}}).ok());
    // The server hands a result over whole, so there every row is there at once.
    const bool batches = !TestDb::onServer();
    if (batches) {
        QVERIFY(m.rowCount() < 1000);
        QVERIFY(m.canFetchMore());
    }

    m.sort(m.fieldIndex("数量"), Qt::DescendingOrder);
    QCOMPARE(m.value(0, "数量").toInt(), 1000); // the whole result is sorted, not the loaded part
    if (batches)
        QVERIFY(m.rowCount() < 1000);
    QCOMPARE(m.findRow("数量", 1.0), 999);
    QCOMPARE(m.rowCount(), 1000);

    m.sort(m.fieldIndex("名称"), Qt::AscendingOrder);
    QCOMPARE(m.value(0, "名称").toString(), QStringLiteral("品0001"));
}

void TestSqlListModel::sumsCoverRowsNotYetFetched()
{
    GridTestDb t;
    addRows(t, 1000);
    SqlListModel m(t.db);
    QVERIFY(m.setQuery("SELECT * FROM lines WHERE 数量 <= :max", {{"max", 600}}).ok());
    const auto sums = sumByQuery(t.db, m.selectText(), m.bindings(), {"数量", "金额"});
    QVERIFY(sums.ok());
    QCOMPARE(sums.value().value("数量").toDouble(), 600.0 * 601 / 2);
    QCOMPARE(sums.value().value("金额").toDouble(), 0.0);
}

void TestSqlListModel::badQueryGivesAMessage()
{
    GridTestDb t;
    SqlListModel m(t.db);
    const Status s = m.setQuery("SELECT * FROM no_such_table");
    QVERIFY(!s.ok());
    QVERIFY(s.error().startsWith(QStringLiteral("查询失败")));
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!sumByQuery(t.db, "SELECT * FROM no_such_table", {}, {"数量"}).ok());
}

QTEST_GUILESS_MAIN(TestSqlListModel)
#include "tst_sqllistmodel.moc"
