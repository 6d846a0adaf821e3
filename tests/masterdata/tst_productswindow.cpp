/*
 * Qt Test cases for ProductsWindow and the productpick helpers. The window is tested for
 * searching, editing and saving in one transaction, keeping edits when a save is refused, refusing
 * a duplicate code, deleting products, storing pictures and memos, keeping the customer and
 * supplier price grids of the current product, exporting, handing a picked product to an opener,
 * adding ticked products to a customer, and closing with unsaved edits. Fixture builds three
 * products in the order B200, A100, C300, shows the window and calls prepare(). Tests then find
 * rows by code, because rows change places between the first showing and a search. Results are
 * checked through the model, the recorded messages and queries on sp, khdj, gysdj, khsp and xzbj.
 */
#include "masterdata/productgridmodel.h"
#include "masterdata/productpick.h"
#include "masterdata/productswindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/sheet/sheetreader.h"
#include "platform/ui/emptyhint.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/otherprogram.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace
{

// Turns a u"" literal into a QString for comparing field names.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// t is declared before window, so the window is built with the test database's context and is
// destroyed before that database.
struct Fixture {
    TestDb t;
    ProductsWindow window{t.ctx()};

    Fixture()
    {
        // Built first, ahead of A100. It carries the extra fields that other tests read back, such
        // as 纸板单价 2.5 and the 拼音码 xabcx.
        build::product(t.db(), QStringLiteral("B200"),
                       {{col(u"名称"), QStringLiteral("彩盒")},
                        {col(u"拼音码"), QStringLiteral("xabcx")},
                        {col(u"售价"), 10.0},
                        {col(u"纸板单价"), 2.5},
                        {col(u"单位数量"), 3.0},
                        {col(u"长"), 40.0},
                        {col(u"参数1"), 4.0}});
        build::product(t.db(), QStringLiteral("A100"),
                       {{col(u"名称"), QStringLiteral("纸箱")},
                        {col(u"规格型号"), QStringLiteral("K=K")},
                        {col(u"售价"), 3.5}});
        build::product(t.db(), QStringLiteral("C300"), {{col(u"名称"), QStringLiteral("说明书")}});
        window.show();
        // prepare() returns a Status; a failure stops the run, because no test can go on without
        // the list.
        if (!window.prepare())
            qFatal("prepare failed");
    }
    ProductGridModel *model() { return window.model(); }
    // A linear scan of model rows by 商品编号 that returns -1 when the code is not listed.
    int rowOf(const QString &code)
    {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->value(r, col(u"商品编号")).toString() == code)
                return r;
        return -1;
    }
    // The codes in model row order, which the tests compare to check sorting and search results.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << model()->value(r, col(u"商品编号")).toString();
        return out;
    }
};

} // namespace

class TestProductsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listAndSearch_data();
    void listAndSearch();
    void addEditSaveInOneTransaction();
    void refusedSaveKeepsEverything();
    void longListSaveKeepsTheCurrentProduct();
    void codeOfAnotherProductIsRefused_data();
    void codeOfAnotherProductIsRefused();
    void deleteOneAndAll();
    void pictureAndMemoStoredOnSave();
    void pricesOfTheCurrentProduct();
    void exportReadsBack();
    void pickedLines_data();
    void pickedLines();
    void doubleClickHandsOverByMode();
    void tickedProductsToCustomer();
    void closingAsksAboutUnsavedEdits();
};

void TestProductsWindow::listAndSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // The list on showing is by code; a search is in the order the products were entered.
    QTest::newRow("shown") << QString() << QStringList{"A100", "B200", "C300"};
    // "abc" lies inside B200's 拼音码 xabcx, so matching is not limited to the start of the text.
    QTest::newRow("pinyin anywhere") << QStringLiteral("abc") << QStringList{"B200"};
    QTest::newRow("paper grade") << QStringLiteral("K=K") << QStringList{"A100"};
    QTest::newRow("name") << QStringLiteral("说明") << QStringList{"C300"};
    QTest::newRow("nothing") << QStringLiteral("没有") << QStringList{};
    // "\b" is a marker that listAndSearch turns into typing "abc" and then clearing the box. The
    // result is entry order, not the code order of the first showing.
    QTest::newRow("typed then cleared") << QStringLiteral("\b") << QStringList{"B200", "A100", "C300"};
}

void TestProductsWindow::listAndSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    Fixture f;
    auto *box = f.window.findChild<QLineEdit *>(QStringLiteral("locedit"));
    QVERIFY(box);
    if (text == QLatin1String("\b")) {
        box->setText(QStringLiteral("abc"));
        box->clear();
    } else if (!text.isEmpty()) {
        box->setText(text);
    }
    QCOMPARE(f.codes(), codes);
    // Hidden columns and the captions of the grid.
    DataGrid *grid = f.window.grid();
    // The empty-list hint appears only when no product is found.
    QCOMPARE(ui::emptyHint(*grid), codes.isEmpty() ? QStringLiteral("没有找到符合的产品") : QString());
    QVERIFY(grid->isColumnHidden(grid->modelColumn(col(u"参数1"))));
    QVERIFY(!grid->isColumnHidden(grid->modelColumn(col(u"拼音码"))));
}

void TestProductsWindow::addEditSaveInOneTransaction()
{
    Fixture f;
    f.window.editProduct();
    const int a = f.rowOf(QStringLiteral("A100"));
    // setData through the model index of the named field returns false when the value is refused.
    QVERIFY(f.model()->setData(f.model()->index(a, f.model()->fieldIndex(col(u"名称"))),
                               QStringLiteral("大纸箱")));
    QVERIFY(
        f.model()->setData(f.model()->index(a, f.model()->fieldIndex(col(u"库存"))), QStringLiteral("12")));
    // Text in a number column is refused where it is typed; a Chinese input method's full-width
    // digits are a number.
    QVERIFY(!f.model()->setData(f.model()->index(a, f.model()->fieldIndex(col(u"库存"))),
                                QStringLiteral("十二")));
    // The full-width "１２．５" is stored as 12.5.
    QVERIFY(f.model()->setData(f.model()->index(a, f.model()->fieldIndex(col(u"进价"))),
                               QStringLiteral("１２．５")));
    // addProduct appends the new row at the end of the model.
    f.window.addProduct();
    const int added = f.model()->rowCount() - 1;
    QVERIFY(f.model()->setData(f.model()->index(added, f.model()->fieldIndex(col(u"商品编号"))),
                               QStringLiteral("D400")));
    QVERIFY(f.model()->setData(f.model()->index(added, f.model()->fieldIndex(col(u"售价"))),
                               QStringLiteral("7.5")));
    // Searching and coming back loses no pending edit.
    f.window.findChild<QLineEdit *>(QStringLiteral("locedit"))->setText(QStringLiteral("B200"));
    f.window.findChild<QLineEdit *>(QStringLiteral("locedit"))->clear();
    // After a search and a clear, the pending rename is still in the model while sp still holds
    // the old name.
    QCOMPARE(f.model()->value(f.rowOf(QStringLiteral("A100")), col(u"名称")).toString(),
             QStringLiteral("大纸箱"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'A100'")).toString(),
             QStringLiteral("纸箱"));

    // A single click on the save button writes the edits and the new D400 row.
    f.window.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("资料已保存!"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'A100'")).toString(),
             QStringLiteral("大纸箱"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = 'A100'")).toDouble(), 12.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 进价 FROM sp WHERE 商品编号 = 'A100'")).toDouble(), 12.5);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 售价 FROM sp WHERE 商品编号 = 'D400'")).toDouble(), 7.5);
    QVERIFY(!f.model()->hasPendingChanges());
    // After a save no edits are pending and the grid is read-only again.
    QVERIFY(f.window.grid()->isReadOnlyGrid());
}

// A long list open in the window keeps no other clerk from saving, and a save keeps the clerk on
// the product they were on, however far down the list.
void TestProductsWindow::longListSaveKeepsTheCurrentProduct()
{
    Fixture f;
    QVERIFY(f.t.db().transaction());
    // The codes are padded to four digits so that text order equals number order.
    for (int i = 1; i <= 600; ++i)
        build::product(f.t.db(), QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
    QVERIFY(f.t.db().commit());
    // prepare() is called again so that the window lists the 600 new products.
    QVERIFY(f.window.prepare().ok());
    // Fewer than all 603 rows are in the model right after prepare.
    QVERIFY(f.model()->rowCount() < 603);
    // An empty string from otherprogram::write means another connection managed to write while the
    // list was open.
    QCOMPARE(otherprogram::write(f.t.path()), QString());

    const int id = f.t.value(QStringLiteral("SELECT 编号 FROM sp WHERE 商品编号 = 'P0450'")).toInt();
    const int row = f.model()->rowOfProduct(id);
    // A100, B200 and C300 are rows 0 to 2 and P0001 is row 3, so P0450 is row 3 + 449 = 452.
    QCOMPARE(row, 452); // after A100, B200 and C300
    f.window.grid()->setCurrentCell(row, col(u"名称"));
    f.window.editProduct();
    QVERIFY(f.model()->setData(f.model()->index(row, f.model()->fieldIndex(col(u"名称"))),
                               QStringLiteral("改过的")));
    const Status saved = f.window.saveProducts();
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'P0450'")).toString(),
             QStringLiteral("改过的"));
    // The save leaves the current row on P0450's row.
    QCOMPARE(f.window.grid()->currentRow(), row);
    QCOMPARE(f.model()->value(row, col(u"名称")).toString(), QStringLiteral("改过的"));
    QCOMPARE(otherprogram::write(f.t.path()), QString());
}

void TestProductsWindow::refusedSaveKeepsEverything()
{
    Fixture f;
    f.window.editProduct();
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("A100")), col(u"名称"), QStringLiteral("改")).ok());
    f.window.addProduct();
    QVERIFY(f.model()->setValue(f.model()->rowCount() - 1, col(u"商品编号"), QStringLiteral("D400")).ok());
    // The state of sp before the save, compared below to show that nothing was written.
    const QString before = fault::snapshot(f.t.db(), {QStringLiteral("sp")});
    // Every INSERT into sp is refused, so D400 cannot be saved, and the A100 rename must be undone
    // with it.
    fault::refuse(f.t.db(), QStringLiteral("sp"), QStringLiteral("INSERT"));
    const Status s = f.window.saveProducts();
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains(fault::DiskFull), qPrintable(s.error()));
    QCOMPARE(fault::snapshot(f.t.db(), {QStringLiteral("sp")}), before);
    // The edits are still there to be saved again.
    QVERIFY(f.model()->hasPendingChanges());
    // The refusal is removed; the same pending edits then save, giving 3 + 1 = 4 products.
    fault::allow(f.t.db());
    QVERIFY(f.window.saveProducts().ok());
    QCOMPARE(f.t.count(QStringLiteral("sp")), 4);
}

void TestProductsWindow::codeOfAnotherProductIsRefused_data()
{
    QTest::addColumn<QString>("edited"); // an existing product, or empty for a new one
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("owner");
    // A new product typed with A100, which already exists, owned by 纸箱.
    QTest::newRow("new product") << ""
                                 << "A100"
                                 << "纸箱";
    QTest::newRow("code changed") << "C300"
                                  << "B200"
                                  << "彩盒";
    // The blanks are trimmed before the comparison, so " A100 " still clashes with A100.
    QTest::newRow("blanks around") << ""
                                   << " A100 "
                                   << "纸箱";
    // This data row first adds a new D400 named 新盒; the second new row then repeats D400.
    QTest::newRow("two new ones alike") << ""
                                        << "D400"
                                        << "新盒";
}

// Stock and prices follow a product by its code: a code another product has is refused with that
// product's name, and nothing of the save is kept.
void TestProductsWindow::codeOfAnotherProductIsRefused()
{
    QFETCH(QString, edited);
    QFETCH(QString, typed);
    QFETCH(QString, owner);
    Fixture f;
    // Only this data row adds the first new product before editProduct, so its clash is with an
    // unsaved row.
    if (QTest::currentDataTag() == QByteArray("two new ones alike")) {
        f.window.addProduct();
        const int first = f.model()->rowCount() - 1;
        QVERIFY(f.model()->setValue(first, col(u"商品编号"), typed).ok());
        QVERIFY(f.model()->setValue(first, col(u"名称"), owner).ok());
    }
    f.window.editProduct();
    if (edited.isEmpty())
        f.window.addProduct();
    // Either the row just added, or the row of the existing product being edited.
    const int row = edited.isEmpty() ? f.model()->rowCount() - 1 : f.rowOf(edited);
    QVERIFY(f.model()->setValue(row, col(u"商品编号"), typed).ok());
    const QString before = fault::snapshot(f.t.db(), {QStringLiteral("sp")});

    f.window.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    const QString message = f.t.messages().lastText();
    // The message quotes the trimmed typed code and names the product that owns it as 商品“name”.
    QVERIFY2(message.contains(QStringLiteral("“%1”").arg(typed.trimmed())) &&
                 message.contains(QStringLiteral("商品“%1”").arg(owner)),
             qPrintable(message));
    // Nothing of sp changed, and the edits stay pending so that they can be corrected and saved.
    QCOMPARE(fault::snapshot(f.t.db(), {QStringLiteral("sp")}), before);
    QVERIFY(f.model()->hasPendingChanges());
}

void TestProductsWindow::deleteOneAndAll()
{
    Fixture f;
    // A working line and a khdj row both name A100; both must survive the delete.
    const int line = build::workingLine(f.t.db(), build::customer(f.t.db(), QStringLiteral("甲")),
                                        QStringLiteral("甲"), {{col(u"商品编号"), QStringLiteral("A100")}});
    build::row(f.t.db(), QStringLiteral("khdj"), {{col(u"商品编号"), QStringLiteral("A100")}});
    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("A100")), col(u"名称"));
    // The first delete is answered No, so all three products remain.
    f.t.messages().answer(false);
    f.window.deleteProduct();
    QCOMPARE(f.t.count(QStringLiteral("sp")), 3);
    f.t.messages().answer(true);
    f.window.deleteProduct();
    QCOMPARE(f.t.count(QStringLiteral("sp")), 2);
    // The other two products remain, in the order B200, C300.
    QCOMPARE(f.codes(), QStringList({"B200", "C300"}));
    // Lines and prices that name the product stay: notes keep their own copies.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 商品编号 FROM cust_sp WHERE id = %1").arg(line)).toString(),
             QStringLiteral("A100"));
    QCOMPARE(f.t.count(QStringLiteral("khdj")), 1);

    // Everything: only a manager, and only after saying yes twice.
    f.t.loginAs(QStringLiteral("会计"), QStringLiteral("财务"));
    f.window.deleteAllProducts();
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("管理权限才能删除全部商品资料！"));
    QCOMPARE(f.t.count(QStringLiteral("sp")), 2);
    f.t.loginAs(QStringLiteral("管理员"), QStringLiteral("管理"));
    f.t.messages().answer(true);
    // Two questions are asked. A No to the second deletes nothing.
    f.t.messages().answer(false);
    f.window.deleteAllProducts();
    QCOMPARE(f.t.count(QStringLiteral("sp")), 2);
    // Two Yes answers delete every product, leaving an empty list whose hint points to 导入商品.
    f.t.messages().answer(true);
    f.t.messages().answer(true);
    f.window.deleteAllProducts();
    QCOMPARE(f.t.count(QStringLiteral("sp")), 0);
    QCOMPARE(f.model()->rowCount(), 0);
    QVERIFY(ui::emptyHint(*f.window.grid()).contains(QStringLiteral("导入商品")));
}

void TestProductsWindow::pictureAndMemoStoredOnSave()
{
    Fixture f;
    const QString png = f.t.dir() + QStringLiteral("/图.png");
    // A real 8x6 PNG, and a .jpg file that holds only text.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    const QString notPicture = f.t.dir() + QStringLiteral("/假.jpg");
    QFile fake(notPicture);
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("text");
    fake.close();

    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("B200")), col(u"名称"));
    // A file that is not a picture is rejected with a message that names it.
    f.window.loadPicture(notPicture);
    QVERIFY(f.t.messages().lastText().contains(QStringLiteral("假.jpg")));
    f.window.loadPicture(png);
    f.window.findChild<QPlainTextEdit *>(QStringLiteral("remarkEdit"))->setPlainText(QStringLiteral("防潮"));
    auto *view = f.window.findChild<QLabel *>(QStringLiteral("pictureView"));
    // The picture is shown at once, but sp gets it only when the products are saved.
    QVERIFY(!view->pixmap().isNull());
    QVERIFY(f.t.value(QStringLiteral("SELECT 商品图标 FROM sp WHERE 商品编号 = 'B200'")).isNull());

    const Status saved = f.window.saveProducts();
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QImage stored;
    // The stored bytes decode back to an 8x6 image.
    QVERIFY(stored.loadFromData(
        f.t.value(QStringLiteral("SELECT 商品图标 FROM sp WHERE 商品编号 = 'B200'")).toByteArray()));
    QCOMPARE(stored.size(), QSize(8, 6));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 备注 FROM sp WHERE 商品编号 = 'B200'")).toString(),
             QStringLiteral("防潮"));

    // Removing the picture and saving stores NULL again.
    f.window.deletePicture();
    QVERIFY(view->pixmap().isNull());
    QVERIFY(f.window.saveProducts().ok());
    QVERIFY(f.t.value(QStringLiteral("SELECT 商品图标 FROM sp WHERE 商品编号 = 'B200'")).isNull());
}

void TestProductsWindow::pricesOfTheCurrentProduct()
{
    Fixture f;
    // One customer price for B200, from 乙 at 9.
    build::row(f.t.db(), QStringLiteral("khdj"),
               {{col(u"商品编号"), QStringLiteral("B200")},
                {col(u"客户名称"), QStringLiteral("乙")},
                {col(u"客户价格"), 9.0}});
    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("A100")), col(u"名称"));
    // The price grid follows the current product: A100 has none, and B200 has the one built above.
    QCOMPARE(f.window.customerPrices()->rowCount(), 0);
    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("B200")), col(u"名称"));
    QCOMPARE(f.window.customerPrices()->rowCount(), 1);

    // "增加&A" adds a row for the product directly, the customer typed in.
    f.window.customerPriceGrid()->setFocus();
    for (QAction *a : f.window.findChild<QMenu *>(QStringLiteral("khdjMenu"))->actions())
        if (a->text() == QStringLiteral("增加&A"))
            a->trigger();
    SqlRowModel *prices = f.window.customerPrices();
    QCOMPARE(prices->rowCount(), 2);
    QVERIFY(prices->setValue(1, col(u"客户名称"), QStringLiteral("丙")));
    QVERIFY(prices->setValue(1, col(u"客户价格"), 8.5));
    // submitRow writes the typed row; the query below finds it under 丙 for B200.
    QVERIFY(prices->submitRow().ok());
    QCOMPARE(
        f.t.value(QStringLiteral("SELECT 客户价格 FROM khdj WHERE 客户名称 = '丙' AND 商品编号 = 'B200'"))
            .toDouble(),
        8.5);

    SqlRowModel *suppliers = f.window.supplierPrices();
    // appendRow returns the index of the new row, which is then used to set the price.
    const int s = suppliers->appendRow(
        {{col(u"商品编号"), QStringLiteral("B200")}, {col(u"供应商名称"), QStringLiteral("纸厂")}});
    QVERIFY(suppliers->setValue(s, col(u"供应商价格"), 1.8));
    // Moving to another product writes the half-typed price row first.
    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("A100")), col(u"名称"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 供应商价格 FROM gysdj WHERE 商品编号 = 'B200'")).toDouble(),
             1.8);

    f.window.grid()->setCurrentCell(f.rowOf(QStringLiteral("B200")), col(u"名称"));
    // Yes confirms 全部删除&L. Both khdj rows belong to B200, so none remain.
    f.t.messages().answer(true);
    for (QAction *a : f.window.findChild<QMenu *>(QStringLiteral("khdjMenu"))->actions())
        if (a->text() == QStringLiteral("全部删除&L"))
            a->trigger();
    QCOMPARE(f.t.count(QStringLiteral("khdj")), 0);
}

void TestProductsWindow::exportReadsBack()
{
    Fixture f;
    const QString path = f.t.dir() + QStringLiteral("/产品资料.xlsx");
    // The grid is exported and then read back through SheetReader.
    QVERIFY(gridexport::toXlsx(*f.window.grid(), path, QStringLiteral("产品资料")).ok());
    const auto book = SheetReader::read(path);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const Sheet &s = book.value().sheets.first();
    // Fifteen titles, starting with the 选择 tick column. The titles differ from the field names,
    // for example 纸板平方价 and 长(CM).
    QCOMPARE(s.columns,
             QStringList({"选择", "商品编号", "名称", "单位", "纸质", "纸板平方价", "单价", "长(CM)",
                          "宽(CM)", "高(CM)", "库存", "库存下限", "库存上限", "拼音码", "五笔码"}));
    QCOMPARE(s.rows.size(), 3);
    QCOMPARE(s.value(1, QStringLiteral("商品编号")), QStringLiteral("B200"));
    // 纸板平方价 shows B200's 售价 of 10, and 单价 shows its 纸板单价 of 2.5, the same mapping as the import.
    QCOMPARE(s.value(1, QStringLiteral("纸板平方价")), QStringLiteral("10"));
    QCOMPARE(s.value(1, QStringLiteral("单价")), QStringLiteral("2.5"));
    QCOMPARE(s.value(0, QStringLiteral("纸质")), QStringLiteral("K=K"));
    // C300 has no 长, so its cell reads back empty.
    QCOMPARE(s.value(2, QStringLiteral("长(CM)")), QString());
}

void TestProductsWindow::pickedLines_data()
{
    // The mode is kept as an int and cast back to productpick::Mode in pickedLines.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantMap>("product");
    QTest::addColumn<QVariantMap>("expected"); // fields of the line; a null value: field not set
    // Fields like B200's, plus 进价, 规格型号 and 折扣. 参数2 is null, to check that an empty parameter is
    // left out.
    const QVariantMap carton = {{col(u"商品编号"), "B200"}, {col(u"名称"), "彩盒"},      {col(u"售价"), 10.0},
                                {col(u"纸板单价"), 2.5},    {col(u"单位数量"), 3.0},     {col(u"长"), 40.0},
                                {col(u"参数1"), 4.0},       {col(u"参数2"), QVariant()}, {col(u"进价"), 1.1},
                                {col(u"规格型号"), "K=K"},  {col(u"折扣"), 95.0}};
    QVariantMap noUnits = carton;
    noUnits.insert(col(u"单位数量"), QVariant());
    // 散数单价 3.33 matches 售价 10 divided by 单位数量 3 at two decimals. The psid is the 7 passed to
    // workingLine.
    QTest::newRow("xz") << int(productpick::Mode::WorkingLine) << carton
                        << QVariantMap{{col(u"散数单价"), 3.33},
                                       {col(u"单位数量"), 3.0},
                                       {col(u"长"), 40.0},
                                       {col(u"参数1"), 4.0},
                                       {col(u"psid"), 7}};
    // With no 单位数量 the line gets 售价 10 instead, and neither 散数单价 nor 单位数量 is set.
    QTest::newRow("xz without units")
        << int(productpick::Mode::WorkingLine) << noUnits << QVariantMap{{col(u"售价"), 10.0}};
    QTest::newRow("jhxz") << int(productpick::Mode::StockIn) << carton
                          << QVariantMap{
                                 {col(u"进价"), 1.1}, {col(u"折扣"), 95.0}, {col(u"规格型号"), "K=K"}};
    // An order line takes 纸质 from 规格型号, 售价 from 纸板单价 (2.5) and the note number that is passed in.
    QTest::newRow("ddxz") << int(productpick::Mode::Order) << carton
                          << QVariantMap{
                                 {col(u"单据编号"), "DD0001"}, {col(u"纸质"), "K=K"}, {col(u"售价"), 2.5}};
    QTest::newRow("cgxz") << int(productpick::Mode::PurchaseOrder) << carton
                          << QVariantMap{{col(u"进价"), 1.1}, {col(u"商品编号"), "B200"}};
}

void TestProductsWindow::pickedLines()
{
    QFETCH(int, mode);
    QFETCH(QVariantMap, product);
    QFETCH(QVariantMap, expected);
    QVariantMap line;
    switch (productpick::Mode(mode)) {
    case productpick::Mode::WorkingLine:
        // The 7 is passed as the line's psid; the last argument is false here and true in the
        // second call checked below.
        line = productpick::workingLine(product, 7, false);
        break;
    case productpick::Mode::StockIn:
        line = productpick::stockInLine(product);
        break;
    case productpick::Mode::Order:
        line = productpick::orderLine(product, QStringLiteral("DD0001"));
        break;
    default:
        line = productpick::purchaseLine(product);
    }
    // Values are compared as text, so a field that is missing and one that is empty compare the
    // same.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(line.value(it.key()).toString(), it.value().toString());
    if (QTest::currentDataTag() == QByteArray("xz without units")) {
        QVERIFY(!line.contains(col(u"散数单价")));
        QVERIFY(!line.contains(col(u"单位数量")));
    }
    if (QTest::currentDataTag() == QByteArray("xz")) {
        QVERIFY(!line.contains(col(u"参数2"))); // an empty parameter leaves the line's own
        // With true, 长 and 参数1 are left out, while 散数单价 is still set.
        const QVariantMap again = productpick::workingLine(product, 7, true);
        QVERIFY(!again.contains(col(u"长")) && !again.contains(col(u"参数1")));
        QCOMPARE(again.value(col(u"散数单价")).toDouble(), 3.33);
    }
}

void TestProductsWindow::doubleClickHandsOverByMode()
{
    Fixture f;
    QList<QVariantMap> handed;
    bool close = false;
    // Records each product handed over and returns close; returning true makes the window close
    // after the pick.
    const auto handler = [&](const QVariantMap &p) {
        handed << p;
        return close;
    };
    auto *mode = f.window.findChild<QLabel *>(QStringLiteral("cz"));
    f.window.setPickMode(productpick::Mode::Maintain, handler);
    // In Maintain mode the label shows xg, and picking a row hands nothing over.
    QCOMPARE(mode->text(), QStringLiteral("xg"));
    f.window.pickRow(f.rowOf(QStringLiteral("B200")));
    QVERIFY(handed.isEmpty());

    f.window.setPickMode(productpick::Mode::Order, handler);
    QCOMPARE(mode->text(), QStringLiteral("ddxz"));
    f.window.pickRow(f.rowOf(QStringLiteral("B200")));
    QCOMPARE(handed.size(), 1);
    // The map handed over holds B200's 纸板单价 of 2.5.
    QCOMPARE(handed.first().value(col(u"纸板单价")).toDouble(), 2.5);
    QVERIFY(f.window.isVisible()); // the opener said No: the window stays

    close = true;
    // A pending edit is what the opener gets.
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("A100")), col(u"名称"), QStringLiteral("新名")).ok());
    f.window.pickRow(f.rowOf(QStringLiteral("A100")));
    QCOMPARE(handed.last().value(col(u"名称")).toString(), QStringLiteral("新名"));
    QVERIFY(!f.window.isVisible());
}

void TestProductsWindow::tickedProductsToCustomer()
{
    Fixture f;
    auto *tick = f.window.findChild<QPushButton *>(QStringLiteral("tickButton"));
    // The tick button stays hidden until a customer is set and the window is editable.
    QVERIFY(tick->isHidden());
    f.window.setTickCustomer(QStringLiteral("甲"));
    f.window.setEditable(true);
    QVERIFY(!tick->isHidden());
    // A100 and C300 are ticked by setting 选择 to 1.
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("A100")), col(u"选择"), 1).ok());
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("C300")), col(u"选择"), 1).ok());
    tick->click();
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("选择的商品已加入。"));
    // Both ticked products are now in khsp for 甲, in code order.
    QCOMPARE(rowText(f.t.db(),
                     QStringLiteral("SELECT 商品编号 FROM khsp WHERE 客户名称 = '甲' ORDER BY 商品编号")),
             QStringLiteral("A100,C300"));
    // No xzbj rows are left for 表名 sp.
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 表名 = 'sp'")).toInt(), 0);
    // The save before adding leaves the ticks settable for the next products.
    QVERIFY(!f.window.grid()->isReadOnlyGrid());
}

// Unsaved edits are neither lost silently nor left for a later save to write.
void TestProductsWindow::closingAsksAboutUnsavedEdits()
{
    Fixture f;
    f.window.editProduct();
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("A100")), col(u"名称"), QStringLiteral("丢弃")).ok());
    // No to the save question closes the window and drops the rename; sp keeps 纸箱.
    f.t.messages().answer(false);
    f.window.findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("商品资料已修改，是否保存？"));
    QVERIFY(!f.window.isVisible());
    QVERIFY(!f.model()->hasPendingChanges());
    QCOMPARE(f.t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'A100'")).toString(),
             QStringLiteral("纸箱"));

    // The window is shown and prepared again, so the second round starts from a fresh list.
    f.window.show();
    QVERIFY(f.window.prepare().ok());
    f.window.editProduct();
    QVERIFY(f.model()->setValue(f.rowOf(QStringLiteral("A100")), col(u"名称"), QStringLiteral("保留")).ok());
    // Yes saves before closing, so sp holds 保留.
    f.t.messages().answer(true);
    f.window.findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QVERIFY(!f.window.isVisible());
    QCOMPARE(f.t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'A100'")).toString(),
             QStringLiteral("保留"));
}

QTEST_MAIN(TestProductsWindow)
#include "tst_productswindow.moc"
