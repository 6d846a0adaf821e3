#include "gridtestdb.h"
#include "platform/grid/keyedlistmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestKeyedListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scrollingToTheEndKeepsFewRowsInMemory();
    void sortsInTheDatabaseAndFindsAKeyAgain();
    void placedKeyStandsWhereTheWholeListHasIt_data();
    void placedKeyStandsWhereTheWholeListHasIt();
    void limitedListSortsOnlyItsRows();
    void firstKeysReadElsewhereAreContinuedHere();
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

void TestKeyedListModel::placedKeyStandsWhereTheWholeListHasIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("quantity"); // the note kept: 数量 of its row

    // 类别: three values in long runs of equals, some empty (NULL), which sort first upwards.
    QTest::newRow("equal values, up") << "类别" << false << "" << 1500;
    QTest::newRow("equal values, down") << "类别" << true << "" << 700;
    QTest::newRow("empty value, up") << "类别" << false << "" << 1150;
    QTest::newRow("empty value, down") << "类别" << true << "" << 1120;
    QTest::newRow("unique values, down") << "数量" << true << "" << 300;
    QTest::newRow("under a condition") << "类别" << false << "数量 % 2 = :odd" << 1501;
}

void TestKeyedListModel::placedKeyStandsWhereTheWholeListHasIt()
{
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(QString, where);
    QFETCH(int, quantity);
    GridTestDb t;
    addRows(t, 2000);
    t.exec("UPDATE lines SET 类别 = NULL WHERE 数量 BETWEEN 1000 AND 1200");
    const KeyedSelect select = lines(where, where.isEmpty() ? QVariantMap() : QVariantMap{{":odd", 1}});
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;

    // The same list read key by key from the top: where the note is, and what comes before it.
    KeyedListModel walked(t.db);
    QVERIFY(walked.setQuery(select).ok());
    walked.sort(walked.fieldIndex(field), order);
    fetchAll(walked);
    const qint64 key =
        t.value(QStringLiteral("SELECT id FROM lines WHERE 数量 = %1").arg(quantity)).toLongLong();
    const int row = walked.rowOfKey(key);
    QVERIFY(row > KeyedListModel::FirstBatch);

    KeyedListModel m(t.db);
    QVERIFY(m.setQuery(select).ok());
    m.sort(m.fieldIndex(field), order);
    const KeyedListModel::Statement position = m.positionQuery(key);
    QVERIFY(!position.text.isEmpty());
    QSqlQuery q(t.db);
    QVERIFY(q.prepare(position.text));
    for (auto it = position.binds.cbegin(); it != position.binds.cend(); ++it)
        q.bindValue(it.key(), it.value());
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), row);

    QVERIFY(m.placeKey(key, row));
    QCOMPARE(m.keyAt(row), key);
    QCOMPARE(m.rowOfReadKey(walked.keyAt(row - 1)), -1); // nothing before it was read
    // Scrolling up from it, a jump into the middle, and on to the end: the rows of the whole list.
    for (int r : {row - 1, row - 2, row - 300, KeyedListModel::FirstBatch, row / 2, row + 1})
        if (r >= 0 && r < walked.rowCount())
            QCOMPARE(m.keyAt(r), walked.keyAt(r));
    fetchAll(m);
    QCOMPARE(m.rowCount(), walked.rowCount());
    for (int r = 0; r < walked.rowCount(); ++r)
        QCOMPARE(m.keyAt(r), walked.keyAt(r));
    // A key that is not at that place is refused.
    QVERIFY(!m.placeKey(walked.keyAt(5), 6));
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

void TestKeyedListModel::firstKeysReadElsewhereAreContinuedHere()
{
    GridTestDb t;
    addRows(t, 300);
    const KeyedSelect select = lines("数量 > :min", {{":min", 10}});
    // What a reader on another connection gets for the list.
    QSqlQuery q(t.db);
    QVERIFY(q.prepare(KeyedListModel::firstKeysText(select, SqlDialect::of(t.db))));
    q.bindValue(":min", 10);
    QVERIFY(q.exec() && q.next());

    KeyedListModel m(t.db);
    QVERIFY(m.setQueryWithFirstKeys(select, q.value(0).toString()).ok());
    // All that were asked for but the last, which only told that the list goes on.
    QCOMPARE(m.rowCount(), KeyedListModel::firstKeysAsked(SqlDialect::of(t.db)) - 1);
    QVERIFY(m.canFetchMore());
    fetchAll(m);
    QCOMPARE(m.rowCount(), 290);
    for (int r = 0; r < m.rowCount(); ++r)
        QCOMPARE(m.value(r, "数量").toInt(), r + 11);

    // A list shorter than a screen is whole: nothing more is read.
    const QString id3 = t.value("SELECT id FROM lines WHERE 数量 = 3").toString();
    const QString id1 = t.value("SELECT id FROM lines WHERE 数量 = 1").toString();
    QVERIFY(m.setQueryWithFirstKeys(select, id3 + ',' + id1).ok());
    QCOMPARE(m.rowCount(), 2);
    QVERIFY(!m.canFetchMore());
    QCOMPARE(m.value(0, "数量").toInt(), 3);
    QVERIFY(m.setQueryWithFirstKeys(select, QString()).ok());
    QCOMPARE(m.rowCount(), 0);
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
