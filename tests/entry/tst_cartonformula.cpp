/*
 * Checks the carton price formula from pure calculation through to stored order lines. Data-driven
 * cases call ComputeCartonLine and ComputeLineAmount directly with a formula built in memory and a
 * line of dimensions, 售价, 数量 and plate fee. They compare the rounded piece price, the optional
 * area and the optional amount. The database cases each build a TestDb and go through
 * LineCalculator, CartonFormulaRepository and FormulaTableService, then read the cust_sp and gs
 * tables back. They also check that a refused formula leaves both the stored row and the in-memory
 * line untouched.
 */
#include "entry/cartonformula.h"
#include "entry/cartonformularepository.h"
#include "entry/formulatableservice.h"
#include "entry/linecalculator.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QtTest>

namespace
{

// The worked example's row: (1×长 + 1×宽 + 4) × (1×宽 + 1×高 + 2) × 2 × 1 × 售价 / 10000.
CartonFormula example(const QVariantMap &overrides = {})
{
    // Cells not set below keep the values from defaults(), which this row relies on for the
    // coefficients of 1, the second multiplier of 1 and the 10000 divisor.
    CartonFormula f = CartonFormula::defaults();
    f.category = QStringLiteral("普通纸箱");
    f.setCell(4, QStringLiteral("长"));
    f.setCell(8, QStringLiteral("宽"));
    f.setCell(16, QStringLiteral("宽"));
    f.setCell(20, QStringLiteral("高"));
    f.setCell(10, QStringLiteral("4"));
    f.setCell(22, QStringLiteral("2"));
    f.setCell(25, QStringLiteral("2"));
    // Override keys are written like "A10", and mid(1) drops the letter, so "A10" sets cell 10; an
    // empty QVariant or QString is stored as given rather than skipped.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        f.setCell(it.key().mid(1).toInt(), it.value());
    return f;
}

// T = 长 × 宽 exactly, so that T × 售价 × k lands on a half.
CartonFormula unitFormula()
{
    // Zeroing A6 and A18 drops the second dimension from each factor, and zeroing A10 and A22
    // drops the allowances. Setting A25 and A31 to 1 removes the scaling, so with 长 = 宽 = 1 the
    // area is exactly 1 and the unrounded piece price equals 售价.
    return example({{QStringLiteral("A6"), QStringLiteral("0")},
                    {QStringLiteral("A10"), QStringLiteral("0")},
                    {QStringLiteral("A18"), QStringLiteral("0")},
                    {QStringLiteral("A22"), QStringLiteral("0")},
                    {QStringLiteral("A25"), QStringLiteral("1")},
                    {QStringLiteral("A31"), QStringLiteral("1")}});
}

// Column name under which a line carries its carton category; the database tests put it into
// working lines and use it as the formula lookup key.
const QString Category = QStringLiteral("类别");

} // namespace

// Each _data slot supplies the rows that its same-named test reads with QFETCH. Every database
// test builds its own TestDb, so no test depends on another's writes.
class TestCartonFormula : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void computes_data();
    void computes();
    void badFormulaIsRefused_data();
    void badFormulaIsRefused();
    void lineAmount_data();
    void lineAmount();

    void storedLineFollowsCustomerAllowances();
    void failedComputationWritesNothing();
    void firstFormulaOfCategoryCounts();
    void lineWithoutFormulaTakesAmountRule();
    void formulaTableKeepsRows();
};

void TestCartonFormula::computes_data()
{
    QTest::addColumn<CartonFormula>("formula");
    QTest::addColumn<QList<double>>("line"); // 长, 宽, 高, 售价, 数量, 单位数量
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("piecePrice");
    QTest::addColumn<QVariant>("area");   // invalid: 面积 keeps its value
    QTest::addColumn<QVariant>("amount"); // invalid: 金额 keeps its value

    // With 40, 30 and 25, (40+30+4)×(30+25+2)×2 = 8436, so the area is 8436/10000 = 0.8436 and the
    // piece price is 8436×3.5/10000 = 2.9526, shown as 2.95 or 2.953. The amount adds the plate
    // fee once: 2.95×100 + 50 = 345, or 2.953×100 + 50 = 345.3.
    const QList<double> ex{40, 30, 25, 3.5, 100, 50};
    QTest::newRow("worked, 2 decimals")
        << example() << ex << 2 << 2.95 << QVariant(0.8436) << QVariant(345.0);
    QTest::newRow("worked, 3 decimals")
        << example() << ex << 3 << 2.953 << QVariant(0.8436) << QVariant(345.3);
    // With 高 = 0 the second factor is 30+0+2 = 32, so 74×32×2×3.5/10000 = 1.6576 → 1.66 and
    // 1.66×100 + 50 = 216, while no area is produced.
    QTest::newRow("no 高: no area") << example() << QList<double>{40, 30, 0, 3.5, 100, 50} << 2 << 1.66
                                    << QVariant() << QVariant(216.0);
    // "长 " matches no dimension, so the first factor becomes 0+30+4 = 34. That gives area
    // 34×57×2/10000 = 0.3876, price 1.3566 → 1.36 and amount 136 + 50 = 186.
    QTest::newRow("dimension name with a blank counts 0")
        << example({{QStringLiteral("A4"), QStringLiteral("长 ")}}) << ex << 2 << 1.36 << QVariant(0.3876)
        << QVariant(186.0);
    // A 数量 of 0 still yields a price and an area, but no amount, so the stored 金额 would stay as it
    // was.
    QTest::newRow("数量 0 keeps the amount")
        << example() << QList<double>{40, 30, 25, 3.5, 0, 50} << 2 << 2.95 << QVariant(0.8436) << QVariant();
    // The plate fee is added once per line, not per piece: 2.95×3 + 50 = 58.85.
    QTest::newRow("plate fee once") << example() << QList<double>{40, 30, 25, 3.5, 3, 50} << 2 << 2.95
                                    << QVariant(0.8436) << QVariant(58.85);
    // An invalid QVariant and an empty string both count as 0: (40+30)×(30+25)×2 = 7700 gives area
    // 0.77 and price 7700×3/10000 = 2.31. With 数量 1 and no plate fee the amount is also 2.31.
    QTest::newRow("empty allowances count 0")
        << example({{QStringLiteral("A10"), QVariant()}, {QStringLiteral("A22"), QString()}})
        << QList<double>{40, 30, 25, 3, 1, 0} << 2 << 2.31 << QVariant(0.77) << QVariant(2.31);
    // Ties go to the even digit: 12.5 → 12, 37.5 → 38, 62.5 → 62, 187.5 → 188.
    QTest::newRow("tie down, 2 decimals")
        << unitFormula() << QList<double>{1, 1, 1, 0.125, 0, 0} << 2 << 0.12 << QVariant(1.0) << QVariant();
    QTest::newRow("tie up, 2 decimals")
        << unitFormula() << QList<double>{1, 1, 1, 0.375, 0, 0} << 2 << 0.38 << QVariant(1.0) << QVariant();
    QTest::newRow("tie down, 3 decimals")
        << unitFormula() << QList<double>{1, 1, 1, 0.0625, 0, 0} << 3 << 0.062 << QVariant(1.0) << QVariant();
    QTest::newRow("tie up, 3 decimals")
        << unitFormula() << QList<double>{1, 1, 1, 0.1875, 0, 0} << 3 << 0.188 << QVariant(1.0) << QVariant();
    // The amount is rounded to two decimals even when the piece price keeps three: 0.125×1 → 0.12
    // and 0.125×3 = 0.375 → 0.38, both ties going to the even digit.
    QTest::newRow("amount tie down") << unitFormula() << QList<double>{1, 1, 1, 0.125, 1, 0} << 3 << 0.125
                                     << QVariant(1.0) << QVariant(0.12);
    QTest::newRow("amount tie up") << unitFormula() << QList<double>{1, 1, 1, 0.125, 3, 0} << 3 << 0.125
                                   << QVariant(1.0) << QVariant(0.38);
}

void TestCartonFormula::computes()
{
    QFETCH(CartonFormula, formula);
    QFETCH(QList<double>, line);
    QFETCH(int, decimals);
    QFETCH(double, piecePrice);
    QFETCH(QVariant, area);
    QFETCH(QVariant, amount);

    // The six values are passed by position, so the column order 长, 宽, 高, 售价, 数量, 单位数量 must follow
    // CartonLineInput's field order.
    const CartonLineInput input{line[0], line[1], line[2], line[3], line[4], line[5]};
    const auto r = ComputeCartonLine(formula, input, decimals, {});
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(r.value().piecePrice, piecePrice);
    // Area and amount are first compared as present or absent, so an expected invalid QVariant
    // checks that the optional stayed empty.
    QCOMPARE(r.value().area.has_value(), area.isValid());
    if (area.isValid())
        QCOMPARE(*r.value().area, area.toDouble());
    QCOMPARE(r.value().amount.has_value(), amount.isValid());
    if (amount.isValid())
        QCOMPARE(*r.value().amount, amount.toDouble());
}

void TestCartonFormula::badFormulaIsRefused_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    // Each row replaces one cell of the worked example. The refusal names the category, the cell
    // and the offending text, and only a fragment of it is matched below.
    QTest::newRow("divisor not a number")
        << "A31" << QVariant(QStringLiteral("abc")) << "纸箱类别“普通纸箱”的计算公式中 A31 不是数字：abc";
    QTest::newRow("coefficient not a number") << "A2" << QVariant(QStringLiteral("一")) << "A2 不是数字：一";
    QTest::newRow("multiplier not a number")
        << "A27" << QVariant(QStringLiteral("1,5")) << "A27 不是数字：1,5";
    QTest::newRow("unknown allowance word")
        << "A10" << QVariant(QStringLiteral("参数3")) << "A10 不是数字：参数3";
    // A divisor of 0 is refused before any division, and an empty divisor gets the same message as
    // 0.
    QTest::newRow("zero divisor") << "A31" << QVariant(QStringLiteral("0")) << "A31 是除数，不能为 0";
    QTest::newRow("empty divisor") << "A31" << QVariant() << "A31 是除数，不能为 0";
}

void TestCartonFormula::badFormulaIsRefused()
{
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    const auto r = ComputeCartonLine(example({{cell, value}}), {40, 30, 25, 3.5, 100, 50}, 2, {});
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains(message), qPrintable(r.error()));
    // The category is checked on its own, so every shorter message fragment above still has to
    // come with the category name.
    QVERIFY(r.error().contains(QStringLiteral("普通纸箱")));
}

void TestCartonFormula::lineAmount_data()
{
    QTest::addColumn<double>("piecePrice");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("plateFee");
    QTest::addColumn<QVariant>("amount");
    // 2.953×100 + 50 = 345.3. A zero quantity or a zero price yields no amount even with a fee,
    // while a negative quantity multiplies through to −6.
    QTest::newRow("price × quantity + fee") << 2.953 << 100.0 << 50.0 << QVariant(345.3);
    QTest::newRow("quantity 2") << 1.5 << 2.0 << 0.0 << QVariant(3.0);
    QTest::newRow("tie to even") << 0.125 << 1.0 << 0.0 << QVariant(0.12);
    QTest::newRow("negative quantity") << 2.0 << -3.0 << 0.0 << QVariant(-6.0);
    QTest::newRow("no quantity") << 2.0 << 0.0 << 10.0 << QVariant();
    QTest::newRow("no price") << 0.0 << 5.0 << 10.0 << QVariant();
}

void TestCartonFormula::lineAmount()
{
    QFETCH(double, piecePrice);
    QFETCH(double, quantity);
    QFETCH(double, plateFee);
    QFETCH(QVariant, amount);
    const auto r = ComputeLineAmount(piecePrice, quantity, plateFee);
    QCOMPARE(r.has_value(), amount.isValid());
    if (amount.isValid())
        QCOMPARE(*r, amount.toDouble());
}

void TestCartonFormula::storedLineFollowsCustomerAllowances()
{
    TestDb t;
    QVERIFY(t.ok());
    // The seeded 普通纸箱 row has the words 参数1/参数2 in its allowance cells.
    const int psid = build::customer(t.db(), QStringLiteral("甲"), 0,
                                     {{QStringLiteral("参数1"), 4.0}, {QStringLiteral("参数2"), 2.0}});
    // The seeded 普通纸箱 row, with the customer's 参数1 = 4 and 参数2 = 2, reproduces the worked
    // example's allowances of 4 and 2, hence the same 2.95, 0.8436 and 345.
    const int id = build::workingLine(t.db(), psid, QStringLiteral("旧名"),
                                      {{Category, QStringLiteral("普通纸箱")},
                                       {QStringLiteral("长"), 40.0},
                                       {QStringLiteral("宽"), 30.0},
                                       {QStringLiteral("高"), 25.0},
                                       {QStringLiteral("售价"), 3.5},
                                       {QStringLiteral("数量"), 100.0},
                                       {QStringLiteral("单位数量"), 50.0}});
    // recomputeStored writes the customer's allowance values, the three results and the customer's
    // name (旧名 becomes 甲) back into the cust_sp row.
    const Status s = LineCalculator(t.db()).recomputeStored(id);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    const QString where = QStringLiteral(" FROM cust_sp WHERE id = %1").arg(id);
    QCOMPARE(t.value(QStringLiteral("SELECT 参数1") + where).toDouble(), 4.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 参数2") + where).toDouble(), 2.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 平方价") + where).toDouble(), 2.95);
    QCOMPARE(t.value(QStringLiteral("SELECT 面积") + where).toDouble(), 0.8436);
    QCOMPARE(t.value(QStringLiteral("SELECT 金额") + where).toDouble(), 345.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称") + where).toString(), QStringLiteral("甲"));

    // 小数位数 other than "2": three decimals.
    QVERIFY(t.exec(QStringLiteral("UPDATE 销货单位 SET 小数位数 = '3'")));
    // After 小数位数 is set to '3', the same stored line gives 2.953 and 2.953×100 + 50 = 345.3.
    QVERIFY(LineCalculator(t.db()).recomputeStored(id).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT 平方价") + where).toDouble(), 2.953);
    QCOMPARE(t.value(QStringLiteral("SELECT 金额") + where).toDouble(), 345.3);
}

void TestCartonFormula::failedComputationWritesNothing()
{
    TestDb t;
    QVERIFY(t.ok());
    // Both refusal kinds are covered: a divisor that is not a number for 普通纸箱, and a zero divisor
    // for 平卡.
    QVERIFY(t.exec(QStringLiteral("UPDATE gs SET A31 = 'abc' WHERE 纸箱类别 = '普通纸箱'")));
    QVERIFY(t.exec(QStringLiteral("UPDATE gs SET A31 = '0' WHERE 纸箱类别 = '平卡'")));
    const int psid = build::customer(t.db(), QStringLiteral("甲"), 0,
                                     {{QStringLiteral("参数1"), 4.0}, {QStringLiteral("参数2"), 2.0}});
    // Every column starts with a known value that differs from what a successful run would write,
    // including stale 参数1/参数2 and old results, so any partial write would show below.
    const QVariantMap before{{QStringLiteral("长"), 40.0},    {QStringLiteral("宽"), 30.0},
                             {QStringLiteral("高"), 25.0},    {QStringLiteral("售价"), 3.5},
                             {QStringLiteral("数量"), 100.0}, {QStringLiteral("参数1"), 9.0},
                             {QStringLiteral("参数2"), 8.0},  {QStringLiteral("平方价"), 1.0},
                             {QStringLiteral("面积"), 0.5},   {QStringLiteral("金额"), 7.0}};
    for (const QString category : {QStringLiteral("普通纸箱"), QStringLiteral("平卡")}) {
        QVariantMap values = before;
        values.insert(Category, category);
        const int id = build::workingLine(t.db(), psid, QStringLiteral("甲"), values);
        const Status s = LineCalculator(t.db()).recomputeStored(id);
        QVERIFY(!s.ok());
        QVERIFY2(s.error().contains(category) && s.error().contains(QStringLiteral("A31")),
                 qPrintable(s.error()));
        // Every column is read back by name and must still hold its starting value, including the
        // allowances that a successful run would take from the customer.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(t.value(QStringLiteral("SELECT %1 FROM cust_sp WHERE id = %2").arg(it.key()).arg(id))
                         .toDouble(),
                     it.value().toDouble());
    }

    // The in-memory form of a line is left as it was too.
    QVariantMap line = before;
    line.insert(Category, QStringLiteral("普通纸箱"));
    const QVariantMap copy = line;
    // recompute is given the line as a mutable map along with the customer name and allowance
    // values; after the failure the map must equal its copy.
    QVERIFY(!LineCalculator(t.db()).recompute(line, QStringLiteral("甲"), {4, 2}).ok());
    QCOMPARE(line, copy);
}

void TestCartonFormula::firstFormulaOfCategoryCounts()
{
    TestDb t;
    QVERIFY(t.ok());
    // A second 普通纸箱 row with another multiplier: the older row (smaller 编号) is the one used.
    QVERIFY(t.exec(QStringLiteral(
        "INSERT INTO gs (纸箱类别, A2, A4, A6, A8, A14, A16, A18, A20, A25, A27, A31) "
        "VALUES ('普通纸箱', '1', '长', '1', '宽', '1', '宽', '1', '高', '5', '1', '10000')")));
    // The inserted row has 5 in A25 where the seeded row has 2. Reading back 2, along with the 参数1
    // word in A10, shows the row with the smaller 编号 was picked.
    const auto f = CartonFormulaRepository(t.db()).forCategory(QStringLiteral("普通纸箱"));
    QVERIFY(f.ok() && f.value().has_value());
    QCOMPARE(f.value()->cell(25).toString(), QStringLiteral("2"));
    QCOMPARE(f.value()->cell(10).toString(), QStringLiteral("参数1"));

    // The category match is exact: a trailing space finds no row, and that is reported as success
    // with an empty optional rather than as an error.
    const auto none = CartonFormulaRepository(t.db()).forCategory(QStringLiteral("普通纸箱 "));
    QVERIFY(none.ok() && !none.value().has_value());
}

void TestCartonFormula::lineWithoutFormulaTakesAmountRule()
{
    TestDb t;
    QVERIFY(t.ok());
    const int psid = build::customer(t.db(), QStringLiteral("甲"));
    for (const QVariant category : {QVariant(), QVariant(QStringLiteral("胶带"))}) {
        // Both a null category and one with no gs row (胶带) fall back to the plain amount rule: 平方价
        // × 数量 + 单位数量 = 2×3 + 1 = 7. 面积 stays at 0.25 and no allowance is written.
        const int id = build::workingLine(t.db(), psid, QStringLiteral("甲"),
                                          {{Category, category},
                                           {QStringLiteral("平方价"), 2.0},
                                           {QStringLiteral("数量"), 3.0},
                                           {QStringLiteral("单位数量"), 1.0},
                                           {QStringLiteral("面积"), 0.25}});
        QVERIFY(LineCalculator(t.db()).recomputeStored(id).ok());
        QCOMPARE(t.value(QStringLiteral("SELECT 金额 FROM cust_sp WHERE id = %1").arg(id)).toDouble(), 7.0);
        QCOMPARE(t.value(QStringLiteral("SELECT 面积 FROM cust_sp WHERE id = %1").arg(id)).toDouble(), 0.25);
        QVERIFY(t.value(QStringLiteral("SELECT 参数1 FROM cust_sp WHERE id = %1").arg(id)).isNull());
    }
}

void TestCartonFormula::formulaTableKeepsRows()
{
    TestDb t;
    QVERIFY(t.ok());
    FormulaTableService table(t.db());
    auto rows = table.all();
    QVERIFY(rows.ok());
    // The test database seeds two formula rows with 普通纸箱 first; the second is 平卡, which the A25
    // check after saving relies on.
    QCOMPARE(rows.value().size(), 2);
    QCOMPARE(rows.value().first().category, QStringLiteral("普通纸箱"));

    QList<CartonFormula> edited = rows.value();
    edited[1].setCell(25, QStringLiteral("3"));
    CartonFormula added = CartonFormula::defaults();
    added.category = QStringLiteral("天地盖");
    edited.append(added);
    // save updates the edited rows and inserts the new one, writing the new row's id back into the
    // passed list.
    const Status s = table.save(edited);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(edited.last().id > 0);

    QCOMPARE(t.value(QStringLiteral("SELECT A25 FROM gs WHERE 纸箱类别 = '平卡'")).toString(),
             QStringLiteral("3"));
    const QString newRow = QStringLiteral(" FROM gs WHERE 编号 = %1").arg(edited.last().id);
    QCOMPARE(t.value(QStringLiteral("SELECT 纸箱类别") + newRow).toString(), QStringLiteral("天地盖"));
    // A new default row carries the allowance words 参数1/参数2, 纸板单价 in A29 and the 10000 divisor,
    // while dimension cells such as A4 stay NULL.
    QCOMPARE(t.value(QStringLiteral("SELECT A10") + newRow).toString(), QStringLiteral("参数1"));
    QCOMPARE(t.value(QStringLiteral("SELECT A22") + newRow).toString(), QStringLiteral("参数2"));
    QCOMPARE(t.value(QStringLiteral("SELECT A29") + newRow).toString(), QStringLiteral("纸板单价"));
    QCOMPARE(t.value(QStringLiteral("SELECT A31") + newRow).toString(), QStringLiteral("10000"));
    QVERIFY(t.value(QStringLiteral("SELECT A4") + newRow).isNull());

    // Removing by id takes the table back to the two seeded rows.
    QVERIFY(table.remove(edited.last().id).ok());
    QCOMPARE(t.count(QStringLiteral("gs")), 2);
}

QTEST_GUILESS_MAIN(TestCartonFormula)
#include "tst_cartonformula.moc"
