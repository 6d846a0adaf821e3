#include "gridtestdb.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"
#include "store/database.h"
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "store/writewait.h"
#include "support/otherprogram.h"

#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

class TestSqlListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fetchesInBatchesAndSortsInTheDatabase();
    void sumsCoverRowsNotYetFetched();
    void badQueryGivesAMessage();
    void aReadListHoldsNoLock_data();
    void aReadListHoldsNoLock();
    void aBatchThatCannotBeReadEndsTheList();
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

    // A query ordered on a unique key is read a batch at a time as it stands: every row once.
    SqlListModel total(t.db);
    total.setTotalOrder(true);
    QVERIFY(total.setQuery("SELECT * FROM lines ORDER BY 数量 DESC, id").ok());
    QCOMPARE(total.findRow("数量", 1.0), 999);
    for (int r = 0; r < 1000; ++r)
        QCOMPARE(total.value(r, "数量").toInt(), 1000 - r);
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

namespace
{

// `rows` rows (n = 1..rows, grp = n % 3) in a table of the seeded database, so that a second
// program can work on the same file.
bool addNumbered(TestDb &t, int rows)
{
    if (!t.exec("CREATE TABLE numbered (n INTEGER, grp INTEGER)"))
        return false;
    return t.exec("INSERT INTO numbered (n, grp) SELECT g, g % 3 FROM "
                  "(WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g < :rows) "
                  "SELECT g FROM c) gen",
                  {{":rows", rows}});
}

// A save of a second program on the file, in a transaction of its own: empty when it was kept.
QString secondProgramSaves(TestDb &t)
{
    const QString name = QStringLiteral("second-program");
    QString error;
    if (Status s = t.openAnother(name); !s)
        return s.error();
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        Transaction tx(db);
        if (!tx.active())
            error = tx.failure(QStringLiteral("开始")).error();
        else if (Status w = sql::run(db, QStringLiteral("UPDATE djno SET 送货单号 = 送货单号")); !w)
            error = w.error();
        else if (!tx.commit())
            error = tx.failure(QStringLiteral("保存")).error();
    }
    Database::close(name);
    return error;
}

} // namespace

void TestSqlListModel::aReadListHoldsNoLock_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("in the query's order") << false;
    QTest::newRow("sorted by a column with equal values") << true;
}

// A list window left open on a long list must not keep other programs (or its own) from saving,
// and reading it batch by batch must still give every row once, in order.
void TestSqlListModel::aReadListHoldsNoLock()
{
    QFETCH(bool, sorted);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const int total = 3 * SqlListModel::BatchRows + 100;
    QVERIFY(addNumbered(t, total));
    writewait::setLimitMs(400);
    auto restoreLimit = qScopeGuard([] { writewait::setLimitMs(0); });

    SqlListModel m(t.db());
    QVERIFY(m.setQuery("SELECT n, grp FROM numbered WHERE n > :min ORDER BY n", {{"min", 0}}).ok());
    if (sorted)
        m.sort(m.fieldIndex("grp"), Qt::DescendingOrder);
    QVERIFY(m.rowCount() > 0 && m.rowCount() < total);
    QVERIFY(m.canFetchMore());

    QCOMPARE(secondProgramSaves(t), QString());
    QCOMPARE(otherprogram::write(t.path()), QString());
    QVERIFY2(sql::run(t.db(), "UPDATE djno SET 送货单号 = 送货单号").ok(), "the list's own connection");

    while (m.canFetchMore()) {
        const int before = m.rowCount();
        m.fetchMore();
        QVERIFY(m.rowCount() > before);
        QCOMPARE(otherprogram::write(t.path()), QString());
    }
    QCOMPARE(m.rowCount(), total);
    QSet<int> seen;
    for (int r = 0; r < total; ++r) {
        const int n = m.value(r, "n").toInt();
        QVERIFY2(!seen.contains(n), qPrintable(QString::number(n)));
        seen.insert(n);
        if (r == 0)
            continue;
        const int previous = m.value(r - 1, "n").toInt();
        if (sorted)
            QVERIFY(m.value(r, "grp").toInt() <= m.value(r - 1, "grp").toInt());
        else
            QCOMPARE(n, previous + 1);
    }
}

void TestSqlListModel::aBatchThatCannotBeReadEndsTheList()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVERIFY(addNumbered(t, 2 * SqlListModel::BatchRows));
    SqlListModel m(t.db());
    QVERIFY(m.setQuery("SELECT n FROM numbered ORDER BY n").ok());
    QVERIFY(t.exec("DROP TABLE numbered"));
    QSignalSpy failed(&m, &SqlListModel::readFailed);
    m.fetchMore();
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().startsWith(QStringLiteral("查询失败")));
    // What was read stays, and nothing asks for the lost rows again and again.
    QCOMPARE(m.rowCount(), SqlListModel::BatchRows);
    QVERIFY(!m.canFetchMore());
    QCOMPARE(m.findRow("n", 2 * SqlListModel::BatchRows), -1);
}

QTEST_GUILESS_MAIN(TestSqlListModel)
#include "tst_sqllistmodel.moc"
