/*
 * Qt Test cases, run without a GUI, exercise CustomerOrderService on a fresh TestDb each. Order
 * headers live in ddM and their lines in ddd, joined by 单据编号, and the djno row holds the month and
 * counter used for numbering. Tests seed rows with the build helpers, set the login right and
 * clock through TestDb, and use fault::refuse and fault::allow to make a table's writes fail, with
 * fault::snapshot to compare table contents before and after. Covered are number allocation,
 * rights and approval, copying, quick entry, amount rounding, the headers query, sheet import and
 * the refusal of negative quantities.
 */
#include "orders/customerorderservice.h"
#include "platform/sheet/sheet.h"
#include "store/rights.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace
{

QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// Builds a header for one customer in 成品仓, dated in March 2024, the same month as the KH202403
// numbers the numbering tests expect.
CustomerOrderHeader orderFor(const QString &customer)
{
    CustomerOrderHeader h;
    h.date = QDate(2024, 3, 5);
    h.customer = customer;
    h.warehouse = QStringLiteral("成品仓");
    h.operatorName = QStringLiteral("admin");
    return h;
}

} // namespace

class TestCustomerOrderService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbering_data();
    void numbering();
    void numbersAreTakenOnlyWhenStored();
    void deleteRights_data();
    void deleteRights();
    void deleteIsOneTransaction();
    void approval();
    void copyCarriesOrderedNotDelivered();
    void quickEntry();
    void approvedOrderTakesNoLines();
    void lineAmountsFollowTheRules();
    void remainingOnlyFilter();
    void importAddsAllOrNothing();
    void negativeQuantityIsRefused_data();
    void negativeQuantityIsRefused();
};

// Worked cases: a 202402 counter of 57 restarts at 0001 in 202403; counter 5 gives 0006; 999 gives
// 1000, padded to four digits; 9999 grows to five digits, 10000, rather than wrapping; a stored
// 0012 beats counter 3, giving 0013, while the non-numeric KH202403手工 is passed over; stored 9999
// and 10000 give 10001, so suffixes are compared as numbers, since as text 9999 sorts after 10000.
void TestCustomerOrderService::numbering_data()
{
    QTest::addColumn<QString>("counterMonth");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new month restarts despite a larger counter")
        << "202402" << 57 << QStringList{"KH2024020057"} << "KH2024030001";
    QTest::newRow("same month follows the counter") << "202403" << 5 << QStringList{} << "KH2024030006";
    QTest::newRow("1000th order") << "202403" << 999 << QStringList{} << "KH2024031000";
    QTest::newRow("past 9999 more digits") << "202403" << 9999 << QStringList{} << "KH20240310000";
    QTest::newRow("counter behind the stored numbers")
        << "202403" << 3 << QStringList{"KH2024030012", "KH202403手工"} << "KH2024030013";
    QTest::newRow("10000 counts after 9999")
        << "202403" << 2 << QStringList{"KH2024039999", "KH20240310000"} << "KH20240310001";
}

void TestCustomerOrderService::numbering()
{
    QFETCH(QString, counterMonth);
    QFETCH(int, counter);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The UPDATE has no WHERE, so it sets every djno row to the given month and counter.
    t.exec(QStringLiteral("UPDATE djno SET 订单日期 = :m, 订单单号 = :n"),
           {{QStringLiteral(":m"), counterMonth}, {QStringLiteral(":n"), counter}});
    // Stored numbers are plain ddM rows with nothing but 单据编号, which is all numbering looks at
    // here.
    for (const QString &n : stored)
        build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), n}});

    CustomerOrderService service(t.ctx());
    // nextNumber only previews: createOrder must then take the very same number, and afterwards
    // the djno month must read 202403.
    auto shown = service.nextNumber();
    QVERIFY2(shown.ok(), qPrintable(shown.error()));
    QCOMPARE(shown.value(), expected);
    auto taken = service.createOrder(orderFor(QStringLiteral("客户甲")));
    QVERIFY2(taken.ok(), qPrintable(taken.error()));
    QCOMPARE(taken.value(), expected);
    QCOMPARE(t.value(QStringLiteral("SELECT 订单日期 FROM djno")).toString(), QStringLiteral("202403"));
}

void TestCustomerOrderService::numbersAreTakenOnlyWhenStored()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    CustomerOrderService service(t.ctx());
    // A new order shown and abandoned leaves the counter alone.
    QCOMPARE(service.nextNumber().value(), QStringLiteral("KH2024030001"));
    QCOMPARE(service.nextNumber().value(), QStringLiteral("KH2024030001"));
    QCOMPARE(service.createOrder(orderFor(QStringLiteral("客户甲"))).value(), QStringLiteral("KH2024030001"));
    QCOMPARE(service.createOrder(orderFor(QStringLiteral("客户乙"))).value(), QStringLiteral("KH2024030002"));

    // A failed store takes no number either.
    fault::refuse(t.db(), QStringLiteral("ddM"), QStringLiteral("INSERT"));
    auto failed = service.createOrder(orderFor(QStringLiteral("客户甲")));
    QVERIFY(!failed.ok());
    QVERIFY(failed.error().contains(fault::DiskFull));
    fault::allow(t.db());
    QCOMPARE(service.createOrder(orderFor(QStringLiteral("客户甲"))).value(), QStringLiteral("KH2024030003"));
}

// An Operator may delete an open order, but once 状态 is 已审核 only Manager may; Finance is refused
// like Operator.
void TestCustomerOrderService::deleteRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("operator, open") << rights::Operator << "" << true;
    QTest::newRow("operator, approved") << rights::Operator << "已审核" << false;
    QTest::newRow("finance, approved") << rights::Finance << "已审核" << false;
    QTest::newRow("manager, approved") << rights::Manager << "已审核" << true;
}

void TestCustomerOrderService::deleteRights()
{
    QFETCH(QString, right);
    QFETCH(QString, status);
    QFETCH(bool, deleted);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}, {col(u"状态"), status}});
    build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), "KH2024030001"}, {col(u"数量"), 5}});
    // This line's number has no header; it shows that deleting KH2024030001 removes only that
    // order's lines.
    build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), "KH2024030002"}, {col(u"数量"), 5}});
    t.loginAs(QStringLiteral("someone"), right);

    const Status s = CustomerOrderService(t.ctx()).deleteOrder(QStringLiteral("KH2024030001"));
    QCOMPARE(s.ok(), deleted);
    if (!deleted)
        QCOMPARE(s.error(), QStringLiteral("订单已审核，要管理员才可以删除！"));
    QCOMPARE(t.count(QStringLiteral("ddM")), deleted ? 0 : 1);
    // Another order's lines are never touched.
    QCOMPARE(t.count(QStringLiteral("ddd")), deleted ? 1 : 2);
}

// The order has a delivered quantity of 4, checked through deliveredQuantity before the delete is
// tried.
void TestCustomerOrderService::deleteIsOneTransaction()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}});
    build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), "KH2024030001"}, {col(u"送货数量"), 4}});
    CustomerOrderService service(t.ctx());
    QCOMPARE(service.deliveredQuantity(QStringLiteral("KH2024030001")).value(), 4.0);

    const QString before = fault::snapshot(t.db(), {QStringLiteral("ddM"), QStringLiteral("ddd")});
    // With the ddM delete made to fail, equal snapshots of both tables show that no ddd line is
    // left deleted either, so the two deletes succeed or fail together.
    fault::refuse(t.db(), QStringLiteral("ddM"), QStringLiteral("DELETE"));
    const Status s = service.deleteOrder(QStringLiteral("KH2024030001"));
    QVERIFY(!s.ok());
    QVERIFY(s.error().contains(QStringLiteral("删除订单没有完成")));
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("ddM"), QStringLiteral("ddd")}), before);
}

void TestCustomerOrderService::approval()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}});
    const int line = build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), "KH2024030001"}});
    t.loginAs(QStringLiteral("clerk"), rights::Operator);
    CustomerOrderService service(t.ctx());
    const QString no = QStringLiteral("KH2024030001");
    // Setting 选择 to 1 ticks the line, so deleteTickedLines has something to remove once approval
    // is withdrawn.
    QVERIFY(service.updateLine(no, line, {{QStringLiteral("选择"), 1}}).ok());

    // After approval each change below is refused with its own message while the Operator is
    // logged in, and the count of 1 shows no line was removed.
    QVERIFY(service.approve(no).ok());
    QCOMPARE(service.approve(no).error(), QStringLiteral("此客户订单已审核,不能再审核!"));
    QCOMPARE(service.deleteTickedLines(no).error(), QStringLiteral("订单已审核，要管理员才可以删除！"));
    QCOMPARE(service.deleteLine(no, 1).error(), QStringLiteral("客户订单已审核,不能删除订单产品!"));
    QCOMPARE(service.withdrawApproval(no).error(), QStringLiteral("要管理员才可以反审核！"));
    QCOMPARE(t.count(QStringLiteral("ddd")), 1);

    // Switching the login to Manager lets the same service withdraw approval, which leaves 状态
    // empty, and after that the ticked line can be deleted.
    t.loginAs(QStringLiteral("boss"), rights::Manager);
    QVERIFY(service.withdrawApproval(no).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT 状态 FROM ddM")).toString(), QString());
    QVERIFY(service.deleteTickedLines(no).ok());
    QCOMPARE(t.count(QStringLiteral("ddd")), 0);
}

void TestCustomerOrderService::copyCarriesOrderedNotDelivered()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The clock is set to April, so the copy takes the first April number, KH2024040001, and
    // today's date rather than the source's 2024-03-01.
    t.setNow(QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
    t.loginAs(QStringLiteral("clerk"), rights::Operator);
    build::row(t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), "KH2024030007"},
                {col(u"客户名称"), "客户甲"},
                {col(u"仓库名称"), "成品仓"},
                {col(u"状态"), "已审核"},
                {col(u"日期"), "2024-03-01"}});
    build::row(t.db(), QStringLiteral("ddd"),
               {{col(u"单据编号"), "KH2024030007"},
                {col(u"商品编号"), "A1"},
                {col(u"数量"), 100},
                {col(u"平方价"), 1.235},
                {col(u"金额"), 123.5},
                {col(u"送货数量"), 60},
                {col(u"剩余数量"), 40},
                {col(u"合同货号"), "HT-9"},
                {col(u"进价"), 50}});

    // The source is approved, yet it can still be copied; the copy comes back open with an empty
    // 状态 and the logged-in clerk as operator.
    auto copied = CustomerOrderService(t.ctx()).copyOrder(QStringLiteral("KH2024030007"));
    QVERIFY2(copied.ok(), qPrintable(copied.error()));
    QCOMPARE(copied.value(), QStringLiteral("KH2024040001"));
    const auto header = CustomerOrderService(t.ctx()).header(copied.value()).value();
    QCOMPARE(header.customer, QStringLiteral("客户甲"));
    QCOMPARE(header.warehouse, QStringLiteral("成品仓"));
    QCOMPARE(header.operatorName, QStringLiteral("clerk"));
    QCOMPARE(header.date, QDate(2024, 4, 2));
    QCOMPARE(header.status, QString());
    const QVariantMap binds{{QStringLiteral(":no"), copied.value()}};
    QCOMPARE(t.value(QStringLiteral("SELECT 数量 FROM ddd WHERE 单据编号 = :no"), binds).toDouble(), 100.0);
    QCOMPARE(t.value(QStringLiteral("SELECT 合同货号 FROM ddd WHERE 单据编号 = :no"), binds).toString(),
             QStringLiteral("HT-9"));
    // Delivery and cost columns (送货数量, 进价) are not carried over and come back null, while 数量, 合同货号
    // and 金额 are.
    QVERIFY(t.value(QStringLiteral("SELECT 送货数量 FROM ddd WHERE 单据编号 = :no"), binds).isNull());
    QVERIFY(t.value(QStringLiteral("SELECT 进价 FROM ddd WHERE 单据编号 = :no"), binds).isNull());
    // 100 × 1.235 = 123.5
    QCOMPARE(t.value(QStringLiteral("SELECT 金额 FROM ddd WHERE 单据编号 = :no"), binds).toDouble(), 123.5);
}

// The stored line code " ZX-100 " has spaces around it, yet typing ZX-1 still raises that line, so
// the comparison ignores the padding.
void TestCustomerOrderService::quickEntry()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::product(t.db(), QStringLiteral("ZX-100"),
                   {{col(u"名称"), "五层纸箱"}, {col(u"规格型号"), "K=K"}, {col(u"纸板单价"), 3.2}});
    build::product(t.db(), QStringLiteral("HZ-1"), {{col(u"名称"), "彩盒一"}});
    build::product(t.db(), QStringLiteral("HZ-2"), {{col(u"名称"), "彩盒二"}});
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}});
    build::row(t.db(), QStringLiteral("ddd"),
               {{col(u"单据编号"), "KH2024030001"},
                {col(u"商品编号"), " ZX-100 "},
                {col(u"数量"), 4},
                {col(u"平方价"), 2.345},
                {col(u"金额"), 9.38}});
    CustomerOrderService service(t.ctx());
    const QString no = QStringLiteral("KH2024030001");

    // One match already on the order: its quantity goes up by one and its amount follows.
    auto raised = service.quickEntry(no, QStringLiteral("ZX-1"));
    QVERIFY2(raised.ok(), qPrintable(raised.error()));
    QCOMPARE(raised.value().kind, CustomerOrderService::QuickEntry::Raised);
    QCOMPARE(t.count(QStringLiteral("ddd")), 1);
    QCOMPARE(t.value(QStringLiteral("SELECT 数量 FROM ddd")).toDouble(), 5.0);
    // 5 × 2.345 = 11.725 → 11.72, half to even
    QCOMPARE(t.value(QStringLiteral("SELECT 金额 FROM ddd")).toDouble(), 11.72);

    // No match: a line carrying the typed code, quantity 1, nothing else.
    auto added = service.quickEntry(no, QStringLiteral("客户新料 "));
    QVERIFY2(added.ok(), qPrintable(added.error()));
    QCOMPARE(added.value().kind, CustomerOrderService::QuickEntry::Added);
    const auto line = service.line(added.value().lineId).value();
    QCOMPARE(line.value(col(u"商品编号")).toString(), QStringLiteral("客户新料 "));
    QCOMPARE(line.value(col(u"数量")).toDouble(), 1.0);
    QVERIFY(line.value(col(u"名称")).isNull());
    // Typed again it is found by its trimmed code and raised.
    QCOMPARE(service.quickEntry(no, QStringLiteral("客户新料")).value().kind,
             CustomerOrderService::QuickEntry::Raised);
    QCOMPARE(service.line(added.value().lineId).value().value(col(u"数量")).toDouble(), 2.0);

    // Several matches: nothing written, the products are handed back.
    auto several = service.quickEntry(no, QStringLiteral("彩盒"));
    QVERIFY2(several.ok(), qPrintable(several.error()));
    QCOMPARE(several.value().kind, CustomerOrderService::QuickEntry::Several);
    QCOMPARE(several.value().candidates.size(), 2);
    QCOMPARE(t.count(QStringLiteral("ddd")), 2);
}

// Every road that adds or changes lines is refused on an approved order; adding, quick entry and
// import share one message, and updating has its own.
void TestCustomerOrderService::approvedOrderTakesNoLines()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}, {col(u"状态"), "已审核"}});
    const int id =
        build::row(t.db(), QStringLiteral("ddd"), {{col(u"单据编号"), "KH2024030001"}, {col(u"数量"), 3}});
    CustomerOrderService service(t.ctx());
    const QString no = QStringLiteral("KH2024030001");
    const QString refusal = QStringLiteral("订单已审核，不能再增加商品!");
    QCOMPARE(service.quickEntry(no, QStringLiteral("X")).error(), refusal);
    QCOMPARE(service.addLine(no, {{col(u"商品编号"), "X"}}).error(), refusal);
    QCOMPARE(service.updateLine(no, id, {{col(u"数量"), 30}}).error(),
             QStringLiteral("订单已审核，不能再修改订单产品!"));
    // Initialized in the order name, columns, rows: one column 商品编号 and one row holding X.
    Sheet sheet{QStringLiteral("订单"), {col(u"商品编号")}, {{QStringLiteral("X")}}};
    QCOMPARE(service.importLines(no, sheet).error(), refusal);
    QCOMPARE(t.count(QStringLiteral("ddd")), 1);
    QCOMPARE(t.value(QStringLiteral("SELECT 数量 FROM ddd")).toDouble(), 3.0);
}

void TestCustomerOrderService::lineAmountsFollowTheRules()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::customer(t.db(), QStringLiteral("客户甲"));
    build::row(t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), "KH2024030001"}, {col(u"客户名称"), "客户甲"}});
    CustomerOrderService service(t.ctx());
    const QString no = QStringLiteral("KH2024030001");

    // Without a carton category: 数量 × 平方价, halves to even; an empty price leaves no amount.
    auto plain = service.addLine(no, {{col(u"数量"), 3}, {col(u"平方价"), 0.875}});
    QVERIFY2(plain.ok(), qPrintable(plain.error()));
    QCOMPARE(service.line(plain.value()).value().value(col(u"金额")).toDouble(), 2.62);
    auto noPrice = service.addLine(no, {{col(u"数量"), 3}});
    QVERIFY(service.line(noPrice.value()).value().value(col(u"金额")).isNull());
    QVERIFY(service.updateLine(no, plain.value(), {{col(u"数量"), 5}}).ok());
    QCOMPARE(service.line(plain.value()).value().value(col(u"金额")).toDouble(), 4.38);

    // With a carton category the line is priced as the entry tab prices it.
    const QString category = t.value(QStringLiteral("SELECT 纸箱类别 FROM gs ORDER BY 编号")).toString();
    if (category.isEmpty())
        QSKIP("the seed ships no carton formula");
    QVariantMap carton{{col(u"纸箱类别"), category}, {col(u"长"), 40},   {col(u"宽"), 30}, {col(u"高"), 20},
                       {col(u"售价"), 3.5},          {col(u"数量"), 100}};
    QVariantMap expected = carton;
    // recompute fills 平方价 and 金额 in the map for customer 客户甲; the stored line must equal it, so
    // addLine prices a carton line the same way recompute does.
    QVERIFY(service.recompute(expected, QStringLiteral("客户甲")).ok());
    QVERIFY(expected.value(col(u"平方价")).toDouble() > 0);
    auto id = service.addLine(no, carton);
    QVERIFY2(id.ok(), qPrintable(id.error()));
    const auto stored = service.line(id.value()).value();
    QCOMPARE(stored.value(col(u"平方价")).toDouble(), expected.value(col(u"平方价")).toDouble());
    QCOMPARE(stored.value(col(u"金额")).toDouble(), expected.value(col(u"金额")).toDouble());
}

void TestCustomerOrderService::remainingOnlyFilter()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Adds a ddd line with the given ordered and delivered quantities; an empty QVariant leaves
    // 送货数量 null.
    const auto add = [&](const char *no, const QVariant &ordered, const QVariant &delivered) {
        build::row(t.db(), QStringLiteral("ddd"),
                   {{col(u"单据编号"), QString::fromLatin1(no)},
                    {col(u"数量"), ordered},
                    {col(u"送货数量"), delivered}});
    };
    for (const char *no : {"KH2024030001", "KH2024030002", "KH2024030003", "KH2024030004"})
        build::row(t.db(), QStringLiteral("ddM"),
                   {{col(u"单据编号"), QString::fromLatin1(no)}, {col(u"客户名称"), "客户甲"}});
    add("KH2024030001", 10, 10);         // fully delivered
    add("KH2024030001", 5, 6);           // over-delivered
    add("KH2024030002", 10, QVariant()); // nothing delivered yet
    add("KH2024030003", 10, 10);
    add("KH2024030003", 8, 3); // one line still open, listed once
    add("KH2024030003", 8, 2);

    // headersQuery only builds SQL text and binds; the lambda runs it itself and returns the 单据编号
    // values in query order.
    const auto numbers = [&](bool remainingOnly, const QString &search) {
        const auto q = CustomerOrderService::headersQuery(remainingOnly, search);
        QSqlQuery query(t.db());
        query.prepare(q.text);
        for (auto it = q.binds.begin(); it != q.binds.end(); ++it)
            query.bindValue(it.key(), it.value());
        QStringList out;
        // On a failed exec the error text is returned as the list, so the QCOMPARE that fails
        // shows it.
        if (!query.exec())
            return QStringList{query.lastError().text()};
        while (query.next())
            out << query.value(col(u"单据编号")).toString();
        return out;
    };
    // Without the filter every header comes back, highest number first.
    QCOMPARE(numbers(false, QString()),
             (QStringList{"KH2024030004", "KH2024030003", "KH2024030002", "KH2024030001"}));
    // Remaining-only keeps an order with a line delivered below its ordered quantity or not
    // delivered at all: 0001 is out (10 of 10, 6 of 5), 0002 is in with null delivery, 0003 is in
    // once despite two open lines, and 0004, with no lines, is out.
    QCOMPARE(numbers(true, QString()), (QStringList{"KH2024030003", "KH2024030002"}));
    // Search text 0002 is matched against the order number, and 客户乙, belonging to no order, finds
    // nothing.
    QCOMPARE(numbers(true, QStringLiteral("0002")), QStringList{"KH2024030002"});
    QCOMPARE(numbers(false, QStringLiteral("客户乙")), QStringList{});
}

void TestCustomerOrderService::importAddsAllOrNothing()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), "KH2024030001"}});
    CustomerOrderService service(t.ctx());
    const QString no = QStringLiteral("KH2024030001");
    Sheet sheet;
    sheet.name = QStringLiteral("订单");
    sheet.columns = {col(u"合同货号"), col(u"商品编号"), col(u"名称"), col(u"数量"),
                     col(u"纸板单价"), col(u"长"),       col(u"单位")};
    sheet.rows = {{"HT-1", "007", "纸箱", "120", "3.5", "40", "个"},
                  {"HT-2", "008", "", "0", "", "", ""},
                  {"HT-3", "009", "彩盒", "12", "2,5", "", ""}};

    auto bad = service.importLines(no, sheet);
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error().contains(QStringLiteral("第4行")) && bad.error().contains(col(u"纸板单价")),
             qPrintable(bad.error()));
    QCOMPARE(t.count(QStringLiteral("ddd")), 0);

    // With the bad row gone, both rows go in and the progress callback sees 1 then 2.
    sheet.rows.removeLast();
    QList<int> progress;
    auto good = service.importLines(no, sheet, [&](int done, int) { progress << done; });
    QVERIFY2(good.ok(), qPrintable(good.error()));
    QCOMPARE(good.value(), 2);
    QCOMPARE(progress, (QList<int>{1, 2}));
    const auto first = t.value(QStringLiteral("SELECT 商品编号 FROM ddd WHERE 合同货号 = 'HT-1'"));
    QCOMPARE(first.toString(), QStringLiteral("007"));
    // The sheet's 纸板单价 column is stored as the line's 售价.
    QCOMPARE(t.value(QStringLiteral("SELECT 售价 FROM ddd WHERE 合同货号 = 'HT-1'")).toDouble(), 3.5);
    // HT-2's quantity of 0 and empty 名称 are stored as null rather than as 0 and an empty string.
    QVERIFY(t.value(QStringLiteral("SELECT 数量 FROM ddd WHERE 合同货号 = 'HT-2'")).isNull());
    QVERIFY(t.value(QStringLiteral("SELECT 名称 FROM ddd WHERE 合同货号 = 'HT-2'")).isNull());
}

void TestCustomerOrderService::negativeQuantityIsRefused_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("new line") << "add";
    QTest::newRow("changed line") << "update";
    QTest::newRow("sheet row") << "import";
}

// Goods coming back go on a delivery note: every road into an order refuses a negative quantity
// and stores nothing of it, while a plain quantity still goes in.
void TestCustomerOrderService::negativeQuantityIsRefused()
{
    QFETCH(QString, road);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QString no = QStringLiteral("KH2024030001");
    build::row(t.db(), QStringLiteral("ddM"), {{col(u"单据编号"), no}, {col(u"客户名称"), "客户甲"}});
    const int id = build::row(t.db(), QStringLiteral("ddd"),
                              {{col(u"单据编号"), no}, {col(u"数量"), 3.0}, {col(u"平方价"), 2.5}});
    CustomerOrderService service(t.ctx());
    // Sends one quantity down the road chosen by the data row: a new line, a change to the seeded
    // line, or a one-row sheet with only 商品编号 and 数量.
    const auto put = [&](const QString &quantity) -> Status {
        if (road == "add")
            return service.addLine(no, {{col(u"数量"), quantity.toDouble()}, {col(u"平方价"), 2.5}}).status();
        if (road == "update")
            return service.updateLine(no, id, {{col(u"数量"), quantity.toDouble()}});
        const Sheet sheet{QStringLiteral("订单"), {col(u"商品编号"), col(u"数量")}, {{"X", quantity}}};
        return service.importLines(no, sheet).status();
    };

    const Status refused = put(QStringLiteral("-5"));
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().contains(QStringLiteral("订单数量不能是负数")), qPrintable(refused.error()));
    // Only the seeded line is present, still at 3.0, so the refused quantity neither added a line
    // nor changed one.
    QCOMPARE(rowText(t.db(), QStringLiteral("SELECT 数量 FROM ddd ORDER BY ID")), QStringLiteral("3.0"));
    const Status taken = put(QStringLiteral("5"));
    QVERIFY2(taken.ok(), qPrintable(taken.error()));
    // Exactly one line holds 5 afterwards, whether the road appended a line or changed the seeded
    // one.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM ddd WHERE 数量 = 5")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestCustomerOrderService)
#include "tst_customerorderservice.moc"
