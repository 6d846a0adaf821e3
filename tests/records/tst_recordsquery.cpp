/*
 * Checks that RecordsQuery turns a RecordsFilter, a product search, a customer pick or the
 * start-up view into SQL whose rows and footer sums come out as expected. Each test builds a fresh
 * TestDb, fills it through the build helpers, asks RecordsQuery for a list, and runs the list's
 * BoundSql through numbers to read back the 送货单号 column in list order. RecordsQuery::sums is then
 * given that same list, so its row count and totals are checked against exactly what was listed.
 * Most expected lists run from the highest note number down.
 */
#include "records/recordsquery.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QLocale>
#include <QSqlQuery>
#include <QtTest>

class TestRecordsQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filterBar_data();
    void filterBar();
    void badDateRefused_data();
    void badDateRefused();
    void productSearchListsNotePerLine();
    void footerCoversWholeList();
    void customerLists();
    void searchFollowsChanges();

private:
    static QStringList numbers(const QSqlDatabase &db, const BoundSql &sql);
    static void fourNotes(const QSqlDatabase &db);
};

// Opens the bound statement on a fresh query and collects 送货单号 row by row. A failed open only logs
// a warning and yields an empty list, so the failure shows up as a mismatch in the caller's
// QCOMPARE.
QStringList TestRecordsQuery::numbers(const QSqlDatabase &db, const BoundSql &sql)
{
    QSqlQuery q(db);
    const Status s = RecordsQuery::open(q, sql);
    if (!s)
        qWarning() << s.error();
    QStringList out;
    while (q.next())
        out << q.value(QStringLiteral("送货单号")).toString();
    return out;
}

// Four notes whose fields are chosen so that each filter row in filterBar_data hits a known
// subset. Dates are stored twice: 日期 as Chinese text and 日期2 in ISO form.
void TestRecordsQuery::fourNotes(const QSqlDatabase &db)
{
    build::note(db, "N001",
                {{"日期", "2024年03月01日"},
                 {"日期2", "2024-03-01"},
                 {"开票方式", "普通发票"},
                 {"送货车牌", "粤B1"},
                 {"录入人员", "张三"},
                 {"业务员", "李四"},
                 {"收款方式", "月结"}});
    build::note(
        db, "N002",
        {{"客户名称", "客户乙"}, {"状态", "已打印"}, {"送货地址", "深圳宝安"}, {"开票方式", "不开票"}});
    build::note(db, "N003",
                {{"客户名称", "客户丙"},
                 {"状态", "已签回"},
                 {"签回人员", "王五"},
                 {"日期", "2024年02月20日"},
                 {"日期2", "2024-02-20"},
                 {"备注", "客户要求未打印价格"}});
    // N004's name contains 客户甲 as a prefix, and its 收款方式 holds 未打印 so the smart search can show
    // which columns it reads.
    build::note(db, "N004",
                {{"客户名称", "客户甲分厂"},
                 {"状态", "已收款"},
                 {"收款方式", "未打印结算"},
                 {"日期", "2024年03月10日"},
                 {"日期2", "2024-03-10"},
                 {"录入人员", "李四"}});
}

void TestRecordsQuery::filterBar_data()
{
    QTest::addColumn<RecordsFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // The unfiltered order, highest number first, reused by rows whose filter should not narrow
    // anything.
    const QStringList all{"N004", "N003", "N002", "N001"};
    // Builds a RecordsFilter from a default one with a single lambda applied, so each row sets
    // only the fields it tests.
    auto f = [](auto setter) {
        RecordsFilter r;
        setter(r);
        return r;
    };
    QTest::newRow("empty bar lists all by number desc") << RecordsFilter{} << all;
    QTest::newRow("smart hit in one column (送货地址)")
        << f([](auto &r) { r.smart = "宝安"; }) << QStringList{"N002"};
    // 状态 of N001, 备注 of N003; 收款方式 of N004 is not among the tab's columns.
    QTest::newRow("smart 未打印") << f([](auto &r) { r.smart = "未打印"; }) << QStringList{"N003", "N001"};
    QTest::newRow("smart month text")
        << f([](auto &r) { r.smart = "2024年03月"; }) << QStringList{"N004", "N002", "N001"};
    // Matching ignores ASCII case: n002 finds N002.
    QTest::newRow("smart ASCII case") << f([](auto &r) { r.smart = "n002"; }) << QStringList{"N002"};
    QTest::newRow("smart long phrase")
        << f([](auto &r) { r.smart = "客户要求未打印"; }) << QStringList{"N003"};
    // The % in the typed text is expected to act as a wildcard, so 粤%1 matches N001's 粤B1.
    QTest::newRow("smart wildcard") << f([](auto &r) { r.smart = "粤%1"; }) << QStringList{"N001"};
    QTest::newRow("smart no hit") << f([](auto &r) { r.smart = "不存在的文字"; }) << QStringList{};
    // A date range with one end blank does not filter at all, so the list is unchanged.
    QTest::newRow("only 日期从 filled") << f([](auto &r) { r.dateFrom = "2024-03-02"; }) << all;
    QTest::newRow("only 日期到 filled") << f([](auto &r) { r.dateTo = "2024-03-02"; }) << all;
    // Both ends parse whatever form they are typed in and are inclusive: N004 on 03-10 is kept at
    // the upper bound, while N001 on 03-01 falls before 03-02.
    QTest::newRow("range, mixed forms") << f([](auto &r) {
        r.dateFrom = "2024/3/2";
        r.dateTo = "2024年03月10日";
    }) << QStringList{"N004", "N002"};
    // The dates are written in the system locale's short form, as a date picker shows them. 02-01
    // to 03-01 keeps N003 (02-20) and N001, which sits on the inclusive upper bound.
    QTest::newRow("range, picker form") << f([](auto &r) {
        r.dateFrom = QLocale::system().toString(QDate(2024, 2, 1), QLocale::ShortFormat);
        r.dateTo = QLocale::system().toString(QDate(2024, 3, 1), QLocale::ShortFormat);
    }) << QStringList{"N003", "N001"};
    // The customer filter matches a part of the name, so 客户甲分厂 counts as well.
    QTest::newRow("客户名称") << f([](auto &r) { r.customer = "客户甲"; }) << QStringList{"N004", "N001"};
    QTest::newRow("车牌") << f([](auto &r) { r.plate = "粤B"; }) << QStringList{"N001"};
    // 已 appears in the 状态 of N002, N003 and N004, so a partial match returns all three.
    QTest::newRow("状态") << f([](auto &r) { r.status = "已"; }) << QStringList{"N004", "N003", "N002"};
    QTest::newRow("签回人") << f([](auto &r) { r.signer = "王五"; }) << QStringList{"N003"};
    // 开单人 looks at 录入人员: N001's 业务员 李四 does not count.
    QTest::newRow("开单人 is 录入人员") << f([](auto &r) { r.issuer = "李四"; }) << QStringList{"N004"};
    QTest::newRow("业务员") << f([](auto &r) { r.salesman = "李四"; }) << QStringList{"N001"};
    QTest::newRow("收款方式") << f([](auto &r) { r.payment = "月结"; }) << QStringList{"N001"};
    QTest::newRow("filters combine with AND") << f([](auto &r) {
        r.customer = "客户甲";
        r.status = "已收款";
        r.smart = "2024";
    }) << QStringList{"N004"};
}

// Runs each filter row against both query setups and checks that the rows and the footer row count
// agree with the expected numbers.
void TestRecordsQuery::filterBar()
{
    QFETCH(RecordsFilter, filter);
    QFETCH(QStringList, expected);
    TestDb t;
    QVERIFY(t.ok());
    fourNotes(t.db());

    // With and without the trigram index the same notes come back.
    for (const RecordsQuery &query :
         {RecordsQuery::forDatabase(t.db()), RecordsQuery(SqlDialect::of(t.db()), false)}) {
        auto list = query.filtered(filter);
        QVERIFY2(list.ok(), qPrintable(list.error()));
        QCOMPARE(numbers(t.db(), list.value().rows), expected);
        auto sums = RecordsQuery::sums(t.db(), list.value());
        QVERIFY(sums.ok());
        // The footer counts exactly the rows the list returned.
        QCOMPARE(sums.value().rows, expected.size());
    }
}

void TestRecordsQuery::badDateRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("text") << "abc"
                          << "2024-03-05"
                          << "“日期从”中的“abc”不是有效的日期";
    // An impossible calendar day is refused even though it has a valid shape; only the box and the
    // text are required in the message.
    QTest::newRow("no such day") << "2024-03-01"
                                 << "2024-02-30"
                                 << "“日期到”中的“2024-02-30”";
    QTest::newRow("month 13") << "2024-13-01"
                              << "2024-12-01"
                              << "日期从";
    // A half-typed date with the other box empty is accepted, in line with the rule that a single
    // bound does not filter.
    QTest::newRow("half typed while other box empty") << "2024-0"
                                                      << ""
                                                      << "";
}

// Checks that an unparsable bound fails the filtered call and that the error names the box and the
// offending text.
void TestRecordsQuery::badDateRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TestDb t;
    RecordsFilter filter;
    filter.dateFrom = from;
    filter.dateTo = to;
    auto list = RecordsQuery::forDatabase(t.db()).filtered(filter);
    // An empty expected message means the call must succeed.
    QCOMPARE(list.ok(), message.isEmpty());
    if (!message.isEmpty())
        QVERIFY2(list.error().contains(message), qPrintable(list.error()));
}

// A product search lists one row per matching note line rather than one per note.
void TestRecordsQuery::productSearchListsNotePerLine()
{
    TestDb t;
    build::note(t.db(), "N001", {{"总金额", 10.0}});
    build::note(t.db(), "N002", {{"总金额", 20.0}});
    for (int id = 1; id <= 3; ++id)
        build::noteLine(t.db(), "N001", id, {{"商品编号", QString("P01-%1").arg(id)}});
    // N001's fourth line does not mention P01, so N001 appears three times rather than four.
    build::noteLine(t.db(), "N001", 4, {{"商品编号", "X9"}});
    // N002 matches through 规格型号, not 商品编号, so the search reads more than the product code.
    build::noteLine(t.db(), "N002", 1, {{"商品编号", "X9"}, {"规格型号", "P01纸质"}});

    const RecordsQuery query = RecordsQuery::forDatabase(t.db());
    const RecordsList list = query.productSearch("P01");
    QCOMPARE(numbers(t.db(), list.rows), (QStringList{"N002", "N001", "N001", "N001"}));
    auto sums = RecordsQuery::sums(t.db(), list);
    QVERIFY(sums.ok());
    QCOMPARE(sums.value().rows, 4);
    // The footer adds the note's 总金额 once per listed line: 3 × 10 for N001 plus 20 for N002 gives
    // 50.
    QCOMPARE(sums.value().total, 50.0);

    // An empty search lists each note once, with no repeats per line.
    QCOMPARE(numbers(t.db(), query.productSearch("").rows), (QStringList{"N002", "N001"}));
}

void TestRecordsQuery::footerCoversWholeList()
{
    TestDb t;
    QSqlDatabase db = t.db();
    // The 250 inserts are wrapped in one transaction so they are written in a single commit.
    db.transaction();
    for (int i = 1; i <= 250; ++i) {
        // Dates cycle through 40 days from 2024-01-01; i % 40 peaks at 39, which gives 2024-02-09
        // for notes 39, 79, 119, 159, 199 and 239.
        const QDate d = QDate(2024, 1, 1).addDays(i % 40);
        build::note(db, QString("N%1").arg(i, 4, 10, QChar('0')),
                    {{"日期", d.toString("yyyy年MM月dd日")},
                     {"日期2", d.toString(Qt::ISODate)},
                     {"总金额", 2.0},
                     {"已收金额", 0.5},
                     {"欠款金额", 1.5}});
    }
    db.commit();
    const RecordsQuery query = RecordsQuery::forDatabase(db);

    // The start-up list: the newest 200 by date text, then number; the footer sums just those.
    const RecordsList start = query.startup();
    const QStringList shown = numbers(db, start.rows);
    // The start-up list is cut at StartupLimit, which the next checks show to be 200.
    QCOMPARE(shown.size(), RecordsQuery::StartupLimit);
    QCOMPARE(shown.first(), QString("N0239")); // 2024-02-09 is the latest date; N0239 the highest there
    auto startSums = RecordsQuery::sums(db, start);
    QCOMPARE(startSums.value().rows, 200);
    // Sums follow the cut list: 200 × 2.0 = 400.
    QCOMPARE(startSums.value().total, 400.0);

    // Any filter run has no limit, and its footer covers every matching row.
    auto all = query.filtered({});
    QVERIFY(all.ok());
    auto sums = RecordsQuery::sums(db, all.value());
    // 250 rows give totals of 250 × 2.0 = 500, 250 × 0.5 = 125 and 250 × 1.5 = 375.
    QCOMPARE(sums.value().rows, 250);
    QCOMPARE(sums.value().total, 500.0);
    QCOMPARE(sums.value().received, 125.0);
    QCOMPARE(sums.value().owed, 375.0);
}

// customerNotes picks an exact customer name: unlike the 客户名称 filter row, N004's 客户甲分厂 is left
// out.
void TestRecordsQuery::customerLists()
{
    TestDb t;
    fourNotes(t.db());
    const RecordsQuery query = RecordsQuery::forDatabase(t.db());
    // A tree click and a quick-search hit list that customer only.
    QCOMPARE(numbers(t.db(), query.customerNotes("客户甲").rows), QStringList{"N001"});
}

void TestRecordsQuery::searchFollowsChanges()
{
    // The smart search's index is kept by the database itself: edits, deletes and copies through
    // plain SQL show at once.
    TestDb t;
    fourNotes(t.db());
    const RecordsQuery query = RecordsQuery::forDatabase(t.db());
    RecordsFilter filter;
    filter.smart = "加急送货";
    // The edits are made with plain SQL, so nothing in the application code gets to update the
    // search data.
    QVERIFY(t.exec("UPDATE shd SET 备注 = '请加急送货' WHERE 送货单号 = 'N002'"));
    // Copies N002's new remark into a new note N005, so the insert path is tested as well as the
    // update.
    QVERIFY(t.exec("INSERT INTO shd (送货单号, 备注) SELECT 'N005', 备注 FROM shd WHERE 送货单号 = 'N002'"));
    // The phrase sits inside the remark 请加急送货, and both the edited and the copied note are found.
    QCOMPARE(numbers(t.db(), query.filtered(filter).value().rows), (QStringList{"N005", "N002"}));
    QVERIFY(t.exec("UPDATE shd SET 备注 = NULL WHERE 送货单号 = 'N002'"));
    QVERIFY(t.exec("DELETE FROM shd WHERE 送货单号 = 'N005'"));
    // Clearing the remark and deleting the copy leave no hits.
    QCOMPARE(numbers(t.db(), query.filtered(filter).value().rows), QStringList{});
    filter.smart = "N004";
    // The note number is found by the smart search as well.
    QCOMPARE(numbers(t.db(), query.filtered(filter).value().rows), QStringList{"N004"});
}

QTEST_GUILESS_MAIN(TestRecordsQuery)
#include "tst_recordsquery.moc"
