/*
 * Checks that toolbar buttons of the main window open the master-data windows, and that what is
 * done in those windows reaches the rest of the main window. Each test builds a TestDb with
 * builder rows, starts a MainWindow session, and waits until isStarting() is false before it looks
 * up buttons and windows by object name. A modal window is inspected from a zero-delay single-shot
 * timer that is queued before the click. The modal's own event loop runs that timer, and closing
 * the modal there lets the click return so the test can compare what was recorded.
 */
#include "entry/customerpanel.h"
#include "entry/entrypage.h"
#include "masterdata/customerlistwindow.h"
#include "masterdata/customertreewidget.h"
#include "masterdata/productswindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "shell/mainwindow.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestMasterDataOpeners : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void customerListEditsReachTreeAndEntry();
    void supplierPriceListAndChequeOpeners();
    void tickColumnByOpener_data();
    void tickColumnByOpener();
};

// A name and allowances typed in the customer list show at once in the tree and on the entry tab.
void TestMasterDataOpeners::customerListEditsReachTreeAndEntry()
{
    TestDb t;
    const int psid = build::customer(t.db(), QStringLiteral("甲公司"));
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    // The entry page is expected to start on the customer just built, so the later checks on its
    // fields concern psid.
    QCOMPARE(w.entryPage()->customerPsid(), psid);
    w.findChild<QToolButton *>(QStringLiteral("BitBtn22"))->click();
    auto *list = w.findChild<CustomerListWindow *>(QStringLiteral("TcustForm"));
    QVERIFY(list && list->isVisible());
    // editCustomers is called before any value is set; row 0 is taken to be the built customer,
    // whose psid the checks below look up.
    list->editCustomers();
    QVERIFY(list->model()->setValue(0, QStringLiteral("客户名称"), QStringLiteral("甲包装")));
    QVERIFY(list->model()->setValue(0, QStringLiteral("参数1"), 3));
    QVERIFY(list->saveCustomers().ok());
    // No wait follows the save, so the tree item and the entry fields must already be updated when
    // saveCustomers returns.
    QCOMPARE(w.customerPanel()->itemFor(psid)->text(0), QStringLiteral("甲包装"));
    QCOMPARE(w.entryPage()->findChild<QLineEdit *>(QStringLiteral("custname"))->text(),
             QStringLiteral("甲包装"));
    // The field is compared as a number, so a field showing 3 or 3.00 passes either way.
    QCOMPARE(w.entryPage()->findChild<QLineEdit *>(QStringLiteral("cs1"))->text().toDouble(), 3.0);
}

void TestMasterDataOpeners::supplierPriceListAndChequeOpeners()
{
    TestDb t;
    // The login is made before MainWindow is built, so the session starts under it.
    t.loginAs(QStringLiteral("someone"), QStringLiteral("操作"));
    build::customer(t.db(), QStringLiteral("甲公司"));
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    w.findChild<QToolButton *>(QStringLiteral("supplierButton"))->click();
    QWidget *suppliers = w.findChild<QWidget *>(QStringLiteral("TgysForm"));
    QVERIFY(suppliers && suppliers->isVisible());
    w.findChild<QToolButton *>(QStringLiteral("chequeButton"))->click();
    QWidget *cheques = w.findChild<QWidget *>(QStringLiteral("TzpForm"));
    QVERIFY(cheques && cheques->isVisible());
    // A cheque layout's "设置" opens the designer on that layout, filled with the cheque.
    cheques->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
    QAction *design = nullptr;
    // Actions are matched by their text; if several actions carry it, the last one found is used.
    for (QAction *a : cheques->findChildren<QAction *>())
        if (a->text() == QStringLiteral("支票打印(横打) 设置"))
            design = a;
    QVERIFY(design && design->isEnabled());
    QString designer;
    // If no modal opens, this lambda runs only after trigger() returns, which is too late to set
    // designer, so the comparison below fails instead of waiting.
    QTimer::singleShot(0, [&designer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            designer = modal->objectName();
            modal->close();
        }
    });
    design->trigger();
    QCOMPARE(designer, QStringLiteral("ReportDesignerWindow"));

    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    w.findChild<QToolButton *>(QStringLiteral("customerPriceButton"))->click();
    QCOMPARE(opened, QStringLiteral("TaddcustForm"));
    // The recorder of shown messages must stay empty through all three openers.
    QVERIFY(t.messages().shown().isEmpty());
}

void TestMasterDataOpeners::tickColumnByOpener_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("ticks");
    // Opening from BitBtn23 must hide the 选择 column, and opening from BitBtn1 must show it.
    QTest::newRow("产品资料&Z") << "BitBtn23" << false;
    QTest::newRow("&M商品") << "BitBtn1" << true;
}

// The opener decides on the 选择 column; a search (a new list in the grid) keeps its choice.
void TestMasterDataOpeners::tickColumnByOpener()
{
    QFETCH(QString, opener);
    QFETCH(bool, ticks);
    TestDb t;
    build::product(t.db(), QStringLiteral("A100"));
    build::product(t.db(), QStringLiteral("B200"));
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    QList<bool> shown;
    // A failed QVERIFY here only leaves the lambda; the test then fails at the final comparison
    // because shown holds fewer than two values.
    QTimer::singleShot(0, [&shown] {
        auto *products = qobject_cast<ProductsWindow *>(QApplication::activeModalWidget());
        QVERIFY(products);
        DataGrid *grid = products->grid();
        shown << !grid->isColumnHidden(grid->modelColumn(QStringLiteral("选择")));
        // Typing A1 should leave only A100 of the two built products, since B200 does not match;
        // QTRY_COMPARE spins the modal's event loop until the model has that one row.
        QTest::keyClicks(products->findChild<QLineEdit *>(QStringLiteral("locedit")), QStringLiteral("A1"));
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        shown << !grid->isColumnHidden(grid->modelColumn(QStringLiteral("选择")));
        products->close();
    });
    w.findChild<QAbstractButton *>(opener)->click();
    QCOMPARE(shown, QList<bool>({ticks, ticks}));
}

QTEST_MAIN(TestMasterDataOpeners)
#include "tst_masterdataopeners.moc"
