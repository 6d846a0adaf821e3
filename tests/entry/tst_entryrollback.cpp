/*
 * Checks that three entry operations undo all of their writes when the database refuses a
 * statement partway through: the product picker's confirm, the order picker's confirm and the
 * formula table's save. Each test builds a fresh TestDb and sets up rows. It takes a
 * fault::snapshot of the tables the operation touches, then installs fault::refuse on one table
 * and statement kind before running the operation. expectFailure then checks the returned status,
 * and a second snapshot must equal the first. The formula case is data-driven, so the refused
 * statement falls either after the updates or after the insert of a new row.
 */
#include "entry/formulatableservice.h"
#include "entry/orderpicker.h"
#include "entry/productpicker.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QtTest>

// Each operation here writes several tables or rows in one transaction; a write refused midway
// must leave every table as it was and say what was being done and why it failed.
namespace
{

// The same name is passed to the builders and to the picker calls, so refill and confirm look up
// the customer the test created.
const QString Customer = QStringLiteral("甲");

QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// A refused write must come back as a failed status whose message carries both the step being done
// and the injected fault's text. A failing QVERIFY here returns only from this helper, so the
// calling test goes on to its snapshot comparison with the failure already recorded.
void expectFailure(const Status &s, const QString &doing)
{
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains(doing), qPrintable(s.error()));
    QVERIFY2(s.error().contains(fault::DiskFull), qPrintable(s.error()));
}

} // namespace

class TestEntryRollback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void productPickerConfirm();
    void orderPickerConfirm();
    void formulaTableSave_data();
    void formulaTableSave();
};

void TestEntryRollback::productPickerConfirm()
{
    TestDb t;
    QVERIFY(t.ok());
    build::product(t.db(), QStringLiteral("P001"), {{col(u"名称"), QStringLiteral("大纸箱")}});
    build::product(t.db(), QStringLiteral("P002"), {{col(u"名称"), QStringLiteral("小纸箱")}});
    const int psid = build::customer(t.db(), Customer);
    build::workingLine(t.db(), psid, Customer, {{col(u"商品编号"), QStringLiteral("P009")}});
    ProductPicker picker(t.db(), t.ctx().session);
    // The picker must hold both products and have them ticked before the fault is installed, or
    // confirm would have nothing to add.
    QVERIFY(picker.refill(Customer).ok());
    QVERIFY(picker.tickAll({}, true).ok());

    const QStringList tables{QStringLiteral("cust_sp"), QStringLiteral("xzcp")};
    // The snapshot is taken after all setup, so only the writes made by confirm can make the two
    // snapshots differ.
    const QString before = fault::snapshot(t.db(), tables);
    // The lines go in first; clearing the ticks afterwards fails.
    fault::refuse(t.db(), QStringLiteral("xzcp"), QStringLiteral("UPDATE"));
    const Result<int> added = picker.confirm(psid, Customer);
    expectFailure(added.status(), QStringLiteral("所选产品没有加入送货清单"));
    // Equal snapshots mean the lines already written to cust_sp were undone together with the
    // refused UPDATE on xzcp.
    QCOMPARE(fault::snapshot(t.db(), tables), before);
}

void TestEntryRollback::orderPickerConfirm()
{
    TestDb t;
    QVERIFY(t.ok());
    const int psid = build::customer(t.db(), Customer);
    // The order header D1 belongs to the test customer; the detail rows below carry the same order
    // number.
    build::row(t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), QStringLiteral("D1")}, {col(u"客户名称"), Customer}});
    OrderPicker picker(t.db(), t.ctx().session);
    // build::row's result is passed to setTicked, and each tick must succeed, so both detail lines
    // are ticked before confirm runs.
    for (const char16_t *code : {u"P001", u"P002"})
        QVERIFY(picker
                    .setTicked(build::row(t.db(), QStringLiteral("ddd"),
                                          {{col(u"单据编号"), QStringLiteral("D1")},
                                           {col(u"商品编号"), QString::fromUtf16(code)},
                                           {col(u"数量"), 10.0}}),
                               true)
                    .ok());

    // The lines are added; clearing the clerk's ticks after them fails.
    const QStringList tables{QStringLiteral("cust_sp"), QStringLiteral("ddd"), QStringLiteral("ddM"),
                             QStringLiteral("xzbj")};
    const QString before = fault::snapshot(t.db(), tables);
    fault::refuse(t.db(), QStringLiteral("xzbj"), QStringLiteral("DELETE"));
    // This confirm is keyed by the order number rather than the customer name.
    const Result<int> added = picker.confirm(psid, QStringLiteral("D1"));
    expectFailure(added.status(), QStringLiteral("订单产品没有加入送货清单"));
    QCOMPARE(fault::snapshot(t.db(), tables), before);
}

void TestEntryRollback::formulaTableSave_data()
{
    // In the first row, both stored formulas are updated before the new row's INSERT is refused,
    // so the error names the new row's category. In the second row, the new row is inserted first
    // and the first UPDATE fails, so the error names a stored row's category.
    QTest::addColumn<bool>("newRowFirst");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("failingCategory");
    QTest::newRow("insert after updates") << false << QStringLiteral("INSERT") << QStringLiteral("天地盖");
    QTest::newRow("update after an insert") << true << QStringLiteral("UPDATE") << QStringLiteral("普通纸箱");
}

void TestEntryRollback::formulaTableSave()
{
    QFETCH(bool, newRowFirst);
    QFETCH(QString, refused);
    QFETCH(QString, failingCategory);
    TestDb t;
    QVERIFY(t.ok());
    FormulaTableService table(t.db());
    const auto stored = table.all();
    QVERIFY(stored.ok());
    QList<CartonFormula> rows = stored.value();
    // TestDb starts with exactly two stored formulas, which fixes index 2 as the appended row's
    // position.
    QCOMPARE(rows.size(), 2);
    // Changing cell 25 in every stored row gives save an UPDATE to issue for each of them.
    for (CartonFormula &f : rows)
        f.setCell(25, QStringLiteral("3"));
    CartonFormula added = CartonFormula::defaults();
    added.category = QStringLiteral("天地盖");
    if (newRowFirst)
        rows.prepend(added);
    else
        rows.append(added);

    const QString before = fault::snapshot(t.db(), {QStringLiteral("gs")});
    fault::refuse(t.db(), QStringLiteral("gs"), refused);
    // The expected message puts the failing category inside the 计算公式没有保存 text, so the check shows
    // which row's write was refused.
    expectFailure(table.save(rows), QStringLiteral("计算公式没有保存（纸箱类别“%1”）").arg(failingCategory));
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("gs")}), before);
    // The new row did not get a number that the table does not hold.
    QCOMPARE(rows[newRowFirst ? 0 : 2].id, 0);
}

QTEST_GUILESS_MAIN(TestEntryRollback)
#include "tst_entryrollback.moc"
