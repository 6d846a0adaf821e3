/*
 * Tests CustomerPriceListWindow, which shows customers as a tree, lists the khsp rows of the
 * chosen customer in a grid, and offers add, edit, save, delete and drag-and-drop moving of
 * customers. Fixture builds four customers, 东方分厂 as a child of 东方, each with one khsp row,
 * installs a products opener that records the customer and adds a P9 row for 西城, and shows the
 * window. The tests check which customer is chosen on showing, by keys, by clicking and by search,
 * and what each button does to khsp.
 */
#include "masterdata/customerpricelistwindow.h"
#include "masterdata/customertreewidget.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{

QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

void product(TestDb &t, const char16_t *customer, const char *code, double price)
{
    build::row(t.db(), QStringLiteral("khsp"),
               {{col(u"客户名称"), col(customer)},
                {col(u"商品编号"), QString::fromLatin1(code)},
                {col(u"售价"), price}});
}

// Joins each row's customer name and product code, so a list comparison shows whose rows the grid
// holds.
QStringList rows(SqlRowModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->value(r, col(u"客户名称")).toString() + model->value(r, col(u"商品编号")).toString();
    return out;
}

// Members are built in declaration order, so t exists before window takes t.ctx(), and window is
// destroyed before t.
struct Fixture {
    TestDb t;
    int east = 0;
    CustomerPriceListWindow window{t.ctx()};
    QStringList opened;

    Fixture()
    {
        east = build::customer(t.db(), col(u"东方"));
        build::customer(t.db(), col(u"东方分厂"), east);
        build::customer(t.db(), col(u"西城"));
        build::customer(t.db(), col(u"东兴"));
        product(t, u"东方", "P1", 1.5);
        product(t, u"东方分厂", "P1", 1.6);
        product(t, u"西城", "P1", 1.7);
        product(t, u"东兴", "P2", 2.0);
        // Adding a row for 西城 inside the opener shows whether the grid lists again after the
        // opener returns.
        window.setProductsOpener([this](const QString &customer) {
            opened << customer;
            product(t, u"西城", "P9", 9.0);
        });
        window.show();
    }
    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(QLatin1String(name)); }
};

} // namespace

class TestCustomerPriceList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showingChoosesFirstLeaf();
    void keysChooseTheCustomer_data();
    void keysChooseTheCustomer();
    void clickListsAndAddOpensProducts();
    void searchSelectsFirstNodeAndListsEveryMatch();
    void editSaveAndDeleteOneRow();
    void dropMovesCustomer();
};

// The leaf shown selected on opening is the customer "加入商品&A" adds to, unclicked.
void TestCustomerPriceList::showingChoosesFirstLeaf()
{
    Fixture f;
    // The first leaf is 东方分厂 under 东方, not the top-level 东方, and the grid lists only its row.
    QCOMPARE(f.window.tree()->currentItem()->text(0), col(u"东方分厂"));
    QCOMPARE(rows(f.window.model()), QStringList{col(u"东方分厂P1")});
    // The 选择 column is kept hidden in this window.
    QVERIFY(f.window.grid()->isColumnHidden(f.window.grid()->modelColumn(col(u"选择"))));
    f.button("addButton")->click();
    // No message: add works for the leaf chosen on showing without a click.
    QVERIFY(f.t.messages().shown().isEmpty());
    QCOMPARE(f.opened, QStringList{col(u"东方分厂")});
}

// Keys typed where the focus is: arrows in the tree choose the customer they land on, and the
// search box keeps every key of "0769" though the first already finds a customer.
void TestCustomerPriceList::keysChooseTheCustomer_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("down") << "tree" << QList<int>{Qt::Key_Down} << col(u"西城") << QString();
    QTest::newRow("down, up") << "tree" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << col(u"西城")
                              << QString();
    // Started in the search box, all four keys must stay in it although "0" already finds 0769纸品.
    QTest::newRow("typed search") << "Lnode" << QList<int>{Qt::Key_0, Qt::Key_7, Qt::Key_6, Qt::Key_9}
                                  << QStringLiteral("0769纸品") << QStringLiteral("0769");
}

void TestCustomerPriceList::keysChooseTheCustomer()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, chosen);
    QFETCH(QString, boxText);
    Fixture f;
    build::customer(f.t.db(), col(u"0769纸品"));
    product(f.t, u"0769纸品", "P3", 3.0);
    // prepare reloads the tree, since 0769纸品 was built after the fixture showed the window.
    QVERIFY(f.window.prepare().ok());
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    auto *box = f.window.findChild<QLineEdit *>(QStringLiteral("Lnode"));
    if (start == QStringLiteral("tree"))
        f.window.tree()->setFocus();
    else
        box->setFocus();
    // Each key goes to whichever widget has focus at that moment, so a key that moved focus would
    // send the next keys elsewhere.
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(f.window.chosenCustomer(), chosen);
    QCOMPARE(box->text(), boxText);
    // Only the tree cases check the grid, whose first row must be the chosen customer's P1.
    if (start == QStringLiteral("tree"))
        QCOMPARE(rows(f.window.model()).first(), chosen + QStringLiteral("P1"));
    f.button("addButton")->click();
    QCOMPARE(f.opened, QStringList{chosen});
}

void TestCustomerPriceList::clickListsAndAddOpensProducts()
{
    Fixture f;
    f.window.clickCustomer(f.window.tree()->topLevelItem(1));
    QCOMPARE(f.window.chosenCustomer(), col(u"西城"));
    QCOMPARE(rows(f.window.model()), QStringList{col(u"西城P1")});
    f.button("addButton")->click();
    QCOMPARE(f.opened, QStringList{col(u"西城")});
    // The grid lists 西城's rows again after the opener, now including P9.
    QCOMPARE(rows(f.window.model()), QStringList({col(u"西城P1"), col(u"西城P9")}));
}

void TestCustomerPriceList::searchSelectsFirstNodeAndListsEveryMatch()
{
    Fixture f;
    // "东" selects the first matching node, 东方, and the grid lists the rows of every matching
    // customer, not only the selected one.
    f.window.findChild<QLineEdit *>(QStringLiteral("Lnode"))->setText(col(u"东"));
    QCOMPARE(f.window.tree()->currentItem()->text(0), col(u"东方"));
    QCOMPARE(rows(f.window.model()), QStringList({col(u"东兴P2"), col(u"东方P1"), col(u"东方分厂P1")}));
    // A search of spaces only leaves the selection where it was.
    f.window.findChild<QLineEdit *>(QStringLiteral("Lnode"))->setText(QStringLiteral("  "));
    QCOMPARE(f.window.tree()->currentItem()->text(0), col(u"东方"));
}

// "删除&D" deletes the current row only (others of the same product stay), at once, unasked.
void TestCustomerPriceList::editSaveAndDeleteOneRow()
{
    Fixture f;
    f.window.clickCustomer(f.window.tree()->topLevelItem(0));
    f.button("editButton")->click();
    QVERIFY(f.window.model()->setValue(0, col(u"售价"), 1.55));
    f.button("saveButton")->click();
    QCOMPARE(f.t.messages().lastText(), col(u"资料已经保存！"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 售价 FROM khsp WHERE 客户名称 = '东方'")).toDouble(), 1.55);

    f.t.messages().clear();
    f.window.grid()->setCurrentCell(0, col(u"商品编号"));
    f.button("deleteButton")->click();
    QVERIFY(f.t.messages().shown().isEmpty());
    // Two P1 rows remain, 东方分厂's and 西城's, while 东方 has none left.
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM khsp WHERE 商品编号 = 'P1'")).toInt(), 2);
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM khsp WHERE 客户名称 = '东方'")).toInt(), 0);
}

void TestCustomerPriceList::dropMovesCustomer()
{
    Fixture f;
    CustomerTreeWidget *tree = f.window.tree();
    QTreeWidgetItem *west = tree->topLevelItem(1);
    QTreeWidgetItem *branch = tree->topLevelItem(0)->child(0);
    // The first argument is the item moved and the second the target: moving 东方 onto its own child
    // is refused.
    QVERIFY(!f.window.dropOnto(tree->topLevelItem(0), branch).ok());
    // Moving 西城 onto 东方分厂 sets 西城's FatherId to the branch's psid, puts it first under the branch
    // and makes the branch current.
    QVERIFY(f.window.dropOnto(west, branch).ok());
    QCOMPARE(f.t.value(QStringLiteral("SELECT FatherId FROM cust WHERE 客户名称 = '西城'")).toInt(),
             CustomerTreeWidget::psidOf(branch));
    QCOMPARE(branch->child(0)->text(0), col(u"西城"));
    QCOMPARE(tree->currentItem(), branch);
}

QTEST_MAIN(TestCustomerPriceList)
#include "tst_customerpricelist.moc"
