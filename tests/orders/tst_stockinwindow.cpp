/*
 * Drives StockInWindow and its PurchaseOrderWindow subclass through their widgets over a TestDb.
 * Widgets are found by object name or exact button text, and the messages shown to the clerk are
 * read back through t.messages(). The tests cover price columns hidden by right and setting, and
 * the receive, choose, save and post flow with its refusals. They also cover line amounts and
 * writes refused after posting, a failed line write that keeps the note open, picks from
 * ProductsWindow and the purchase order variant. The rest cover Esc in header boxes and cells, the
 * header boxes bound to the note, and the browse tab with its sums, filter and refresh from
 * another connection.
 */
#include "masterdata/productswindow.h"
#include "orders/purchaseorderwindow.h"
#include "orders/stockinchooser.h"
#include "orders/stockinwindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "store/changewatch.h"
#include "store/database.h"
#include "store/sqlutil.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

class TestStockInWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hidesPricesFromOperators_data();
    void hidesPricesFromOperators();
    void receiveFromSupplierAndPost();
    void lineEditsFollowAmountAndStopWhenPosted();
    void severalMatchesPickIntoNewLine();
    void refusedLineKeepsItsNote();
    void purchaseOrderWindow();
    void escCancelsTheEditOnly_data();
    void escCancelsTheEditOnly();
    void headerHasOneBoxPerField();
    void browseShowsTheFirstNoteWithSums();
    void browseFollowsAnotherClerksNotes();
};

namespace
{
// Returns the first push button under w whose text matches exactly, including the ampersand of its
// shortcut. It returns nullptr when none matches, which purchaseOrderWindow uses to show the post
// button is absent.
QPushButton *button(QWidget *w, const QString &text)
{
    for (auto *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

void TestStockInWindow::hidesPricesFromOperators_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("operator, on") << "操作" << true << true;
    QTest::newRow("finance, on") << "财务" << true << true;
    // Prices hide only with the setting on and a right other than 管理: finance is treated like an
    // operator.
    QTest::newRow("manager, on") << "管理" << true << false;
    QTest::newRow("operator, off") << "操作" << false << false;
}

void TestStockInWindow::hidesPricesFromOperators()
{
    QFETCH(QString, right);
    QFETCH(bool, setting);
    QFETCH(bool, hidden);
    TestDb t;
    t.exec("UPDATE 销货单位 SET 不显示单价 = :on", {{":on", setting ? 1 : 0}});
    t.loginAs("某人", right);
    StockInWindow w(t.ctx());
    w.prepare();
    // The lines grid is checked on a fresh note, after prepare.
    w.addNote();
    DataGrid *grid = w.linesGrid();
    QCOMPARE(grid->isColumnHidden(grid->modelColumn("进价")), hidden);
    QCOMPARE(grid->isColumnHidden(grid->modelColumn("金额")), hidden);
    QVERIFY(!grid->isColumnHidden(grid->modelColumn("数量")));
}

void TestStockInWindow::receiveFromSupplierAndPost()
{
    TestDb t;
    build::product(t.db(), "P1", {{"进价", 2.0}, {"库存", 4}});
    build::product(t.db(), "P2", {{"进价", 5.0}});
    build::row(t.db(), "gysdj", {{"商品编号", "P1"}, {"供应商名称", "甲厂"}, {"供应商价格", 1.5}});
    build::row(t.db(), "gysdj", {{"商品编号", "P2"}, {"供应商名称", "乙厂"}, {"供应商价格", 4.0}});
    StockInWindow w(t.ctx());
    QCOMPARE(w.objectName(), QString("TJhForm"));
    w.prepare();
    QTest::mouseClick(button(&w, "增加 &A"), Qt::LeftButton);
    QCOMPARE(w.currentNumber(), QString("JH2024030001"));
    auto *supplier = w.findChild<QComboBox *>("gys");
    supplier->setEditText("甲厂");
    // The supplier is typed, and editingFinished is emitted as a finished edit would, so the
    // header takes it.
    Q_EMIT supplier->lineEdit()->editingFinished();

    w.showChooser();
    StockInChooser *chooser = w.chooser();
    QCOMPARE(chooser->model()->rowCount(), 1); // P2 is priced only for 乙厂
    // Ticking row 0, P1, then pressing the confirm button adds one line.
    QVERIFY(chooser->model()->setValue(0, "选择", 1));
    QTest::mouseClick(button(chooser, "确定&T"), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QString("产品已加入!"));
    QCOMPARE(w.lines()->rowCount(), 1);
    // The line takes 甲厂's price of 1.5, not the product's 2.0.
    QCOMPARE(w.lines()->value(0, "进价").toDouble(), 1.5);

    QVERIFY(w.lines()->setValue(0, "数量", 6));
    QTest::mouseClick(button(&w, "保存 &S"), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QString("进货资料已经保存！"));
    // Saving stores 6 × 1.5 = 9.0 as the amount.
    QCOMPARE(t.value("SELECT 金额 FROM purd").toDouble(), 9.0);
    QCOMPARE(t.value("SELECT 供应商 FROM purM").toString(), QString("甲厂"));

    QTest::mouseClick(button(&w, "过账 &U"), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QString("进货单货品已经过账!"));
    // Posting adds 6 to the 4 in stock. The second click is refused and stock stays at 10.
    QCOMPARE(t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'P1'").toDouble(), 10.0);
    QTest::mouseClick(button(&w, "过账 &U"), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QString("此进货单已经过账,不能再过账!"));
    QCOMPARE(t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'P1'").toDouble(), 10.0);
    QCOMPARE(w.findChild<QLineEdit *>("zt")->text(), QString("已过账"));
    // After posting, the header panel is disabled and the grid read-only, and the chooser is
    // refused.
    QVERIFY(!w.findChild<QWidget *>("Panel1")->isEnabled());
    QVERIFY(w.linesGrid()->isReadOnlyGrid());
    w.showChooser();
    QCOMPARE(t.messages().lastText(), QString("进货单已经过账，不能再增加商品!"));
}

void TestStockInWindow::lineEditsFollowAmountAndStopWhenPosted()
{
    TestDb t;
    build::product(t.db(), "P1", {{"进价", 2.0}});
    StockInWindow w(t.ctx());
    w.prepare();
    w.addNote();
    auto *code = w.findChild<QLineEdit *>("bhedit");
    code->setText("P1");
    // Return in the code box runs quick entry and empties the box for the next code.
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(w.lines()->rowCount(), 1);
    QVERIFY(code->text().isEmpty());
    QVERIFY(w.lines()->setValue(0, "数量", 3));
    QVERIFY(w.lines()->setValue(0, "折扣", 50));
    QVERIFY(w.lines()->submitRow().ok());
    // Submitting the row stores 3 × 2.0 × 50 / 100 = 3.0.
    QCOMPARE(t.value("SELECT 金额 FROM purd").toDouble(), 3.0);

    // Posting goes through the service, not the window. The later submit is still refused and the
    // stored quantity stays 3.
    QVERIFY(w.service().post(w.currentNumber()).ok());
    // A line written after posting by any path is refused.
    QVERIFY(w.lines()->setValue(0, "数量", 30));
    QCOMPARE(w.lines()->submitRow().error(), StockInService::postedChangeRefusal());
    QCOMPARE(t.value("SELECT 数量 FROM purd").toDouble(), 3.0);
}

// Another note is not loaded, nor the window closed, over a line that cannot be written: the clerk
// sees why and keeps the line.
void TestStockInWindow::refusedLineKeepsItsNote()
{
    TestDb t;
    build::product(t.db(), "P1", {{"进价", 2.0}});
    StockInWindow w(t.ctx());
    // The window is shown so that close() below has a visible window to refuse.
    w.show();
    w.prepare();
    w.addNote();
    const QString first = w.currentNumber();
    w.addNote();
    const QString second = w.currentNumber();
    QVERIFY(first != second);
    auto *code = w.findChild<QLineEdit *>("bhedit");
    code->setText("P1");
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(w.lines()->rowCount(), 1);

    // The list tab lists both notes.
    w.findChild<QTabWidget *>()->setCurrentIndex(1);
    auto *notes = qobject_cast<SqlRowModel *>(w.notesGrid()->model());
    QVERIFY(notes);
    const int firstRow = notes->rowOfKey(first);
    QVERIFY(firstRow >= 0);

    fault::refuse(t.db(), "purd", "UPDATE");
    QVERIFY(w.lines()->setValue(0, "数量", 3));
    // Opening the first note needs the dirty line written first. That write fails, so the second
    // note stays, its line still dirty, and the message carries the error.
    Q_EMIT w.notesGrid()->cellDoubleClicked(firstRow, "单据编号");
    QCOMPARE(w.currentNumber(), second);
    QVERIFY(w.lines()->isDirty(0));
    QVERIFY(t.messages().lastText().contains(fault::DiskFull));

    // Closing is refused for the same reason and the window stays visible.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(w.lines()->isDirty(0));
}

void TestStockInWindow::severalMatchesPickIntoNewLine()
{
    TestDb t;
    build::product(t.db(), "P1", {{"名称", "纸箱"}});
    build::product(t.db(), "Q7", {{"名称", "胶带甲"}, {"进价", 2.0}});
    build::product(t.db(), "Q8", {{"名称", "胶带乙"}, {"进价", 3.0}});
    StockInWindow w(t.ctx());
    w.prepare();
    w.addNote();
    w.quickEntry("P1");
    // 胶带 matches two products, so the window opens ProductsWindow in stock-in pick mode.
    w.quickEntry("胶带");
    ProductsWindow *products = w.productsWindow();
    QVERIFY(products);
    QCOMPARE(products->pickMode(), productpick::Mode::StockIn);
    // Row 1 of the pick list is Q8, as the assertions below show. It becomes a new line with
    // quantity 1 at its price of 3.0.
    products->pickRow(1);
    // The line already there keeps its product.
    QCOMPARE(t.value("SELECT COUNT(*) FROM purd WHERE 商品编号 = 'P1'").toInt(), 1);
    QCOMPARE(t.value("SELECT 进价 FROM purd WHERE 商品编号 = 'Q8'").toDouble(), 3.0);
    QCOMPARE(t.value("SELECT 数量 FROM purd WHERE 商品编号 = 'Q8'").toDouble(), 1.0);
}

void TestStockInWindow::purchaseOrderWindow()
{
    TestDb t;
    // The switch is on so that saving adds NEW1 to sp.
    t.exec("UPDATE 销货单位 SET 是否追加进货商品 = 1");
    PurchaseOrderWindow w(t.ctx());
    QCOMPARE(w.objectName(), QString("Tcgddform"));
    QCOMPARE(w.windowTitle(), QString("采购订单"));
    // A purchase order has no post button but prints its own form.
    QVERIFY(!button(&w, "过账 &U"));
    QVERIFY(button(&w, "打印采购单&P"));
    auto *tabs = w.findChild<QTabWidget *>();
    QCOMPARE(tabs->tabText(0), QString("录入订单"));
    w.prepare();
    w.addNote();
    auto *code = w.findChild<QLineEdit *>("bhedit");
    code->setText("NEW1");
    QTest::keyClick(code, Qt::Key_Return);
    // Purchase lines go to cgd, and none to purd.
    QCOMPARE(t.count("cgd"), 1);
    QCOMPARE(t.count("purd"), 0);
    QVERIFY(w.saveNote());
    QCOMPARE(t.value("SELECT COUNT(*) FROM sp WHERE 商品编号 = 'NEW1'").toInt(), 1);
    // The copy gives a second header and a second line.
    w.copyNote();
    QCOMPARE(t.messages().lastText(), QString("采购单资料已复制"));
    QCOMPARE(t.count("cgM"), 2);
    QCOMPARE(t.count("cgd"), 2);
}

void TestStockInWindow::escCancelsTheEditOnly_data()
{
    QTest::addColumn<bool>("purchaseOrder");
    QTest::addColumn<QString>("place");
    QTest::newRow("stock-in, supplier list open") << false << "gys";
    QTest::newRow("stock-in, date picker") << false << "rq";
    QTest::newRow("stock-in, cell editor") << false << "jhgrid";
    QTest::newRow("purchase order, supplier list open") << true << "gys";
    QTest::newRow("purchase order, cell editor") << true << "jhgrid";
}

// Esc closes an open supplier list (which offers the supplier table before any note names one) or
// a cell editor, putting back what was there; the window stays open with the focus in it.
void TestStockInWindow::escCancelsTheEditOnly()
{
    QFETCH(bool, purchaseOrder);
    QFETCH(QString, place);
    TestDb t;
    build::row(t.db(), "gys", {{"编号", "G1"}, {"名称", "甲厂"}});
    // PurchaseOrderWindow is held as a StockInWindow, so both rows share one body.
    std::unique_ptr<StockInWindow> w(purchaseOrder ? new PurchaseOrderWindow(t.ctx())
                                                   : new StockInWindow(t.ctx()));
    w->prepare();
    w->addNote();
    auto *code = w->findChild<QLineEdit *>("bhedit");
    code->setText("NEW1");
    // A line with quantity 1 gives the cell editor case something to cancel.
    QTest::keyClick(code, Qt::Key_Return);
    w->show();
    w->activateWindow();
    // Popups and focus are checked only on the active window.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *suppliers = w->findChild<QComboBox *>("gys");
    // The supplier table's one entry is offered before any note names a supplier.
    QCOMPARE(suppliers->count(), 1);

    if (place == "gys") {
        suppliers->setFocus();
        suppliers->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget());
        // The first Esc goes to the open list and closes it.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The list is closed; a second Esc reaches the box itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The second Esc reaches the box, which keeps its empty text.
        QCOMPARE(suppliers->currentText(), QString());
    } else if (place == "rq") {
        w->findChild<QWidget *>(place)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        w->linesGrid()->setFocus();
        w->linesGrid()->setCurrentCell(0, "数量");
        w->linesGrid()->edit(w->linesGrid()->currentIndex());
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), "99");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(w->lines()->value(0, "数量").toDouble(), 1.0);
        // After typing 99 and Esc, the cell is back at 1 and the row is not dirty.
        QVERIFY(!w->lines()->isDirty(0));
    }
    QVERIFY(w->isVisible());
    // In every case the window stays open and the focus stays inside it.
    QVERIFY(w->isAncestorOf(QApplication::focusWidget()));
}

// Date, supplier and warehouse are one box each; what is typed or picked there is the note's.
void TestStockInWindow::headerHasOneBoxPerField()
{
    TestDb t;
    build::row(t.db(), "gys", {{"编号", "G1"}, {"名称", "甲厂"}});
    StockInWindow w(t.ctx());
    w.prepare();
    w.addNote();
    QWidget *panel = w.findChild<QWidget *>("Panel1");
    QCOMPARE(panel->findChildren<QDateEdit *>().size(), 1);
    // One date edit and two combo boxes, one each for supplier and warehouse.
    QCOMPARE(panel->findChildren<QComboBox *>().size(), 2);
    auto *date = panel->findChild<QDateEdit *>("rq");
    QCOMPARE(date->date(), t.ctx().today());
    date->setDate(QDate(2024, 3, 9));
    auto *supplier = panel->findChild<QComboBox *>("gys");
    QVERIFY(supplier->isEditable());
    QCOMPARE(supplier->findText("甲厂"), 0);
    supplier->setCurrentIndex(0);
    // textActivated is emitted as a pick from the list would.
    Q_EMIT supplier->textActivated(supplier->currentText());
    auto *warehouse = panel->findChild<QComboBox *>("ck");
    warehouse->setEditText("二号仓");
    Q_EMIT warehouse->lineEdit()->editingFinished();
    const QString where = " FROM purM WHERE 单据编号 = '" + w.currentNumber() + "'";
    // Only the first ten characters are compared, since the stored date may carry a time.
    QCOMPARE(t.value("SELECT 日期" + where).toString().left(10), QString("2024-03-09"));
    QCOMPARE(t.value("SELECT 供应商" + where).toString(), QString("甲厂"));
    QCOMPARE(t.value("SELECT 仓库名称" + where).toString(), QString("二号仓"));

    // Another note and back: the boxes show each note's own values.
    const QString first = w.currentNumber();
    w.addNote();
    // A new note shows an empty supplier, and loading the first note brings its three values back.
    QCOMPARE(supplier->currentText(), QString());
    w.loadNote(first);
    QCOMPARE(date->date(), QDate(2024, 3, 9));
    QCOMPARE(supplier->currentText(), QString("甲厂"));
    QCOMPARE(warehouse->currentText(), QString("二号仓"));
}

// The browse tab opens on the first note found, its lines listed and summed, as the search narrows.
void TestStockInWindow::browseShowsTheFirstNoteWithSums()
{
    TestDb t;
    build::product(t.db(), "P1", {{"进价", 2.0}});
    StockInWindow w(t.ctx());
    w.prepare();
    QStringList numbers;
    // Two saved notes, with 3 and 5 of P1 at 2.0.
    for (int quantity : {3, 5}) {
        w.addNote();
        numbers << w.currentNumber();
        w.quickEntry("P1");
        QVERIFY(w.lines()->setValue(0, "数量", quantity));
        QVERIFY(w.saveNote());
    }
    w.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    DataGrid *notes = w.notesGrid();
    auto *lines = w.findChild<DataGrid *>("jhdgrid");
    QCOMPARE(notes->currentRow(), 0);
    const QString shown = notes->model()->index(0, notes->modelColumn("单据编号")).data().toString();
    QCOMPARE(lines->model()->rowCount(), 1);
    // Which note is listed first is not fixed here, so the expected sums follow the shown number:
    // 3 gives an amount of 6, and 5 gives 10.
    const double quantity = shown == numbers[0] ? 3 : 5;
    QCOMPARE(lines->footerText("数量").toDouble(), quantity);
    QCOMPARE(lines->footerText("金额").toDouble(), quantity * 2);

    w.findChild<QLineEdit *>("jhloc")->setText(numbers[1]);
    // The filter applies after typing, so the count is polled until it narrows to one note, which
    // becomes current.
    QTRY_COMPARE(notes->model()->rowCount(), 1);
    QCOMPARE(notes->currentRow(), 0);
    QCOMPARE(lines->footerText("数量").toDouble(), 5.0);
    w.findChild<QLineEdit *>("jhloc")->setText("没有这张单");
    // An unknown number empties the notes and the lines grid.
    QTRY_COMPARE(notes->model()->rowCount(), 0);
    QCOMPARE(lines->model()->rowCount(), 0);
}

void TestStockInWindow::browseFollowsAnotherClerksNotes()
{
    TestDb t;
    for (const char *no : {"R1", "R2", "R3"})
        t.exec("INSERT INTO purM (单据编号, 日期) VALUES (:no, '2024-03-05')", {{":no", no}});
    const QString other = QStringLiteral("other-clerk");
    QVERIFY(t.openAnother(other));
    // The second connection is closed when the test leaves, on any path.
    const auto closeOther = qScopeGuard([&] { Database::close(other); });
    ChangeWatch watch(t.db());
    watch.start(100);
    // The window reads changes from the context. The pointer is cleared only after the inner block
    // has destroyed the window.
    t.ctx().changes = &watch;
    {
        StockInWindow w(t.ctx());
        w.prepare();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        DataGrid *notes = w.notesGrid();
        const auto numberAt = [notes](int row) {
            return notes->model()->index(row, notes->modelColumn("单据编号")).data().toString();
        };
        QCOMPARE(notes->model()->rowCount(), 3);
        notes->setCurrentCell(1, "单据编号");
        const QString current = numberAt(1);

        QVERIFY(sql::run(QSqlDatabase::database(other, false),
                         "INSERT INTO purM (单据编号, 日期) VALUES ('R4', '2024-03-05')"));
        QTRY_COMPARE_WITH_TIMEOUT(notes->model()->rowCount(), 4, 5000);
        // The grid grows to 4 within 5000 ms and keeps the same note current.
        QCOMPARE(numberAt(notes->currentRow()), current);
    }
    t.ctx().changes = nullptr;
}

QTEST_MAIN(TestStockInWindow)
#include "tst_stockinwindow.moc"
