#include "gridtestdb.h"
#include "keyedlistmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestKeyedListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scrollingToTheEndKeepsFewRowsInMemory();
    void sortsInTheDatabaseAndFindsAKeyAgain();
    void limitedListSortsOnlyItsRows();
    void changedKeyIsReadAgain();
    void badQueryGivesAMessage();
};

namespace
{

// 2000 lines: 名称 品0001.., 数量 the number, 类别 one of three.
void addRows(GridTestDb &t, int n)
{
    t.exec("DELETE FROM lines");
    t.db.transaction();
    QSqlQuery q(t.db);
    q.prepare("INSERT INTO lines (名称, 数量, 类别) VALUES (:mc, :sl, :lb)");
    for (int i = 1; i <= n; ++i) {
        q.bindValue(":mc", QStringLiteral("品%1").arg(i, 4, 10, QLatin1Char('0')));
        q.bindValue(":sl", i);
        q.bindValue(":lb", QStringList{"甲", "乙", "丙"}[i % 3]);
        q.exec();
    }
    t.db.commit();
}

KeyedSelect lines(const QString &where = {}, const QVariantMap &binds = {}, int limit = 0)
{
    return {"lines", "lines", where, binds, "id", limit};
}

void fetchAll(KeyedListModel &m)
{
    while (m.canFetchMore())
        m.fetchMore();
}

} // namespace

void TestKeyedListModel::scrollingToTheEndKeepsFewRowsInMemory()
{
    GridTestDb t;
    addRows(t, 2000);
    KeyedListModel m(t.db);
    QVERIFY(m.setQuery(lines("数量 > :min", {{":min", 0}})).ok());
    QCOMPARE(m.rowCount(), KeyedListModel::FirstBatch);
    QCOMPARE(m.value(0, "名称").toString(), QStringLiteral("品0001"));

    // Every row looked at once, top to bottom: the values of only a few pages stay.
    fetchAll(m);
    QCOMPARE(m.rowCount(), 2000);
    for (int r = 0; r < m.rowCount(); ++r)
        QCOMPARE(m.value(r, "数量").toInt(), r + 1);
    QVERIFY(m.cachedPages() <= KeyedListModel::CachedPages);
    QCOMPARE(m.value(3, "名称").toString(), QStringLiteral("品0004"));
}

void TestKeyedListModel::sortsInTheDatabaseAndFindsAKeyAgain()
{
    GridTestDb t;
    addRows(t, 2000);
    KeyedListModel m(t.db);
    QVERIFY(m.setQuery(lines()).ok());
    const qint64 key = m.keyAt(5); // 品0006

    m.sort(m.fieldIndex("数量"), Qt::DescendingOrder);
    QCOMPARE(m.value(0, "数量").toInt(), 2000); // the whole list is sorted, not the loaded part
    QVERIFY(m.rowCount() < 2000);
    // Found by reading keys only, as far as needed.
    QCOMPARE(m.rowOfKey(key), 1994);
    QCOMPARE(m.value(1994, "名称").toString(), QStringLiteral("品0006"));

    m.sort(m.fieldIndex("类别"), Qt::AscendingOrder);
    QCOMPARE(m.value(0, "类别").toString(), QStringLiteral("丙"));
    // 品0006 is a 甲: after every 丙 and 乙.
    const int row = m.rowOfKey(key);
    QVERIFY(row >= 1334);
    QCOMPARE(m.value(row, "名称").toString(), QStringLiteral("品0006"));

    // The same order again reads nothing.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.sort(m.fieldIndex("类别"), Qt::AscendingOrder);
    QCOMPARE(resets.size(), 0);
    // A new list drops the sort.
    QVERIFY(m.setQuery(lines()).ok());
    QCOMPARE(m.value(0, "数量").toInt(), 1);
}

void TestKeyedListModel::limitedListSortsOnlyItsRows()
{
    GridTestDb t;
    addRows(t, 2000);
    KeyedListModel m(t.db);
    KeyedSelect newest = lines({}, {}, 200);
    newest.order = "id DESC";
    QVERIFY(m.setQuery(newest).ok());
    fetchAll(m);
    QCOMPARE(m.rowCount(), 200);
    m.sort(m.fieldIndex("数量"), Qt::AscendingOrder);
    fetchAll(m);
    QCOMPARE(m.rowCount(), 200);
    QCOMPARE(m.value(0, "数量").toInt(), 1801);
}

void TestKeyedListModel::changedKeyIsReadAgain()
{
    GridTestDb t;
    addRows(t, 10);
    KeyedListModel m(t.db);
    QVERIFY(m.setQuery(lines()).ok());
    QCOMPARE(m.value(2, "名称").toString(), QStringLiteral("品0003"));
    t.exec("UPDATE lines SET 名称 = '改' WHERE 数量 = 3");
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.keyChanged(m.keyAt(2));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
    QCOMPARE(m.value(2, "名称").toString(), QStringLiteral("改"));
}

void TestKeyedListModel::badQueryGivesAMessage()
{
    GridTestDb t;
    KeyedListModel m(t.db);
    const Status s = m.setQuery(lines("no_such_column = 1"));
    QVERIFY(!s.ok());
    QVERIFY(s.error().startsWith(QStringLiteral("查询失败")));
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.columnCount(), 0);
}

QTEST_GUILESS_MAIN(TestKeyedListModel)
#include "tst_keyedlistmodel.moc"
