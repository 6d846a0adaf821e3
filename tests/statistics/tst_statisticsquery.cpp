/*
 * Tests the statistics and accounts query builders against a TestDb, either by running the
 * returned SqlText and rendering each row as "|"-joined texts, or by reading totals page by page
 * the way the window does. init() seeds five notes of two customers over three months, one of them
 * voided and one without lines, and most expected rows are sums traced from those notes.
 * keptAgainstLines compares every total read from kept sums with the same total summed from the
 * lines, and is run again after each kind of write to show the kept sums follow inserts, updates
 * and deletes. Further tests cover sorting in TotalsModel and the account queries.
 */
#include "platform/grid/sqllistmodel.h"
#include "statistics/accountsquery.h"
#include "statistics/statisticsquery.h"
#include "statistics/totalsmodel.h"
#include "statistics/totaltable.h"
#include "store/schemascript.h"
#include "support/builders.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using statistics::Kind;

// Rows of a query as "|"-joined texts of the named fields, in result order; an empty value is an
// empty text on both databases (the server's driver would give an empty number as 0).
static QStringList rows(const QSqlDatabase &db, const SqlText &q, const QStringList &fields)
{
    QSqlQuery query(db);
    query.prepare(q.sql);
    // Values are bound by name from the map, so the SQL text must use the same placeholders.
    for (auto it = q.bindings.cbegin(); it != q.bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    // A failed query yields the single row ERROR rather than an empty list, so a comparison
    // against an expected empty result still fails.
    if (!query.exec()) {
        qWarning() << query.lastError().text() << q.sql;
        return {QStringLiteral("ERROR")};
    }
    QStringList out;
    while (query.next()) {
        QStringList cells;
        // Fields are read by name, so each query must give its columns these names.
        for (const QString &f : fields)
            cells << (query.isNull(f) ? QString() : query.value(f).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Renders the first four columns of each row, the same name, month, quantity and amount the
// expected lists hold; a null value becomes an empty text.
static QStringList tableRows(const statistics::TotalTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << table.value(r, c).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A total as the window reads it: a page of one kept row first, so that every later page runs, and
// the first screen after one row.
static QStringList pagedTotals(const QSqlDatabase &db, Kind kind, const statistics::Filter &f,
                               QStringList *firstScreen = nullptr)
{
    // Stores the rows as they stood when the first screen was ready; totals() later checks that
    // they are a beginning of the full result.
    const auto early = [firstScreen](const statistics::SharedTotals &t) {
        if (firstScreen)
            *firstScreen = tableRows(*t);
        return true;
    };
    // With pages of one row, even the two-row results here span several pages.
    const auto read = statistics::readTotals(db, kind, f, early, {1, 1, {}});
    if (!read) {
        qWarning() << read.error();
        return {QStringLiteral("ERROR")};
    }
    return tableRows(*read.value());
}

class TestStatisticsQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void totals_data();
    void totals();
    void statement_data();
    void statement();
    void keptTotalsFollowEveryWrite_data();
    void keptTotalsFollowEveryWrite();
    void rebuildGivesWhatTriggersKept();
    void titleSortPutsEmptyNamesFirstGoingUp();
    void footerAndChartFromRowsRead();
    void lookupsListWhatCounts();
    void badDateNamesBox();
    void customerAccounts();
    void ageingBuckets();
    void profit_data();
    void profit();
    void stockAlarm();
    void saveProductWritesLimits();
    void purchaseReconciliation_data();
    void purchaseReconciliation();

private:
    // Rebuilt in init() before every test function and every data row, so the writes of one row
    // are gone for the next.
    std::unique_ptr<TestDb> m_db;
};

// Notes of two customers over March 2023, March 2024 and April 2024, one voided, one without lines.
void TestStatisticsQuery::init()
{
    m_db = std::make_unique<TestDb>();
    QVERIFY(m_db->ok());
    const QSqlDatabase db = m_db->db();
    const auto note = [&](const char *no, const char *date, const char *customer, const char *plate,
                          const char *sales, const char *status) {
        build::note(db, QString::fromUtf8(no),
                    {{QStringLiteral("日期2"), QString::fromUtf8(date)},
                     {QStringLiteral("客户名称"), QString::fromUtf8(customer)},
                     {QStringLiteral("送货车牌"), QString::fromUtf8(plate)},
                     {QStringLiteral("业务员"), QString::fromUtf8(sales)},
                     {QStringLiteral("状态"), QString::fromUtf8(status)}});
    };
    const auto line = [&](const char *no, int id, const char *name, double qty, double amount) {
        build::noteLine(db, QString::fromUtf8(no), id,
                        {{QStringLiteral("名称"), QString::fromUtf8(name)},
                         {QStringLiteral("数量"), qty},
                         {QStringLiteral("金额"), amount}});
    };
    // 客户甲's all-time sums leave out the voided N4: quantity 10 + 5 + 2 = 17 and amount 100 + 50 +
    // 8 = 158, the 17|158 the totals rows expect.
    note("N1", "2023-03-10", "客户甲", "粤A1", "张三", "已打印");
    line("N1", 1, "纸箱", 10, 100);
    note("N2", "2024-03-05", "客户甲", "粤A1", "李四", "未打印");
    line("N2", 1, "纸箱", 5, 50);
    line("N2", 2, "纸板", 2, 8);
    note("N3", "2024-04-01", "客户乙", "粤B2", "张三", "已签回");
    line("N3", 1, "纸箱", 1, 10);
    note("N4", "2024-03-20", "客户甲", "粤A1", "张三", "已作废");
    // N4's large numbers would stand out in any total that failed to drop voided notes.
    line("N4", 1, "纸箱", 1000, 9999);
    note("N5", "2024-03-21", "客户甲", "粤A1", "张三", "未打印"); // no lines
}

void TestStatisticsQuery::totals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("expected"); // 客户名称|月份|数量|金额

    // Kinds without a month leave the month column empty; customer totals ignore the range, so the
    // first row expects all-time sums though a from date is given.
    const QStringList allCustomer{"客户乙||1|10", "客户甲||17|158"};
    QTest::newRow("customer ignores range") << int(Kind::Customer) << "2024-03-01"
                                            << ""
                                            << ""
                                            << "" << allCustomer;
    QTest::newRow("customer whole name") << int(Kind::Customer) << ""
                                         << "客户甲"
                                         << ""
                                         << "" << QStringList{"客户甲||17|158"};
    // The customer is matched as a whole name, so 客户 matches neither customer.
    QTest::newRow("customer part name") << int(Kind::Customer) << ""
                                        << "客户"
                                        << ""
                                        << "" << QStringList{};
    // The same month in different years stays apart: 2023-03 is N1's 10|100, and 2024-03 is N2's 5
    // + 2 and 50 + 8, giving 7|58.
    QTest::newRow("customer by month, years apart")
        << int(Kind::CustomerMonth) << "2023-01-01"
        << "客户甲"
        << ""
        << "" << QStringList{"客户甲|2023-03|10|100", "客户甲|2024-03|7|58"};
    // From 2024-01-01 the 2023 note drops out and 客户乙's April note comes in.
    QTest::newRow("customer by month honours range")
        << int(Kind::CustomerMonth) << "2024-01-01"
        << ""
        << ""
        << "" << QStringList{"客户乙|2024-04|1|10", "客户甲|2024-03|7|58"};
    QTest::newRow("month") << int(Kind::Month) << "2023-01-01"
                           << ""
                           << ""
                           << "" << QStringList{"|2023-03|10|100", "|2024-03|7|58", "|2024-04|1|10"};
    QTest::newRow("plate") << int(Kind::Plate) << ""
                           << ""
                           << "粤A1"
                           << "" << QStringList{"粤A1||17|158"};
    // Plate matching ignores letter case, and the row shows the stored spelling 粤A1.
    QTest::newRow("plate, other letter case") << int(Kind::Plate) << ""
                                              << ""
                                              << "粤a1"
                                              << "" << QStringList{"粤A1||17|158"};
    QTest::newRow("plate by month") << int(Kind::PlateMonth) << "2024-01-01"
                                    << ""
                                    << ""
                                    << "" << QStringList{"粤A1|2024-03|7|58", "粤B2|2024-04|1|10"};
    // 张三's 11|110 is N1's 10|100 plus N3's 1|10; N4 is voided and N5 has no lines.
    QTest::newRow("salesperson") << int(Kind::Salesperson) << ""
                                 << ""
                                 << ""
                                 << "" << QStringList{"张三||11|110", "李四||7|58"};
    // 张三's only 2024-03 note that counts is N5, which has no lines, so the row is kept with empty
    // sums rather than zeros.
    QTest::newRow("salesperson by month")
        << int(Kind::SalespersonMonth) << "2024-01-01"
        << ""
        << ""
        << "" << QStringList{"张三|2024-03||", "张三|2024-04|1|10", "李四|2024-03|7|58"};
    // The all-empty first row comes from the note without lines; 纸箱 sums to 10 + 5 + 1 = 16 and
    // 100 + 50 + 10 = 160.
    QTest::newRow("product") << int(Kind::Product) << ""
                             << ""
                             << ""
                             << "" << QStringList{"|||", "纸板||2|8", "纸箱||16|160"};
    QTest::newRow("product whole name") << int(Kind::Product) << ""
                                        << ""
                                        << ""
                                        << "纸板" << QStringList{"纸板||2|8"};
}

void TestStatisticsQuery::totals()
{
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, customer);
    QFETCH(QString, plate);
    QFETCH(QString, product);
    QFETCH(QStringList, expected);
    statistics::Filter f;
    if (!from.isEmpty()) {
        // Without a from date no range is set; with one, the range runs to the end of 2024 and
        // covers every seeded note from that date on.
        f.range.from = QDate::fromString(from, Qt::ISODate);
        f.range.to = QDate(2024, 12, 31);
    }
    f.customer = customer;
    f.plate = plate;
    f.product = product;
    // The query is built for the dialect of the open database, so the same expected rows hold on
    // either engine.
    const SqlText q = statistics::reportQuery(Kind(kind), f, SqlDialect::of(m_db->db()));
    QCOMPARE(rows(m_db->db(), q, statistics::totalFields()), expected);
    // Read page by page, the window's way: the same rows, the first screen a beginning of them.
    QStringList first;
    QCOMPARE(pagedTotals(m_db->db(), Kind(kind), f, &first), expected);
    // Only results of two rows or more are checked for a first screen: it must not be empty and
    // must equal that many leading rows of the full result.
    if (expected.size() > 1) {
        QVERIFY(!first.isEmpty());
        QCOMPARE(first, expected.mid(0, first.size()));
    }
}

void TestStatisticsQuery::statement_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("expected"); // 送货单号|名称|数量

    // N1 falls outside March and N4 is voided; N5 has no lines yet gives one row with empty name
    // and quantity.
    QTest::newRow("whole name, void left out, empty note one row")
        << "客户甲"
        << "" << QStringList{"N2|纸箱|5", "N2|纸板|2", "N5||"};
    QTest::newRow("part name finds nothing") << "客户"
                                             << "" << QStringList{};
    // With no customer given, the product filter alone selects N2's 纸板 line.
    QTest::newRow("product") << ""
                             << "纸板" << QStringList{"N2|纸板|2"};
}

void TestStatisticsQuery::statement()
{
    QFETCH(QString, customer);
    QFETCH(QString, product);
    QFETCH(QStringList, expected);
    statistics::Filter f;
    f.range.from = QDate(2024, 3, 1);
    f.range.to = QDate(2024, 3, 31);
    f.customer = customer;
    f.product = product;
    f.plate = QStringLiteral("不存在的车牌"); // the statement has no plate filter
    const SqlText q = statistics::reportQuery(Kind::Statement, f, SqlDialect::of(m_db->db()));
    QCOMPARE(
        rows(m_db->db(), q, {QStringLiteral("送货单号"), QStringLiteral("名称"), QStringLiteral("数量")}),
        expected);
}

// Every total read from the kept sums against the same total summed from the lines, and the
// statement's sums against its lines; the first difference, or an empty text.
static QString keptAgainstLines(const QSqlDatabase &db)
{
    const SqlDialect dialect = SqlDialect::of(db);
    // Four filters: none, March 2024, a wide range with %A% patterns and a salesperson, and a
    // whole customer with a product; every kind other than the statement is checked under each.
    QList<statistics::Filter> filters(4);
    filters[1].range = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
    filters[2].range = {QDate(2023, 1, 1), QDate(2024, 12, 31)};
    // %A% as customer and plate tests how wildcard characters in the filter are treated; whatever
    // that treatment is, the kept and line queries must agree on it.
    filters[2].customer = filters[2].plate = QStringLiteral("%A%");
    filters[2].salesperson = QStringLiteral("张三");
    filters[3].customer = QStringLiteral("客户甲");
    filters[3].product = QStringLiteral("纸箱");
    for (const statistics::Filter &f : filters) {
        for (Kind k : statistics::menuOrder()) {
            // The statement is checked on its own after this loop, against its own sums.
            if (statistics::isStatement(k))
                continue;
            const QStringList kept =
                rows(db, statistics::reportQuery(k, f, dialect), statistics::totalFields());
            const QStringList lines =
                rows(db, statistics::lineReportQuery(k, f, dialect), statistics::totalFields());
            // On the first mismatch the text names the kind and both row lists, so the failing
            // comparison shows the difference.
            if (kept != lines)
                return statistics::kindText(k) + QStringLiteral(": ") + kept.join(QLatin1Char(',')) +
                       QStringLiteral(" <> ") + lines.join(QLatin1Char(','));
            // The paged read is compared with the line query as well, not only the kept query.
            const QStringList paged = pagedTotals(db, k, f);
            if (paged != lines)
                return statistics::kindText(k) + QStringLiteral(" 分页: ") + paged.join(QLatin1Char(',')) +
                       QStringLiteral(" <> ") + lines.join(QLatin1Char(','));
            // The footer shown before the rows are read adds up to what the rows add up to.
            const SqlText total = statistics::lineReportQuery(k, f, dialect);
            const QStringList sumFields{QStringLiteral("数量"), QStringLiteral("金额")};
            const QStringList early = rows(db, statistics::totalSums(k, f, dialect), sumFields);
            // Wrapping the line query as a subquery and summing it gives the expected footer; the
            // bindings pass through unchanged because the SQL still holds the same placeholders.
            const QStringList added =
                rows(db,
                     {QStringLiteral("SELECT SUM(数量) AS 数量, SUM(金额) AS 金额 FROM (") + total.sql +
                          QStringLiteral(") s"),
                      total.bindings},
                     sumFields);
            if (early != added)
                return statistics::kindText(k) + QStringLiteral(" 合计: ") + early.join(',') + " <> " +
                       added.join(',');
        }
        const SqlText statement = statistics::reportQuery(Kind::Statement, f, dialect);
        const QStringList sums = {QStringLiteral("数量"), QStringLiteral("金额")};
        // The statement's sums are compared with the sums of the statement's own rows, once per
        // filter.
        const QStringList kept = rows(db, statistics::statementSums(f, dialect), sums);
        const QStringList lines = rows(
            db,
            {QStringLiteral("SELECT SUM(数量) AS 数量, SUM(金额) AS 金额 FROM (") + statement.sql + ") s",
             statement.bindings},
            sums);
        if (kept != lines)
            return QStringLiteral("对账单合计: ") + kept.join(',') + " <> " + lines.join(',');
    }
    // An empty text means every comparison under every filter matched.
    return {};
}

// Each kind of write as the services make it, in statements of several rows where they do.
void TestStatisticsQuery::keptTotalsFollowEveryWrite_data()
{
    QTest::addColumn<QStringList>("writes");
    // Lines with a NULL name, quantity or amount check that partly empty lines are kept the way
    // the line query sums them.
    QTest::newRow("issue") << QStringList{
        "INSERT INTO shd (送货单号, 日期2, 客户名称, 送货车牌, 业务员, 状态) "
        "VALUES ('N6', '2024-03-07', '客户乙', '粤B2', NULL, '未打印')",
        "INSERT INTO shdsp (id, 送货单号, 名称, 数量, 金额) VALUES (1, 'N6', '纸箱', 3, 30), "
        "(2, 'N6', NULL, NULL, 4.5), (3, 'N6', '纸板', 2.5, NULL)"};
    // Lines that arrive before their note must be counted once the note exists.
    QTest::newRow("lines before their note")
        << QStringList{"INSERT INTO shdsp (id, 送货单号, 名称, 数量, 金额) VALUES (1, 'N7', '纸箱', 3, 30)",
                       "INSERT INTO shd (送货单号, 日期2, 客户名称, 送货车牌, 业务员, 状态) "
                       "VALUES ('N7', '2024-03-08', '客户丙', '粤A1', '张三', '已打印')"};
    QTest::newRow("modify lines") << QStringList{
        "UPDATE shdsp SET 数量 = 数量 + 1, 金额 = NULL WHERE 送货单号 = 'N2'",
        "UPDATE shdsp SET 名称 = '纸盒' WHERE 送货单号 = 'N2' AND id = 2",
        "DELETE FROM shdsp WHERE 送货单号 = 'N1'",
        "INSERT INTO shdsp (id, 送货单号, 名称, 数量, 金额) VALUES (1, 'N5', '纸箱', 4, 40), (2, 'N5', "
        "'纸箱', 1, 1)"};
    // Moving a line changes two notes at once: N2 loses it and N5 gains it.
    QTest::newRow("move a line to another note")
        << QStringList{"UPDATE shdsp SET 送货单号 = 'N5' WHERE 送货单号 = 'N2' AND id = 1"};
    // Changing a note's date, customer or plate moves all its lines to other kept rows; NULL date
    // and plate are among the new values.
    QTest::newRow("change date, customer, plate") << QStringList{
        "UPDATE shd SET 日期2 = '2024-04-30', 客户名称 = '客户乙', 送货车牌 = NULL WHERE 送货单号 IN "
        "('N2', 'N5')",
        "UPDATE shd SET 日期2 = NULL WHERE 送货单号 = 'N3'"};
    // Voiding must take a note's lines out of the totals and restoring must put them back; N4
    // starts voided, so restoring it brings in its 1000 and 9999, while N1 is voided and restored
    // in turn.
    QTest::newRow("void and restore")
        << QStringList{"UPDATE shd SET 状态 = '已作废' WHERE 送货单号 IN ('N1', 'N2', 'N5')",
                       "UPDATE shd SET 状态 = '未打印' WHERE 送货单号 IN ('N4', 'N1')"};
    // One statement changes the status of every note that is not voided.
    QTest::newRow("status change") << QStringList{"UPDATE shd SET 状态 = '已签回' WHERE 状态 <> '已作废'"};
    QTest::newRow("delete, lines first") << QStringList{"DELETE FROM shdsp WHERE 送货单号 IN ('N2', 'N3')",
                                                        "DELETE FROM shd WHERE 送货单号 IN ('N2', 'N3')"};
    // Deleting notes before their lines leaves lines without a note until the second statement;
    // both orders must end in agreement.
    QTest::newRow("delete, note first") << QStringList{"DELETE FROM shd WHERE 送货单号 IN ('N2', 'N4', 'N5')",
                                                       "DELETE FROM shdsp WHERE 送货单号 IN ('N2', 'N4')"};
    // INSERT … SELECT writes several rows per statement, so a copy tests multi-row writes on both
    // tables.
    QTest::newRow("copy") << QStringList{
        "INSERT INTO shd (送货单号, 日期2, 客户名称, 送货车牌, 业务员, 状态) "
        "SELECT 'C2', '2024-04-02', 客户名称, 送货车牌, 业务员, '未打印' FROM shd WHERE 送货单号 = 'N2'",
        "INSERT INTO shdsp (id, 送货单号, 名称, 数量, 金额) SELECT id, 'C2', 名称, 数量, 金额 FROM shdsp "
        "WHERE 送货单号 = 'N2'"};
}

void TestStatisticsQuery::keptTotalsFollowEveryWrite()
{
    QFETCH(QStringList, writes);
    // The first check shows the seeded data already agrees, so any later mismatch comes from the
    // writes.
    QCOMPARE(keptAgainstLines(m_db->db()), QString());
    for (const QString &w : writes)
        QVERIFY2(m_db->exec(w), qPrintable(w));
    QCOMPARE(keptAgainstLines(m_db->db()), QString());
}

// The upgrade's rebuild from the lines keeps what the triggers kept, row for row.
void TestStatisticsQuery::rebuildGivesWhatTriggersKept()
{
    const QSqlDatabase db = m_db->db();
    // NULL names and quantities on N3 are made first, so the rebuild has empty values to
    // reproduce.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE shdsp SET 名称 = NULL, 数量 = NULL WHERE 送货单号 = 'N3'")));
    const QStringList fields{"类别", "日期", "键空", "键", "行数", "数量", "数量数", "金额", "金额数"};
    // Rows whose 行数 is 0 are left out, and the fixed ORDER BY lets the two reads be compared row
    // for row.
    const SqlText all{QStringLiteral("SELECT * FROM shd_tj WHERE 行数 <> 0 ORDER BY 类别, 日期, 键空, 键"),
                      {}};
    const QStringList kept = rows(db, all, fields);
    // More than ten rows shows the seeded writes filled the table, so the equality below is not
    // between two empty lists.
    QVERIFY(kept.size() > 10);
    // The script is chosen by dialect from the resources and run again over a filled database; it
    // must give back the same rows.
    QFile script(SqlDialect::of(db).isServer() ? QStringLiteral(":/sql/postgresql/011_delivery_totals.sql")
                                               : QStringLiteral(":/sql/sqlite/011_delivery_totals.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    const Status rebuilt = schemascript::run(db, QString::fromUtf8(script.readAll()));
    QVERIFY2(rebuilt.ok(), qPrintable(rebuilt.error()));
    QCOMPARE(rows(db, all, fields), kept);
    // The rebuilt sums must still agree with every report's line totals.
    QCOMPARE(keptAgainstLines(db), QString());
}

// A click on a title sorts the rows read, the empty name first going up; a table too long to sort
// at once is sorted in the background and shown when done.
void TestStatisticsQuery::titleSortPutsEmptyNamesFirstGoingUp()
{
    const QSqlDatabase db = m_db->db();
    auto read = statistics::readTotals(db, Kind::Product, {});
    QVERIFY(read);
    TotalsModel model;
    model.setTable(read.value());
    const auto column = [&](int c, int count = -1) {
        QStringList out;
        for (int r = 0; r < (count < 0 ? model.rowCount() : count); ++r)
            out << model.index(r, c).data().toString();
        return out;
    };
    // Sorting on column 0 orders by name; the empty name goes last going down and first going up.
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(column(0), (QStringList{"纸箱", "纸板", ""}));
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(column(0), (QStringList{"", "纸板", "纸箱"}));
    model.sort(3, Qt::DescendingOrder); // amounts as numbers: 160 before 8
    QCOMPARE(column(0), (QStringList{"纸箱", "纸板", ""}));

    auto longTable = std::make_shared<statistics::TotalTable>();
    // SortAtOnce + 1 rows, one more than is sorted at once, takes the background path; names are
    // 客户 and a six-digit number, and the amount is i except a null on row 5.
    for (int i = 0; i <= TotalsModel::SortAtOnce; ++i)
        longTable->append(QStringLiteral("客户%1").arg(i, 6, 10, QLatin1Char('0')), "2024-03", i % 7,
                          i == 5 ? QVariant() : QVariant(double(i)));
    model.setTable(longTable);
    model.sort(3, Qt::DescendingOrder);
    // sorting() is true right after sort() returns and turns false once the background sort is
    // done; QTRY_VERIFY keeps the event loop running meanwhile.
    QVERIFY(model.sorting());
    QTRY_VERIFY(!model.sorting());
    // Going down by amount, the largest value SortAtOnce comes first, then SortAtOnce - 1.
    QCOMPARE(column(3, 2), (QStringList{QString::number(TotalsModel::SortAtOnce),
                                        QString::number(TotalsModel::SortAtOnce - 1)}));
    QCOMPARE(model.rowCount(), TotalsModel::Batch); // the rest as the grid scrolls
    while (model.canFetchMore({}))
        model.fetchMore({});
    QCOMPARE(model.rowCount(), TotalsModel::SortAtOnce + 1);
    // After every row is fetched, the last is 客户000005, the one with a null amount: empty amounts
    // go last going down.
    QCOMPARE(model.index(model.rowCount() - 1, 0).data().toString(), QStringLiteral("客户000005"));
}

void TestStatisticsQuery::footerAndChartFromRowsRead()
{
    statistics::TotalTable table;
    // Footer sums skip null cells: quantity 2 + 1 = 3 and amount 10.5 + 4 = 14.5.
    table.append("甲", "2024-03", QVariant(), 10.5);
    table.append("乙", "2024-03", 2.0, QVariant());
    table.append("甲", "2024-01", 1.0, 4.0);
    const QVariantMap footer = table.footer();
    QCOMPARE(footer.value("数量").toDouble(), 3.0);
    QCOMPARE(footer.value("金额").toDouble(), 14.5);
    statistics::TotalTable empty;
    // When every amount is null the footer amount is null too, not 0.
    empty.append("甲", "", QVariant(), QVariant());
    QVERIFY(empty.footer().value("金额").isNull());
    // Months come out in order, 2024-01 before 2024-03, and the 2024-03 bar shows 10.5 because 乙's
    // amount that month is null.
    const QList<statistics::MonthTotal> bars = table.months();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars[0].month, QStringLiteral("2024-01"));
    QCOMPARE(bars[1].amount, 10.5);
}

// A value met only on a voided note is left out: no report would find it.
void TestStatisticsQuery::lookupsListWhatCounts()
{
    const QSqlDatabase db = m_db->db();
    // 客户丙 then appears only on the voided N4, and the empty salesperson is there too; neither may
    // show in the lists.
    QVERIFY(
        m_db->exec(QStringLiteral("UPDATE shd SET 客户名称 = '客户丙', 业务员 = '' WHERE 送货单号 = 'N4'")));
    const auto values = [&](statistics::Lookup which) {
        return rows(db, {statistics::lookupQuery(which, SqlDialect::of(db)), {}}, {QStringLiteral("键")});
    };
    QCOMPARE(values(statistics::Lookup::Customer), (QStringList{"客户乙", "客户甲"}));
    // Each list holds a value once, though 粤A1 is on several notes.
    QCOMPARE(values(statistics::Lookup::Plate), (QStringList{"粤A1", "粤B2"}));
    QCOMPARE(values(statistics::Lookup::Salesperson), (QStringList{"张三", "李四"}));
    QCOMPARE(values(statistics::Lookup::Product), (QStringList{"纸板", "纸箱"}));
}

void TestStatisticsQuery::badDateNamesBox()
{
    // 3月底 cannot be read as a date, and the error names the box it came from, 到, in quotes.
    const Result<DateRange> bad = readDateRange(QStringLiteral("2024/3/1"), QStringLiteral("3月底"),
                                                QStringLiteral("日期从"), QStringLiteral("到"));
    QVERIFY(!bad);
    QVERIFY(bad.error().contains(QStringLiteral("“到”")));
    // The 年月日 form is read; with the end left empty the range does not apply, though from is set.
    const Result<DateRange> good = readDateRange(QStringLiteral("2024年03月01日"), QString());
    QVERIFY(good);
    QCOMPARE(*good.value().from, QDate(2024, 3, 1));
    QVERIFY(!good.value().applies());
}

void TestStatisticsQuery::customerAccounts()
{
    const QSqlDatabase db = m_db->db();
    // Every note first gets 100 total, 40 received and 60 owed; N2 is then fully received with
    // nothing owed.
    m_db->exec(QStringLiteral("UPDATE shd SET 总金额 = 100, 已收金额 = 40, 欠款金额 = 60"));
    m_db->exec(QStringLiteral("UPDATE shd SET 已收金额 = 100, 欠款金额 = NULL WHERE 送货单号 = 'N2'"));
    const QStringList fields{QStringLiteral("客户名称"), QStringLiteral("总金额"), QStringLiteral("已收金额"),
                             QStringLiteral("欠款金额")};
    // N1, N2, N5 count; the voided N4 does not; N2 is paid and owes nothing.
    QCOMPARE(rows(db, accounts::customerAccounts({}, QStringLiteral("客户甲"), SqlDialect::of(db)), fields),
             QStringList{"客户甲|300|180|120"});
    // A part of the name matches no customer.
    QCOMPARE(rows(db, accounts::customerAccounts({}, QStringLiteral("客户"), SqlDialect::of(db)), fields),
             QStringList{});
    // March 2024 holds N2 and N5 only: total 100 + 100 = 200, received 100 + 40 = 140, owed 60
    // from N5 alone.
    DateRange march{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    QCOMPARE(rows(db, accounts::customerAccounts(march, {}, SqlDialect::of(db)), fields),
             QStringList{"客户甲|200|140|60"});
}

void TestStatisticsQuery::ageingBuckets()
{
    const QSqlDatabase db = m_db->db();
    // All seeded notes are removed, so only the notes written below take part.
    m_db->exec(QStringLiteral("DELETE FROM shd"));
    const auto owed = [&](const char *no, const char *date, double amount, const char *status = "已打印") {
        build::note(db, QString::fromUtf8(no),
                    {{QStringLiteral("日期2"), QString::fromUtf8(date)},
                     {QStringLiteral("欠款金额"), amount},
                     {QStringLiteral("状态"), QString::fromUtf8(status)}});
    };
    // Ages counted to 2024-06-30.
    owed("A1", "2024-06-30", 1);  // 0 days
    owed("A2", "2024-05-31", 2);  // 30 days
    owed("A3", "2024-05-30", 4);  // 31 days
    owed("A4", "2024-05-01", 8);  // 60 days
    owed("A5", "2024-04-01", 16); // 90 days
    owed("A6", "2024-03-31", 32); // 91 days
    owed("A7", "2024-07-01", 64); // after the date: not yet owed
    owed("A8", "2024-06-01", 128, "已作废");
    // Traced: 63 is 1 + 2 + 4 + 8 + 16 + 32; up to 30 days holds 1 + 2 = 3, 31 to 60 holds 4 + 8 =
    // 12, 61 to 90 holds 16, and over 90 holds 32; A7 and the voided A8 count nowhere.
    QCOMPARE(rows(db, accounts::ageing(QDate(2024, 6, 30), {}, SqlDialect::of(db)), accounts::ageingFields()),
             QStringList{"客户甲|63|3|12|16|32"});
}

void TestStatisticsQuery::profit_data()
{
    QTest::addColumn<QVariant>("boardPrice"); // 售价
    QTest::addColumn<QVariant>("piecePrice"); // 平方价, the grid's 单价
    QTest::addColumn<QVariant>("discount");
    QTest::addColumn<QVariant>("cost");
    QTest::addColumn<QString>("expected");
    // Profit is quantity times price less 进价, the price first cut by the discount in percent: (5 −
    // 3) × 10 = 20, and at 80, (5 × 0.8 − 3) × 10 = 10.
    QTest::newRow("at 5, no discount") << QVariant() << QVariant(5.0) << QVariant() << QVariant(3.0) << "20";
    QTest::newRow("at 5, discount 80")
        << QVariant() << QVariant(5.0) << QVariant(80.0) << QVariant(3.0) << "10";
    // With 平方价 empty, 售价 serves as the price and gives the same 20 and 10.
    QTest::newRow("sold by 售价 alone") << QVariant(5.0) << QVariant() << QVariant() << QVariant(3.0) << "20";
    QTest::newRow("sold by 售价 alone, discount 80")
        << QVariant(5.0) << QVariant() << QVariant(80.0) << QVariant(3.0) << "10";
    QTest::newRow("by the piece, 售价 empty")
        << QVariant() << QVariant(3.0) << QVariant() << QVariant(2.0) << "10";
    // A carton line: 售价 is the board price per square metre, 平方价 the price of a piece from it.
    QTest::newRow("carton by its board price")
        << QVariant(3.5) << QVariant(2.5) << QVariant() << QVariant(2.0) << "5";
    // Without a 进价 the profit is empty rather than the whole sale amount.
    QTest::newRow("no purchase price") << QVariant() << QVariant(5.0) << QVariant() << QVariant() << "";
}

void TestStatisticsQuery::profit()
{
    QFETCH(QVariant, boardPrice);
    QFETCH(QVariant, piecePrice);
    QFETCH(QVariant, discount);
    QFETCH(QVariant, cost);
    QFETCH(QString, expected);
    const QSqlDatabase db = m_db->db();
    // All lines are removed first, so N2 holds the single priced line; N4's P1 line has no effect
    // since N4 is voided.
    m_db->exec(QStringLiteral("DELETE FROM shdsp"));
    build::noteLine(db, QStringLiteral("N2"), 1,
                    {{QStringLiteral("商品编号"), QStringLiteral("P1")},
                     {QStringLiteral("数量"), 10},
                     {QStringLiteral("售价"), boardPrice},
                     {QStringLiteral("平方价"), piecePrice},
                     {QStringLiteral("折扣"), discount}});
    build::noteLine(db, QStringLiteral("N4"), 1,
                    {{QStringLiteral("商品编号"), QStringLiteral("P1")}}); // voided
    build::noteLine(db, QStringLiteral("N3"), 1, {{QStringLiteral("商品编号"), QStringLiteral("GONE")}});
    build::product(db, QStringLiteral("P1"), {{QStringLiteral("进价"), cost}});
    accounts::ProfitFilter f;
    f.customer = QStringLiteral("甲"); // parts of values match here
    const QStringList fields{QStringLiteral("送货单号"), QStringLiteral("利润")};
    // N1 and N5 have no lines now and list with empty profit; only N2 carries the traced value,
    // and the voided N4 is absent.
    QCOMPARE(rows(db, accounts::profit(f, SqlDialect::of(db)), fields),
             (QStringList{"N1|", "N2|" + expected, "N5|"}));
    f.customer.clear();
    f.plate = QStringLiteral("a1"); // letter case aside
    QCOMPARE(rows(db, accounts::profit(f, SqlDialect::of(db)), fields),
             (QStringList{"N1|", "N2|" + expected, "N5|"}));
    f.plate.clear();
    // Status also matches by part: 签回 finds only N3, whose status is 已签回.
    f.status = QStringLiteral("签回");
    QCOMPARE(rows(db, accounts::profit(f, SqlDialect::of(db)), fields),
             QStringList{"N3|"}); // product no longer in sp
}

void TestStatisticsQuery::stockAlarm()
{
    const QSqlDatabase db = m_db->db();
    m_db->exec(QStringLiteral("DELETE FROM sp"));
    const auto product = [&](const char *code, QVariant stock, QVariant low, QVariant high) {
        build::product(db, QString::fromUtf8(code),
                       {{QStringLiteral("库存"), stock},
                        {QStringLiteral("库存下限"), low},
                        {QStringLiteral("库存上限"), high}});
    };
    // LOW is under its lower limit and HIGH over its upper one; EQUAL sits on both limits and
    // triggers neither, and a missing stock or missing limits trigger no alarm.
    product("LOW", 1, 5, 100);
    product("EQUAL", 5, 5, 5);
    product("NOSTOCK", QVariant(), 5, 0);
    product("NOLIMIT", 1, QVariant(), QVariant());
    product("HIGH", 200, 5, 100);
    build::product(db, QStringLiteral("BOXLOW"),
                   {{QStringLiteral("库存"), 0},
                    {QStringLiteral("库存下限"), 1},
                    {QStringLiteral("类别"), QStringLiteral("纸箱")}});
    const QStringList code{QStringLiteral("商品编号")};
    // By class, products without one first.
    QCOMPARE(rows(db, accounts::stockAlarm(accounts::StockAlarm::BelowLower, SqlDialect::of(db)), code),
             (QStringList{"LOW", "BOXLOW"}));
    QCOMPARE(rows(db, accounts::stockAlarm(accounts::StockAlarm::AboveUpper, SqlDialect::of(db)), code),
             QStringList{"HIGH"});
}

void TestStatisticsQuery::saveProductWritesLimits()
{
    const QSqlDatabase db = m_db->db();
    const int id = build::product(db, QStringLiteral("LIM"), {{QStringLiteral("库存"), 1}});
    // Only the two limits are written: the 商品图标 given here stays NULL in the row, as the check
    // below shows.
    QVERIFY(accounts::saveProduct(db, id,
                                  {{QStringLiteral("库存下限"), 3},
                                   {QStringLiteral("库存上限"), 9},
                                   {QStringLiteral("商品图标"), QByteArray("x")}})
                .ok());
    QCOMPARE(rowText(db,
                     QStringLiteral("SELECT 库存下限, 库存上限, 商品图标 FROM sp WHERE 编号 = %1").arg(id),
                     QStringLiteral("/")),
             QStringLiteral("3.0/9.0/NULL"));
}

void TestStatisticsQuery::purchaseReconciliation_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QStringList>("expected");
    // With only a from date no range applies and every head is listed; J0, which has no lines,
    // gives one row with an empty name.
    QTest::newRow("one date only lists all")
        << "2024-03-02"
        << ""
        << "" << QStringList{"J0|", "J2|纸板", "J1|纸箱", "J1|面纸", "J3|纸箱"};
    // From 2024-03-02 to 2024-03-31 keeps the two heads of 2024-03-05; J0 in February and J3 in
    // April drop out.
    QTest::newRow("range") << "2024-03-02"
                           << "2024-03-31"
                           << "" << QStringList{"J2|纸板", "J1|纸箱", "J1|面纸"};
    QTest::newRow("whole supplier") << ""
                                    << ""
                                    << "乙纸厂" << QStringList{"J2|纸板"};
    // The supplier matches as a whole name only, so 纸厂 finds nothing.
    QTest::newRow("part supplier") << ""
                                   << ""
                                   << "纸厂" << QStringList{};
}

void TestStatisticsQuery::purchaseReconciliation()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, supplier);
    QFETCH(QStringList, expected);
    const QSqlDatabase db = m_db->db();
    const auto head = [&](const char *no, const char *date, const char *supplier) {
        build::row(db, QStringLiteral("purM"),
                   {{QStringLiteral("单据编号"), QString::fromUtf8(no)},
                    {QStringLiteral("日期"), QString::fromUtf8(date)},
                    {QStringLiteral("供应商"), QString::fromUtf8(supplier)}});
    };
    const auto line = [&](const char *no, const char *name) {
        build::row(db, QStringLiteral("purd"),
                   {{QStringLiteral("单据编号"), QString::fromUtf8(no)},
                    {QStringLiteral("名称"), QString::fromUtf8(name)}});
    };
    head("J0", "2024-02-01", "甲纸厂"); // no lines
    head("J1", "2024-03-05", "甲纸厂");
    line("J1", "纸箱");
    line("J1", "面纸");
    head("J2", "2024-03-05", "乙纸厂"); // same day: by supplier before number
    line("J2", "纸板");
    head("J3", "2024-04-01", "甲纸厂");
    line("J3", "纸箱");
    accounts::PurchaseFilter f;
    const auto d = [](const QString &t) {
        // An empty text gives an unset date, so the filter has no bound on that side.
        return t.isEmpty() ? std::optional<QDate>() : QDate::fromString(t, Qt::ISODate);
    };
    f.range.from = d(from);
    f.range.to = d(to);
    f.supplier = supplier;
    QCOMPARE(rows(db, accounts::purchaseReconciliation(f, SqlDialect::of(db)),
                  {QStringLiteral("单据编号"), QStringLiteral("名称")}),
             expected);
}

QTEST_GUILESS_MAIN(TestStatisticsQuery)
#include "tst_statisticsquery.moc"
