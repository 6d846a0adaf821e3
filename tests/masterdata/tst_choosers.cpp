/*
 * Tests TickChooserDialog and TickChooser, which let a clerk tick customers or suppliers and then
 * turn the ticks into price rows for one product code. Ticks live as xzbj rows keyed by 表名, 'cust'
 * for customers and 'gys' for suppliers, so counting those rows shows what is ticked. The tests
 * cover price creation, select-all limited by the search box, close keeping supplier ticks but
 * clearing customer ticks, ticks left from before being cleared on first showing, and ticks of two
 * sessions kept apart.
 */
#include "masterdata/tickchooserdialog.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/rowtext.h"
#include "support/secondclerk.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Builds the QString from a UTF-16 literal, so column and table names in Chinese do not depend on
// the source file's narrow-string encoding.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

QPushButton *buttonOf(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

// Ticks every row whose name field equals name, by setting its 选择 column to 1; a failed QVERIFY
// here returns from this helper only, though the failure is still recorded.
void tick(SqlRowModel *model, const QString &nameField, const QString &name)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->value(r, nameField).toString() == name)
            QVERIFY(model->setValue(r, col(u"选择"), 1));
}

} // namespace

class TestChoosers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void customerChooserCreatesOnePricePerTick();
    void selectAllFollowsSearch_data();
    void selectAllFollowsSearch();
    void supplierChooserCloseKeepsTicks();
    void staleTicksClearedOnFirstShowing();
    void ticksOfTwoClerksStayApart();
};

// Four customers whose codes equal their names; 甲 already has a khdj row for P1 without a customer
// code, which the query below leaves out with its IS NOT NULL filter.
void TestChoosers::customerChooserCreatesOnePricePerTick()
{
    TestDb t;
    for (const char16_t *name : {u"甲", u"乙", u"丙", u"丁"})
        build::customer(t.db(), col(name), 0, {{col(u"客户编号"), col(name)}});
    build::row(t.db(), QStringLiteral("khdj"),
               {{col(u"商品编号"), QStringLiteral("P1")}, {col(u"客户名称"), col(u"甲")}});
    TickChooserDialog chooser(t.ctx(), TickChooser::Kind::Customers);
    QCOMPARE(chooser.objectName(), QStringLiteral("TxzkhForm"));
    chooser.setProductCode(QStringLiteral("P1"));
    chooser.show();
    // The spy is made after show, so it counts only what the OK click emits.
    QSignalSpy added(&chooser, &TickChooserDialog::pricesAdded);
    for (const char16_t *name : {u"甲", u"乙", u"丁"})
        tick(chooser.model(), col(u"客户名称"), col(name));
    buttonOf(chooser, "okButton")->click();

    QCOMPARE(added.count(), 1);
    QCOMPARE(t.messages().lastText(), col(u"资料已加入!"));
    // In code order; a customer already priced gets a second row, as before.
    QCOMPARE(rowText(t.db(),
                     QStringLiteral(
                         "SELECT 客户名称, 客户编号 FROM khdj WHERE 商品编号 = 'P1' AND 客户编号 IS NOT NULL "
                         "ORDER BY id"),
                     QStringLiteral(":")),
             QStringLiteral("丁:丁,乙:乙,甲:甲"));
    // After OK the customer ticks are gone from xzbj and the first model row is unticked.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'cust'")).toInt(), 0);
    QCOMPARE(chooser.model()->value(0, col(u"选择")).toInt(), 0);
}

void TestChoosers::selectAllFollowsSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("ticked");
    // An empty search ticks all three suppliers; "K1" matches K10 and K11 but not M20, so two.
    QTest::newRow("all") << "" << 3;
    QTest::newRow("searched rows only") << "K1" << 2;
}

void TestChoosers::selectAllFollowsSearch()
{
    QFETCH(QString, search);
    QFETCH(int, ticked);
    TestDb t;
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("K10")}, {col(u"名称"), col(u"纸厂")}});
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("K11")}, {col(u"名称"), col(u"油墨")}});
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("M20")}, {col(u"名称"), col(u"胶水")}});
    TickChooserDialog chooser(t.ctx(), TickChooser::Kind::Suppliers);
    chooser.show();
    // findChild without a name returns the first line edit, here the search box; adding another
    // line edit could change which one is found.
    chooser.findChild<QLineEdit *>()->setText(search);
    QPushButton *toggle = chooser.toggleButton();
    QCOMPARE(toggle->text(), col(u"全选"));
    // One click ticks the searched rows and turns the text to 反选; the second click clears them all
    // and turns it back.
    toggle->click();
    QCOMPARE(toggle->text(), col(u"反选"));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'gys'")).toInt(), ticked);
    toggle->click();
    QCOMPARE(toggle->text(), col(u"全选"));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'gys'")).toInt(), 0);
}

// "关闭&X" leaves the supplier ticks for the next opening; "确定&T" then uses them.
void TestChoosers::supplierChooserCloseKeepsTicks()
{
    TestDb t;
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("G1")}, {col(u"名称"), col(u"纸厂")}});
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("G2")}, {col(u"名称"), col(u"油墨")}});
    build::row(t.db(), QStringLiteral("gys"),
               {{col(u"编号"), QStringLiteral("G3")}, {col(u"名称"), col(u"胶水")}});
    TickChooserDialog chooser(t.ctx(), TickChooser::Kind::Suppliers);
    QCOMPARE(chooser.objectName(), QStringLiteral("TxzgysForm"));
    chooser.show();
    tick(chooser.model(), col(u"名称"), col(u"纸厂"));
    tick(chooser.model(), col(u"名称"), col(u"胶水"));
    // Close only hides the dialog; the two gys ticks stay in xzbj.
    buttonOf(chooser, "closeButton")->click();
    QVERIFY(!chooser.isVisible());
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'gys'")).toInt(), 2);

    // The product code is set after closing, yet OK uses the ticks from before: rows for G1 and G3
    // only, in id order, after which the ticks are cleared.
    chooser.setProductCode(QStringLiteral("P9"));
    chooser.show();
    buttonOf(chooser, "okButton")->click();
    QCOMPARE(
        rowText(t.db(), QStringLiteral(
                            "SELECT 供应商编号 || 供应商名称 FROM gysdj WHERE 商品编号 = 'P9' ORDER BY id")),
        QStringLiteral("G1纸厂,G3胶水"));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'gys'")).toInt(), 0);
}

// Ticks a crash left behind are not turned into price rows unseen; the customer chooser's close
// clears its ticks.
void TestChoosers::staleTicksClearedOnFirstShowing()
{
    // clerkmarks::mark leaves ticks in xzbj as if from an earlier run; showing each dialog removes
    // them, so OK right after creates no khdj row.
    TestDb t;
    build::customer(t.db(), col(u"甲"));
    build::row(t.db(), QStringLiteral("gys"), {{col(u"名称"), col(u"纸厂")}});
    QVERIFY(clerkmarks::mark(t, QStringLiteral("cust"), QStringLiteral("psid")));
    QVERIFY(clerkmarks::mark(t, QStringLiteral("gys"), QStringLiteral("id")));
    TickChooserDialog customers(t.ctx(), TickChooser::Kind::Customers);
    TickChooserDialog suppliers(t.ctx(), TickChooser::Kind::Suppliers);
    customers.setProductCode(QStringLiteral("P1"));
    customers.show();
    suppliers.show();
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'cust'")).toInt(), 0);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'gys'")).toInt(), 0);
    buttonOf(customers, "okButton")->click();
    QCOMPARE(t.count(QStringLiteral("khdj")), 0);

    tick(customers.model(), col(u"客户名称"), col(u"甲"));
    // Unlike the supplier chooser, closing the customer chooser clears what was ticked.
    buttonOf(customers, "closeButton")->click();
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'cust'")).toInt(), 0);
}

// Two clerks choose customers for products at the same time: each creates prices for their own.
void TestChoosers::ticksOfTwoClerksStayApart()
{
    // SecondClerk opens a second session, and TickChooser is driven directly with each session's
    // database and session, without a dialog.
    TestDb t;
    SecondClerk b(t);
    QVERIFY2(b.opened().ok(), qPrintable(b.opened().error()));
    for (const char16_t *name : {u"甲", u"乙", u"丙"})
        build::customer(t.db(), col(name));
    TickChooser a(t.db(), t.ctx().session, TickChooser::Kind::Customers);
    TickChooser other(b.ctx().db(), b.ctx().session, TickChooser::Kind::Customers);
    QVERIFY(a.setTicks(true, col(u"甲")).ok());
    // Ticking all and then clearing all in the second session must not touch a's ticks: a still
    // holds 甲 and 乙, so it creates 2 rows for P1, and other creates 1 for P2 from its 乙.
    QVERIFY(other.setTicks(true, {}).ok());
    QVERIFY(other.clearAllTicks().ok());
    QVERIFY(other.setTicks(true, col(u"乙")).ok());
    QVERIFY(a.setTicks(true, col(u"乙")).ok());

    QCOMPARE(a.createPrices(QStringLiteral("P1")).value(), 2);
    QCOMPARE(other.createPrices(QStringLiteral("P2")).value(), 1);
    QCOMPARE(
        rowText(t.db(), QStringLiteral("SELECT 商品编号, 客户名称 FROM khdj ORDER BY 商品编号, 客户名称")),
        QStringLiteral("P1|乙,P1|甲,P2|乙"));
}

QTEST_MAIN(TestChoosers)
#include "tst_choosers.moc"
