/*
 * Drives CustomerOrderSheetImport against a fresh TestDb to check how an order sheet becomes
 * working lines in cust_sp for one customer. A row becomes a line when its name, unit and customer
 * name match a product's own 名称, 单位 and 客户名称, with the name matched after surrounding spaces are
 * trimmed. Each line is stamped with the ordering customer, and every other row is counted as
 * skipped. The second test checks that the import is all-or-nothing: a bad cell, a missing column,
 * a refused insert or another account's hold on the list each return an error and leave cust_sp
 * equal to the snapshot taken beforehand.
 */
#include "orders/customerordersheetimport.h"
#include "platform/sheet/sheet.h"
#include "store/workinglisthold.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace
{

// Turns a UTF-16 literal into a QString; every Chinese column name the tests compare goes through
// it.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// The four columns are in the order each row below fills them: name, unit, customer name,
// quantity.
Sheet orderSheet(const QList<QStringList> &rows)
{
    Sheet s;
    s.name = QStringLiteral("订单");
    s.columns = {col(u"名称"), col(u"单位"), col(u"客户名称"), col(u"数量")};
    s.rows = rows;
    return s;
}

} // namespace

class TestCustomerOrderSheetImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyMatchingRowsBecomeLines();
    void badRowAddsNothing();
};

void TestCustomerOrderSheetImport::onlyMatchingRowsBecomeLines()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const int psid = build::customer(t.db(), QStringLiteral("客户甲"));
    build::product(t.db(), QStringLiteral("A1"),
                   {{col(u"名称"), "纸箱"},
                    {col(u"单位"), "个"},
                    {col(u"客户名称"), "客户乙"},
                    {col(u"售价"), 0.125},
                    {col(u"规格型号"), "K=K"},
                    {col(u"类别"), "三层"}});
    build::product(
        t.db(), QStringLiteral("A2"),
        {{col(u"名称"), "纸箱"}, {col(u"单位"), "箱"}, {col(u"客户名称"), "客户乙"}, {col(u"售价"), 2}});
    build::product(t.db(), QStringLiteral("A3"),
                   {{col(u"名称"), "纸箱"}, {col(u"单位"), "个"}, {col(u"客户名称"), "客户丙"}});
    // Counted beforehand so the check below measures only the lines this import adds.
    const int before = t.count(QStringLiteral("cust_sp"));

    // Six rows give three matches: A1 at 3 × 0.125 = 0.375, A2 with quantity 0, and A1 again at 1
    // × 0.125. The spaces around the first name must not stop the match.
    const Sheet sheet = orderSheet({{" 纸箱 ", "个", "客户乙", "3"}, // A1: 0.375 → 0.38 (half to even)
                                    {"纸箱", "箱", "客户乙", "0"},   // A2 without a quantity
                                    {"纸箱", "只", "客户乙", "5"},   // no such unit: passed over
                                    {"彩盒", "个", "客户乙", "5"},   // no such name
                                    {"纸箱", "个", "客户丁", "5"},   // another customer's product
                                    {"纸箱", "个", "客户乙", "1"}}); // 0.125 → 0.12
    auto outcome = CustomerOrderSheetImport(t.db()).intoWorkingLines(psid, QStringLiteral("客户甲"), sheet);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
    QCOMPARE(outcome.value().added, 3);
    QCOMPARE(outcome.value().skipped, 3);
    QCOMPARE(t.count(QStringLiteral("cust_sp")), before + 3);

    const QVariantMap binds{{QStringLiteral(":psid"), psid}};
    // Reads one column of this customer's lines in insertion order, so indexes 0 to 2 line up with
    // the three matching sheet rows.
    const auto lines = [&](const char *column) {
        QSqlQuery q(t.db());
        q.prepare(QStringLiteral("SELECT %1 FROM cust_sp WHERE psid = :psid ORDER BY id")
                      .arg(QString::fromUtf8(column)));
        q.bindValue(QStringLiteral(":psid"), psid);
        q.exec();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    };
    QCOMPARE(lines("商品编号"), (QVariantList{"A1", "A2", "A1"}));
    QCOMPARE(lines("客户名称"), (QVariantList{"客户甲", "客户甲", "客户甲"}));
    const QVariantList amounts = lines("金额");
    QCOMPARE(amounts.at(0).toDouble(), 0.38);
    // A zero quantity still gives a line, with amount 0 and, as checked below, a NULL quantity.
    QCOMPARE(amounts.at(1).toDouble(), 0.0);
    QCOMPARE(amounts.at(2).toDouble(), 0.12);
    QVERIFY(lines("数量").at(1).isNull());
    // Fields the sheet has no column for are copied from the matched product.
    QCOMPARE(lines("规格型号").at(0).toString(), QStringLiteral("K=K"));
    QCOMPARE(lines("类别").at(0).toString(), QStringLiteral("三层"));
}

void TestCustomerOrderSheetImport::badRowAddsNothing()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const int psid = build::customer(t.db(), QStringLiteral("客户甲"));
    build::product(t.db(), QStringLiteral("A1"),
                   {{col(u"名称"), "纸箱"}, {col(u"单位"), "个"}, {col(u"客户名称"), "客户甲"}});
    const QString before = fault::snapshot(t.db(), {QStringLiteral("cust_sp")});

    auto bad = CustomerOrderSheetImport(t.db()).intoWorkingLines(
        psid, QStringLiteral("客户甲"),
        orderSheet({{"纸箱", "个", "客户甲", "3"}, {"纸箱", "个", "客户甲", "三"}}));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error().contains(QStringLiteral("第3行")) && bad.error().contains(col(u"数量")),
             qPrintable(bad.error()));
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("cust_sp")}), before);

    Sheet missing = orderSheet({{"纸箱", "个", "客户甲", "3"}});
    missing.columns.removeLast();
    QVERIFY(!CustomerOrderSheetImport(t.db()).intoWorkingLines(psid, QStringLiteral("客户甲"), missing).ok());

    // Makes INSERTs into cust_sp fail until fault::allow, so the import's error text and the
    // unchanged snapshot can be checked.
    fault::refuse(t.db(), QStringLiteral("cust_sp"), QStringLiteral("INSERT"));
    auto refused = CustomerOrderSheetImport(t.db()).intoWorkingLines(
        psid, QStringLiteral("客户甲"), orderSheet({{"纸箱", "个", "客户甲", "3"}}));
    QVERIFY(!refused.ok());
    QVERIFY(refused.error().contains(fault::DiskFull));
    fault::allow(t.db());
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("cust_sp")}), before);

    // Another clerk has the customer's list open: nothing goes into it.
    AppContext other;
    other.connectionName = t.ctx().connectionName;
    other.clock = [&t] { return t.ctx().now(); };
    other.account = {QStringLiteral("李四"), QStringLiteral("操作")};
    // Another account takes the hold first, on the same connection and clock, and take() reports
    // the hold as that account's own.
    QVERIFY(WorkingListHold(other).take(psid).value().mine);
    const WorkingListHold mine(t.ctx());
    CustomerOrderSheetImport held(t.db());
    held.setHold(&mine);
    auto notHis =
        held.intoWorkingLines(psid, QStringLiteral("客户甲"), orderSheet({{"纸箱", "个", "客户甲", "3"}}));
    QVERIFY(!notHis.ok());
    QVERIFY2(notHis.error().startsWith(QStringLiteral("李四 正在为该客户开单")), qPrintable(notHis.error()));
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("cust_sp")}), before);
}

QTEST_GUILESS_MAIN(TestCustomerOrderSheetImport)
#include "tst_customerordersheetimport.moc"
