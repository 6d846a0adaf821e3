/*
 * Tests the working-lines service and the product and order pickers, each case on a fresh test
 * database. Builders seed products (sp), customers, remembered prices (khdj) and orders (ddM
 * heads, ddd lines). The test then drives WorkingLinesService, ProductPicker or OrderPicker, and
 * reads the tables back with raw SQL: cust_sp for working lines, xzcp and xzbj for ticks, and cust
 * for amounts. The checks cover three things: how a new line gets priced, which ticked rows become
 * lines, and how totals and owed amounts are kept.
 */
#include "entry/orderpicker.h"
#include "entry/productpicker.h"
#include "entry/workinglinesservice.h"
#include "masterdata/productpick.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QtTest>

namespace
{

// Default customer name; working lines and price rows are matched by this name as well as by psid.
const QString Customer = QStringLiteral("甲");

// Turns a UTF-16 literal such as u"名称" into a QString, so Chinese column names can be written
// inline.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// Products: P001 and P002 share "箱" in their names, B100 is found by its pinyin code.
void products(TestDb &t)
{
    // P001 carries a 纸板单价 of 2.5 and a 长 of 40. The picker test expects the 2.5 back as the line's
    // 平方价, and the customer-price test checks that the 长 is copied onto the line.
    build::product(t.db(), QStringLiteral("P001"),
                   {{col(u"名称"), QStringLiteral("大纸箱")},
                    {col(u"售价"), 5.0},
                    {col(u"纸板单价"), 2.5},
                    {col(u"长"), 40.0},
                    {col(u"类别"), QStringLiteral("普通纸箱")}});
    build::product(t.db(), QStringLiteral("P002"),
                   {{col(u"名称"), QStringLiteral("小纸箱")}, {col(u"售价"), 3.0}});
    build::product(t.db(), QStringLiteral("B100"),
                   {{col(u"名称"), QStringLiteral("胶带")},
                    {col(u"拼音码"), QStringLiteral("jd")},
                    {col(u"售价"), 1.5}});
}

// Adds one khdj row, the price a customer name is remembered to pay for a product code.
void price(TestDb &t, const QString &code, const QString &customer, double value)
{
    build::row(t.db(), QStringLiteral("khdj"),
               {{col(u"商品编号"), code}, {col(u"客户名称"), customer}, {col(u"客户价格"), value}});
}

} // namespace

class TestWorkingLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pickByCode_data();
    void pickByCode();
    void pickByCodeTakesCustomerPrice();
    void pickerTicksSearchThenConfirms();
    void everyRoadPricesTheLine_data();
    void everyRoadPricesTheLine();
    void orderPickingProposesOrderedQuantity();
    void approvedOrderLinesAreNotDeleted();
    void totalCapitalsAndOwedAmount();
    void lineCommands();
    void headerFields();
};

// Each row gives the typed text, the expected Picked kind (stored as int), and the code of the
// line that should be created, or empty when no line may be written.
void TestWorkingLines::pickByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("product");
    const int added = int(WorkingLinesService::Picked::Kind::Added);
    QTest::newRow("exact code") << "P001" << added << "P001";
    // Spaces around the text are trimmed before matching, and "大纸" occurs only in P001's name, so
    // exactly one product is found.
    QTest::newRow("part of one name") << " 大纸 " << added << "P001";
    QTest::newRow("pinyin code") << "JD" << added << "B100";
    // "纸箱" occurs in both P001's and P002's names, so the result is SeveralMatches and nothing is
    // written.
    QTest::newRow("several") << "纸箱" << int(WorkingLinesService::Picked::Kind::SeveralMatches) << "";
    QTest::newRow("part of several codes")
        << "P00" << int(WorkingLinesService::Picked::Kind::SeveralMatches) << "";
    QTest::newRow("nothing") << "X9" << int(WorkingLinesService::Picked::Kind::NoMatch) << "";
    // Text of spaces only must give NoMatch rather than match every product.
    QTest::newRow("empty") << "  " << int(WorkingLinesService::Picked::Kind::NoMatch) << "";
}

void TestWorkingLines::pickByCode()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(QString, product);
    TestDb t;
    QVERIFY(t.ok());
    products(t);
    const int psid = build::customer(t.db(), Customer);

    // ok() is verified before value() is read; the kind is compared as int because the data column
    // holds int.
    auto r = WorkingLinesService(t.ctx()).pickByCode(psid, Customer, code);
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(int(r.value().kind), kind);
    // Only an Added result writes a row; SeveralMatches and NoMatch leave cust_sp empty.
    QCOMPARE(t.count(QStringLiteral("cust_sp")), product.isEmpty() ? 0 : 1);
    if (!product.isEmpty()) {
        const QString line = QStringLiteral(" FROM cust_sp WHERE id = %1").arg(r.value().lineId);
        QCOMPARE(t.value(QStringLiteral("SELECT 商品编号") + line).toString(), product);
        QCOMPARE(t.value(QStringLiteral("SELECT psid") + line).toInt(), psid);
        QCOMPARE(t.value(QStringLiteral("SELECT 客户名称") + line).toString(), Customer);
        // A line picked by code always starts with quantity 1.
        QCOMPARE(t.value(QStringLiteral("SELECT 数量") + line).toDouble(), 1.0);
    }
}

void TestWorkingLines::pickByCodeTakesCustomerPrice()
{
    TestDb t;
    QVERIFY(t.ok());
    products(t);
    const int psid = build::customer(t.db(), Customer);
    // 乙's row for the same product must be ignored, because the line is for 甲.
    price(t, QStringLiteral("P001"), QStringLiteral("乙"), 9.9);
    price(t, QStringLiteral("P001"), Customer, 4.2);
    price(t, QStringLiteral("P001"), Customer, 4.8); // a second row: the first one counts

    auto r = WorkingLinesService(t.ctx()).pickByCode(psid, Customer, QStringLiteral("P001"));
    QVERIFY(r.ok());
    const QString line = QStringLiteral(" FROM cust_sp WHERE id = %1").arg(r.value().lineId);
    // 甲 has two rows; 4.2 is expected, so the first row beats both the later 4.8 and the list
    // price 5.0.
    QCOMPARE(t.value(QStringLiteral("SELECT 售价") + line).toDouble(), 4.2);
    QCOMPARE(t.value(QStringLiteral("SELECT 长") + line).toDouble(), 40.0);

    // Without a price of its own the customer gets the list price.
    auto other = WorkingLinesService(t.ctx()).pickByCode(psid, Customer, QStringLiteral("P002"));
    // other is not checked with ok(); a failed pick would surface here as a wrong or missing
    // value.
    QCOMPARE(t.value(QStringLiteral("SELECT 售价 FROM cust_sp WHERE id = %1").arg(other.value().lineId))
                 .toDouble(),
             3.0);
}

void TestWorkingLines::pickerTicksSearchThenConfirms()
{
    TestDb t;
    QVERIFY(t.ok());
    products(t);
    const int psid = build::customer(t.db(), Customer);
    price(t, QStringLiteral("P002"), Customer, 2.8);

    // The picker keeps its candidate rows in xzcp; refill fills that table with the products
    // priced for the given customer.
    ProductPicker picker(t.db(), t.ctx().session);
    QVERIFY(picker.refill(Customer).ok());
    auto all = picker.list({});
    QVERIFY(all.ok());
    // Three products listed by code: B100, P001, P002. So index 2 is P002, which has 甲's price 2.8
    // and 客户名称 filled. P001 at index 1 has no price row for 甲, so its 客户名称 stays null.
    QCOMPARE(all.value().size(), 3);
    QCOMPARE(all.value()[0].value(col(u"商品编号")).toString(), QStringLiteral("B100")); // by code
    const QSqlRecord p002 = all.value()[2];
    QCOMPARE(p002.value(col(u"售价")).toDouble(), 2.8);
    QCOMPARE(p002.value(col(u"客户名称")).toString(), Customer);
    QVERIFY(all.value()[1].value(col(u"客户名称")).isNull());

    // A tick set before searching stays; "全选" with a search text ticks only what it finds.
    QVERIFY(picker.setTicked(all.value()[0].value(QStringLiteral("id")).toInt(), true).ok());
    QCOMPARE(picker.list(QStringLiteral(" P001 ")).value().size(), 1);
    // Ticking all while searching "P001" ticks only P001. B100's earlier tick survives, which
    // gives 2 ticked rows, and P002 stays unticked.
    QVERIFY(picker.tickAll(QStringLiteral("P001"), true).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzcp WHERE 选择 = 1")).toInt(), 2);
    QVERIFY(t.value(QStringLiteral("SELECT 选择 FROM xzcp WHERE 商品编号 = 'P002'")).toInt() == 0);

    // confirm writes one cust_sp line per ticked row, returns how many it wrote, and clears every
    // tick afterwards.
    auto added = picker.confirm(psid, Customer);
    QVERIFY2(added.ok(), qPrintable(added.error()));
    QCOMPARE(added.value(), 2);
    QCOMPARE(rowText(t.db(), QStringLiteral("SELECT 商品编号 FROM cust_sp ORDER BY id")),
             QStringLiteral("B100,P001"));
    QCOMPARE(
        t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE psid = %1 AND 客户名称 = '甲'").arg(psid))
            .toInt(),
        2);
    // The piece price of the product becomes the line's 平方价.
    QCOMPARE(t.value(QStringLiteral("SELECT 平方价 FROM cust_sp WHERE 商品编号 = 'P001'")).toDouble(), 2.5);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzcp WHERE 选择 = 1")).toInt(), 0);

    // "反选" unticks the same way.
    QVERIFY(picker.tickAll({}, true).ok());
    QVERIFY(picker.tickAll(QStringLiteral("小"), false).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzcp WHERE 选择 = 1")).toInt(), 2);

    // The list was priced for 甲; confirmed for 乙 the lines take 乙's prices, not 甲's.
    const int other = build::customer(t.db(), QStringLiteral("乙"));
    price(t, QStringLiteral("P001"), QStringLiteral("乙"), 4.2);
    // With all three ticked, confirming for 乙 reprices each line: P001 takes 乙's 4.2, while B100
    // and P002 take list prices 1.5 and 3.0, not 甲's 2.8.
    QVERIFY(picker.tickAll({}, true).ok());
    auto forOther = picker.confirm(other, QStringLiteral("乙"));
    QVERIFY2(forOther.ok(), qPrintable(forOther.error()));
    QCOMPARE(rowText(t.db(),
                     QStringLiteral(
                         "SELECT 商品编号, 售价 FROM cust_sp WHERE psid = %1 AND 客户名称 = '乙' ORDER BY id")
                         .arg(other),
                     QStringLiteral("=")),
             QStringLiteral("B100=1.5,P001=4.2,P002=3.0"));
}

// road names the path that adds the line. expected is the new line's 售价, 平方价, 数量 and 金额 joined by
// "|", with null shown as NULL.
void TestWorkingLines::everyRoadPricesTheLine_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QVariant>("customerPrice"); // 甲's price row for X1; invalid: none
    QTest::addColumn<QString>("expected");       // 售价|平方价|数量|金额 of the new line
    const QVariant none;
    const QVariant remembered(3.6);
    QTest::newRow("code field, list price") << "code" << none << "4.0|1.5|1.0|1.5";
    QTest::newRow("code field, customer's price") << "code" << remembered << "3.6|1.5|1.0|1.5";
    // A null double makes a price row that exists but is empty; the line falls back to the list
    // price 4.0.
    QTest::newRow("code field, customer's empty price")
        << "code" << QVariant(QMetaType(QMetaType::Double)) << "4.0|1.5|1.0|1.5";
    // The picker and the products window add no quantity, so 数量 and 金额 stay NULL.
    QTest::newRow("picker, list price") << "picker" << none << "4.0|1.5|NULL|NULL";
    QTest::newRow("picker, customer's price") << "picker" << remembered << "3.6|1.5|NULL|NULL";
    QTest::newRow("products window, list price") << "products" << none << "4.0|1.5|NULL|NULL";
    QTest::newRow("products window, customer's price") << "products" << remembered << "3.6|1.5|NULL|NULL";
    // The order line keeps its own 3.5 and 2.0, and 金额 = 10 × 2.0 = 20.0, so the amount follows
    // 平方价, not 售价. Without prices the line takes 3.6 and 1.5, giving 10 × 1.5 = 15.0.
    QTest::newRow("order line with its prices") << "order" << remembered << "3.5|2.0|10.0|20.0";
    QTest::newRow("order line without prices") << "bare order" << remembered << "3.6|1.5|10.0|15.0";
}

// The code field, the picker, the products window and the customer's orders all price a new line
// alike: the customer's remembered price, else the product's, and the product's 单价; an order
// line's own prices stay. A line with a quantity gets its amount at once.
void TestWorkingLines::everyRoadPricesTheLine()
{
    QFETCH(QString, road);
    QFETCH(QVariant, customerPrice);
    QFETCH(QString, expected);
    TestDb t;
    QVERIFY(t.ok());
    const QVariantMap product{{col(u"商品编号"), QStringLiteral("X1")},
                              {col(u"名称"), QStringLiteral("隔板")},
                              {col(u"售价"), 4.0},
                              {col(u"纸板单价"), 1.5}};
    build::product(t.db(), QStringLiteral("X1"), product);
    const int psid = build::customer(t.db(), Customer);
    // With an invalid customerPrice no khdj row is written at all, which differs from the
    // empty-price row.
    if (customerPrice.isValid())
        build::row(t.db(), QStringLiteral("khdj"),
                   {{col(u"商品编号"), QStringLiteral("X1")},
                    {col(u"客户名称"), Customer},
                    {col(u"客户价格"), customerPrice}});
    // An earlier line the clerk priced by hand is no new line: nothing touches it.
    build::workingLine(t.db(), psid, Customer,
                       {{col(u"商品编号"), QStringLiteral("X1")}, {col(u"平方价"), 9.9}});

    if (road == "code") {
        auto r = WorkingLinesService(t.ctx()).pickByCode(psid, Customer, QStringLiteral("X1"));
        QVERIFY2(r.ok(), qPrintable(r.error()));
    } else if (road == "picker") {
        ProductPicker picker(t.db(), t.ctx().session);
        QVERIFY(picker.refill(Customer).ok());
        QVERIFY(picker.tickAll({}, true).ok());
        auto added = picker.confirm(psid, Customer);
        QVERIFY2(added.ok(), qPrintable(added.error()));
    } else if (road == "products") {
        // The products window builds the line map from the product itself; the customer name is
        // added by hand before addPickedLine writes it.
        QVariantMap line = productpick::workingLine(product, psid, false);
        line.insert(col(u"客户名称"), Customer);
        auto id = WorkingLinesService(t.ctx()).addPickedLine(line);
        QVERIFY2(id.ok(), qPrintable(id.error()));
    } else {
        // Order D1 belongs to 甲 and has one ddd line of quantity 10. Only the "order" road gives
        // that line its own prices.
        build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "D1"}, {col(u"客户名称"), Customer}});
        QVariantMap orderLine{{col(u"单据编号"), "D1"}, {col(u"商品编号"), "X1"}, {col(u"数量"), 10.0}};
        if (road == "order") {
            orderLine.insert(col(u"售价"), 3.5);
            orderLine.insert(col(u"平方价"), 2.0);
        }
        OrderPicker picker(t.db(), t.ctx().session);
        // build::row returns the new ddd id, which is ticked directly.
        QVERIFY(picker.setTicked(build::row(t.db(), QStringLiteral("ddd"), orderLine), true).ok());
        auto added = picker.confirm(psid, QStringLiteral("D1"));
        QVERIFY2(added.ok(), qPrintable(added.error()));
    }
    // The first row is the hand-priced line built earlier, still untouched; the new line must
    // follow it after the comma.
    QCOMPARE(rowText(t.db(), QStringLiteral("SELECT 售价, 平方价, 数量, 金额 FROM cust_sp ORDER BY id")),
             QStringLiteral("NULL|9.9|NULL|NULL,") + expected);
}

void TestWorkingLines::orderPickingProposesOrderedQuantity()
{
    TestDb t;
    QVERIFY(t.ok());
    // The customer carries 参数1 = 3 and 参数2 = 5, which confirm is expected to copy onto each line.
    const int psid = build::customer(t.db(), Customer, 0, {{col(u"参数1"), 3.0}, {col(u"参数2"), 5.0}});
    build::customer(t.db(), QStringLiteral("乙"));
    auto order = [&](const QString &no, const QString &customer) {
        build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), no}, {col(u"客户名称"), customer}});
    };
    OrderPicker picker(t.db(), t.ctx().session);
    // Adds one ddd line with fixed attributes and sets its tick. The checks below expect 合同货号 to
    // land in 采购单号, 纸质 in 规格型号 and 进价 50 in 单位数量.
    auto orderLine = [&](const QString &no, const QString &code, double ordered, const QVariant &delivered,
                         bool ticked) {
        const int id = build::row(t.db(), QStringLiteral("ddd"),
                                  {{col(u"单据编号"), no},
                                   {col(u"商品编号"), code},
                                   {col(u"名称"), code},
                                   {col(u"合同货号"), QString(QStringLiteral("HT-") + code)},
                                   {col(u"纸质"), QStringLiteral("AB楞")},
                                   {col(u"单位"), QStringLiteral("个")},
                                   {col(u"售价"), 3.5},
                                   {col(u"长"), 40.0},
                                   {col(u"数量"), ordered},
                                   {col(u"送货数量"), delivered},
                                   {col(u"进价"), 50.0}});
        QVERIFY(picker.setTicked(id, ticked).ok());
    };
    order(QStringLiteral("D2"), Customer);
    orderLine(QStringLiteral("D2"), QStringLiteral("P001"), 100, QVariant(), true);
    orderLine(QStringLiteral("D2"), QStringLiteral("P002"), 50, 50.0, true);
    orderLine(QStringLiteral("D2"), QStringLiteral("P003"), 20, QVariant(), false);
    order(QStringLiteral("D1"), Customer);
    // D1 is fully delivered, so orders() should leave it out. D3 is partly delivered (4 of 10) and
    // stays, and D9 belongs to 乙.
    orderLine(QStringLiteral("D1"), QStringLiteral("P004"), 10, 10.0, false); // fully delivered
    order(QStringLiteral("D3"), Customer);
    orderLine(QStringLiteral("D3"), QStringLiteral("P005"), 10, 4.0, false);
    order(QStringLiteral("D9"), QStringLiteral("乙"));
    orderLine(QStringLiteral("D9"), QStringLiteral("P006"), 10, QVariant(), true);

    auto orders = picker.orders(Customer);
    QVERIFY2(orders.ok(), qPrintable(orders.error()));
    QStringList numbers;
    for (const QSqlRecord &r : orders.value())
        numbers << r.value(col(u"单据编号")).toString();
    QCOMPARE(numbers, QStringList({QStringLiteral("D2"), QStringLiteral("D3")}));
    // The search text "3" narrows the list to D3 only.
    QCOMPARE(picker.orders(Customer, QStringLiteral("3")).value().size(), 1);

    // Only D2's ticked lines are added: P001 and P002. P003 is unticked, and P006 is ticked but
    // belongs to D9.
    auto added = picker.confirm(psid, QStringLiteral("D2"));
    QVERIFY2(added.ok(), qPrintable(added.error()));
    QCOMPARE(added.value(), 2);
    const QString p001 = QStringLiteral(" FROM cust_sp WHERE 商品编号 = 'P001'");
    QCOMPARE(t.value(QStringLiteral("SELECT 数量") + p001).toDouble(), 100.0); // ordered, not remaining
    QCOMPARE(t.value(QStringLiteral("SELECT 参数1") + p001).toDouble(), 3.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 参数2") + p001).toDouble(), 5.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 采购单号") + p001).toString(), QStringLiteral("HT-P001"));
    QCOMPARE(t.value(QStringLiteral("SELECT 规格型号") + p001).toString(), QStringLiteral("AB楞"));
    QCOMPARE(t.value(QStringLiteral("SELECT 单位数量") + p001).toDouble(), 50.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 单据编号") + p001).toString(), QStringLiteral("D2"));
    QCOMPARE(t.value(QStringLiteral("SELECT 订单行号") + p001).toInt(),
             t.value(QStringLiteral("SELECT ID FROM ddd WHERE 商品编号 = 'P001'")).toInt());
    QCOMPARE(t.value(QStringLiteral("SELECT psid") + p001).toInt(), psid);
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称") + p001).toString(), Customer);
    // P002 is already fully delivered, yet its line still takes the ordered 50.
    QCOMPARE(t.value(QStringLiteral("SELECT 数量 FROM cust_sp WHERE 商品编号 = 'P002'")).toDouble(), 50.0);
    // Every tick of the clerk is cleared, the other customer's too; delivered quantities wait for
    // the note.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj")).toInt(), 0);
    QVERIFY(t.value(QStringLiteral("SELECT 送货数量 FROM ddd WHERE 商品编号 = 'P001'")).isNull());

    // Picking the same line again adds it again.
    const int id = t.value(QStringLiteral("SELECT ID FROM ddd WHERE 商品编号 = 'P001'")).toInt();
    QVERIFY(picker.setTicked(id, true).ok());
    QCOMPARE(picker.confirm(psid, QStringLiteral("D2")).value(), 1);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*)") + p001).toInt(), 2);
}

void TestWorkingLines::approvedOrderLinesAreNotDeleted()
{
    TestDb t;
    QVERIFY(t.ok());
    // D1 is marked 已审核 and D2 is not. Each order gets one ticked line and one unticked line.
    build::row(t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), QStringLiteral("D1")}, {col(u"状态"), QStringLiteral("已审核")}});
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), QStringLiteral("D2")}});
    OrderPicker picker(t.db(), t.ctx().session);
    for (const QString no : {QStringLiteral("D1"), QStringLiteral("D2")}) {
        QVERIFY(
            picker.setTicked(build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), no}}), true).ok());
        build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), no}});
    }
    // The approved order is refused with the message below and keeps both lines. D2 loses only its
    // ticked line.
    const Status refused = picker.deleteTicked(QStringLiteral("D1"));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error(), QStringLiteral("订单已审核，要管理员才可以删除！"));
    QVERIFY(picker.deleteTicked(QStringLiteral("D2")).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM ddd WHERE 单据编号 = 'D1'")).toInt(), 2);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM ddd WHERE 单据编号 = 'D2'")).toInt(), 1);
}

void TestWorkingLines::totalCapitalsAndOwedAmount()
{
    TestDb t;
    QVERIFY(t.ok());
    const int psid = build::customer(t.db(), Customer);
    const int other = build::customer(t.db(), QStringLiteral("乙"));
    build::workingLine(t.db(), psid, Customer, {{col(u"金额"), 100.5}});
    build::workingLine(t.db(), psid, Customer, {{col(u"金额"), 200.25}});
    build::workingLine(t.db(), psid, Customer); // no amount
    build::workingLine(t.db(), other, QStringLiteral("乙"), {{col(u"金额"), 1000.0}});

    WorkingLinesService s(t.ctx());
    // 100.5 + 200.25 = 300.75. The line without an amount adds nothing, 乙's 1000 is excluded, and
    // an unknown name gives 0.
    QCOMPARE(s.workingTotal(Customer).value(), 300.75);
    QCOMPARE(s.workingTotal(QStringLiteral("无此客户")).value(), 0.0);
    QCOMPARE(WorkingLinesService::capitalsText(300.75), QStringLiteral("人民币叁佰圆柒角伍分"));

    const QString amounts = QStringLiteral("SELECT 已收金额, 欠款金额 FROM cust WHERE psid = %1").arg(psid);
    // The text is trimmed and parsed. Owed = 300.75 − 100.1 = 200.65, and both amounts are stored
    // on the cust row.
    auto owed = s.setReceived(psid, QStringLiteral(" 100.1 "));
    QVERIFY2(owed.ok(), qPrintable(owed.error()));
    QCOMPARE(owed.value(), 200.65);
    QCOMPARE(rowText(t.db(), amounts, QStringLiteral("/")), QStringLiteral("100.1/200.65"));

    // Text that is not a number: a clear message and the amounts stay as they were.
    auto bad = s.setReceived(psid, QStringLiteral("abc"));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error().contains(QStringLiteral("abc")), qPrintable(bad.error()));
    QCOMPARE(rowText(t.db(), amounts, QStringLiteral("/")), QStringLiteral("100.1/200.65"));

    // Lines changed: the owed amount follows from the stored received amount.
    build::workingLine(t.db(), psid, Customer, {{col(u"金额"), 9.25}});
    // The total grows to 310.0, and 310.0 − 100.1 = 209.9 uses the received amount already stored.
    QCOMPARE(s.refreshOwed(psid).value(), 209.9);

    // Nothing moved, nothing written: leaving a cell does not touch the customer row (a clerk
    // editing the customer elsewhere is not overwritten), while a real change still is written.
    fault::refuse(t.db(), QStringLiteral("cust"), QStringLiteral("UPDATE"));
    QVERIFY(s.refreshOwed(psid).ok());
    QVERIFY(s.setReceived(psid, QStringLiteral("100.1")).ok());
    QVERIFY(!s.setReceived(psid, QStringLiteral("100.2")).ok());
    fault::allow(t.db());

    // Empty text stores a NULL received amount, so the whole 310.0 is owed.
    QCOMPARE(s.setReceived(psid, QString()).value(), 310.0);
    QCOMPARE(rowText(t.db(), amounts, QStringLiteral("/")), QStringLiteral("NULL/310.0"));
}

void TestWorkingLines::lineCommands()
{
    TestDb t;
    QVERIFY(t.ok());
    const int psid = build::customer(t.db(), Customer);
    const int other = build::customer(t.db(), QStringLiteral("乙"));
    // 乙's line shows that lines() and deleteAll() act on 甲's lines only.
    build::workingLine(t.db(), other, QStringLiteral("乙"));
    WorkingLinesService s(t.ctx());

    // addEmptyLine returns the id of the new line, which appears first in lines().
    auto first = s.addEmptyLine(psid, Customer);
    auto second = s.addEmptyLine(psid, Customer);
    QVERIFY(first.ok() && second.ok());
    auto lines = s.lines(Customer);
    QCOMPARE(lines.value().size(), 2);
    QCOMPARE(lines.value()[0].value(QStringLiteral("id")).toInt(), first.value());
    QCOMPARE(lines.value()[1].value(QStringLiteral("psid")).toInt(), psid);

    QVERIFY(s.deleteLine(first.value()).ok());
    QCOMPARE(s.lines(Customer).value().size(), 1);
    QVERIFY(s.deleteAll(Customer).ok());
    QCOMPARE(s.lines(Customer).value().size(), 0);
    // Only 乙's line is left in the table.
    QCOMPARE(t.count(QStringLiteral("cust_sp")), 1);
}

void TestWorkingLines::headerFields()
{
    TestDb t;
    QVERIFY(t.ok());
    const int psid = build::customer(t.db(), Customer);
    WorkingLinesService s(t.ctx());
    // writeHeader writes the given columns to the customer row, and customer(psid) reads them
    // back.
    QVERIFY(s.writeHeader(psid, {{col(u"送货车牌"), QStringLiteral("粤B12345")},
                                 {col(u"业务员"), QStringLiteral("张三")}})
                .ok());
    auto row = s.customer(psid);
    QVERIFY(row.ok());
    QCOMPARE(row.value().value(col(u"送货车牌")).toString(), QStringLiteral("粤B12345"));
    QCOMPARE(row.value().value(col(u"业务员")).toString(), QStringLiteral("张三"));

    // Only header columns; the name changes through the tree's rename.
    QVERIFY(!s.writeHeader(psid, {{col(u"客户名称"), QStringLiteral("x")}}).ok());
    // An unknown psid is reported as an error, not as an empty row.
    QVERIFY(!s.customer(9999).ok());
}

QTEST_GUILESS_MAIN(TestWorkingLines)
#include "tst_workinglines.moc"
