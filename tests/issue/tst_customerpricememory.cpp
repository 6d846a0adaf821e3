/*
 * Tests the two functions of customerpricememory on a fresh database. RememberCustomerPrices turns
 * a customer's working lines into khdj price rows. AppendNewProducts adds products to sp for line
 * codes not yet known, but only when 是否追加 in 销货单位 is set. Both are run twice to show that
 * repeating them changes nothing further.
 */
#include "issue/customerpricememory.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace customerpricememory;

class TestCustomerPriceMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void remembersEveryLinePriceOfThisCustomer();
    void appendsUnknownProductsOnlyWhenSwitchedOn();
};

void TestCustomerPriceMemory::remembersEveryLinePriceOfThisCustomer()
{
    TestDb t;
    const QSqlDatabase db = t.db();
    // 甲 already has a remembered price of 1.0 for P001, and 乙 has 9.0 for the same product.
    const int psid = build::customer(db, QStringLiteral("甲"));
    build::row(db, QStringLiteral("khdj"),
               {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                {QStringLiteral("客户名称"), QStringLiteral("甲")},
                {QStringLiteral("客户价格"), 1.0}});
    build::row(db, QStringLiteral("khdj"),
               {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                {QStringLiteral("客户名称"), QStringLiteral("乙")},
                {QStringLiteral("客户价格"), 9.0}});
    build::workingLine(db, psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("P001")}, {QStringLiteral("售价"), 3.5}});
    // No quantity: remembered all the same.
    build::workingLine(db, psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("P002")}, {QStringLiteral("售价"), 4.0}});
    // A line with an empty code is skipped; no price row with an empty code may appear.
    build::workingLine(db, psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QString()}, {QStringLiteral("售价"), 8.0}});
    // A code on two lines: one price row, the later line's price.
    build::workingLine(db, psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("P002")}, {QStringLiteral("售价"), 4.5}});

    // The second run must neither add rows nor change any price.
    QVERIFY(RememberCustomerPrices(db, QStringLiteral("甲"), QStringLiteral("K01")).ok());
    QVERIFY(RememberCustomerPrices(db, QStringLiteral("甲"), QStringLiteral("K01")).ok());

    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral(
        "SELECT 客户名称, 商品编号, 客户价格, 客户编号 FROM khdj ORDER BY 客户名称, 商品编号")));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString());
    // 乙's row is untouched. 甲's existing P001 row takes 3.5 and keeps its empty 客户编号. P002 gets a
    // new row with K01 and the later line's 4.5. toString shows 9.0 as "9".
    QCOMPARE(rows, QStringList({QStringLiteral("乙 P001 9 "), QStringLiteral("甲 P001 3.5 "),
                                QStringLiteral("甲 P002 4.5 K01")}));
}

void TestCustomerPriceMemory::appendsUnknownProductsOnlyWhenSwitchedOn()
{
    TestDb t;
    const QSqlDatabase db = t.db();
    const int psid = build::customer(db, QStringLiteral("甲"));
    build::product(db, QStringLiteral("P001"));
    // The code has surrounding spaces; since only one N1 product results, " N1 " and "N1" are
    // treated as the same code.
    const QVariantMap newLine{{QStringLiteral("商品编号"), QStringLiteral(" N1 ")},
                              {QStringLiteral("名称"), QStringLiteral("新箱")},
                              {QStringLiteral("规格型号"), QStringLiteral("AB楞")},
                              {QStringLiteral("长"), 30.0},
                              {QStringLiteral("售价"), 2.5},
                              {QStringLiteral("平方价"), 1.8}};
    build::workingLine(db, psid, QStringLiteral("甲"), newLine);
    build::workingLine(db, psid, QStringLiteral("甲"), {{QStringLiteral("商品编号"), QStringLiteral("N1")}});
    build::workingLine(db, psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("P001")}});
    build::workingLine(db, psid, QStringLiteral("甲"), {{QStringLiteral("商品编号"), QString()}});

    // With the flag at 0 nothing is added, and sp keeps only P001.
    t.exec(QStringLiteral("UPDATE 销货单位 SET 是否追加 = 0"));
    QVERIFY(AppendNewProducts(db, QStringLiteral("甲")).ok());
    QCOMPARE(t.count(QStringLiteral("sp")), 1);

    t.exec(QStringLiteral("UPDATE 销货单位 SET 是否追加 = 1"));
    QVERIFY(AppendNewProducts(db, QStringLiteral("甲")).ok());
    // The second run adds nothing more: sp ends with P001 and N1.
    QVERIFY(AppendNewProducts(db, QStringLiteral("甲")).ok());
    QCOMPARE(t.count(QStringLiteral("sp")), 2);
    QSqlQuery q(db);
    QVERIFY(q.exec(
        QStringLiteral("SELECT 名称, 规格型号, 长, 售价, 纸板单价, 客户名称 FROM sp WHERE 商品编号 = 'N1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("新箱"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("AB楞"));
    QCOMPARE(q.value(2).toDouble(), 30.0);
    QCOMPARE(q.value(3).toDouble(), 2.5);
    // The line's 平方价 1.8 lands in the product's 纸板单价, and the customer name is recorded on the
    // product.
    QCOMPARE(q.value(4).toDouble(), 1.8);
    QCOMPARE(q.value(5).toString(), QStringLiteral("甲"));
}

QTEST_GUILESS_MAIN(TestCustomerPriceMemory)
#include "tst_customerpricememory.moc"
