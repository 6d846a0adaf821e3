/*
 * Drives EntryPage the way a clerk would. Each test builds a Fixture (a TestDb, one customer, one
 * working line, two products, and a shown page set to that customer), then types keys, clicks
 * buttons or calls the page's models, and checks the widgets and the cust and cust_sp rows. In
 * these tests, header boxes reach cust only when left: by Enter, a focus change, flushHeader, a
 * customer switch or the page's destruction. Line edits go through SqlRowModel::submitRow.
 * Messages go to the TestDb messenger, where answer() presets the reply to a question and
 * lastText() reads what was said.
 */
#include "entry/entrypage.h"
#include "entry/orderpickerdialog.h"
#include "entry/productpickerdialog.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "store/changewatch.h"
#include "store/database.h"
#include "store/workinglisthold.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Turns a UTF-16 literal (u"...") into a QString; used for column names and map keys.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// Returns the first descendant button whose text matches exactly, mnemonic ampersand included.
// Returns nullptr when none does, which then fails the caller's check or click.
QPushButton *buttonNamed(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A customer 甲 with 参数1/参数2 for cartons and one carton line of the worked example.
struct Fixture {
    // Declared before page, so the database exists when page is constructed from t.ctx(); C++
    // builds members in declaration order.
    TestDb t;
    int psid = 0;
    int line = 0;
    EntryPage page{t.ctx()};

    Fixture()
    {
        // 参数1 and 参数2 are stored on the customer; later tests see them copied onto working lines.
        psid = build::customer(t.db(), QStringLiteral("甲"), 0,
                               {{col(u"参数1"), 4.0},
                                {col(u"参数2"), 2.0},
                                {col(u"送货地址"), QStringLiteral("深圳")},
                                {col(u"业务员"), QStringLiteral("张三")}});
        // The working line is a 普通纸箱 carton, 40×30×25, with 售价 3.5 and 单位数量 50. Its 数量 is left
        // empty for the tests to fill.
        line = build::workingLine(t.db(), psid, QStringLiteral("甲"),
                                  {{col(u"类别"), QStringLiteral("普通纸箱")},
                                   {col(u"长"), 40.0},
                                   {col(u"宽"), 30.0},
                                   {col(u"高"), 25.0},
                                   {col(u"售价"), 3.5},
                                   {col(u"单位数量"), 50.0}});
        build::product(t.db(), QStringLiteral("P001"),
                       {{col(u"名称"), QStringLiteral("大纸箱")}, {col(u"售价"), 5.0}});
        build::product(t.db(), QStringLiteral("P002"),
                       {{col(u"名称"), QStringLiteral("小纸箱")}, {col(u"售价"), 3.0}});
        // The page is shown and exposed before setCustomer, so focus and key tests act on a
        // visible window.
        page.resize(1100, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.setCustomer(psid).ok());
    }
    // Looks up a page descendant by object name and type; null when either does not match.
    template <typename T> T *child(const char *name) { return page.findChild<T *>(QLatin1String(name)); }
    QVariant db(const QString &sql) { return t.value(sql); }
};

} // namespace

class TestEntryPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutAndCustomer();
    void anotherClerksLineShowsOnItsOwn();
    void lineWriteRecomputesCarton();
    void typingAQuantityUpdatesTotals();
    void badFormulaRefusesTheWrite();
    void codeField();
    void keyboardInTheLinesGrid();
    void productPickedFromProductsWindow();
    void receivedAndOwed();
    void headerFieldsAndName();
    void headerFieldWrittenWhenLeft_data();
    void headerFieldWrittenWhenLeft();
    void headerChoiceAndPendingText();
    void productPicker();
    void orderPicker();
    void formulaButtonNeedsManager();
    void anotherClerksListOnlyShows();
};

void TestEntryPage::layoutAndCustomer()
{
    Fixture f;
    // Lists every widget the page must expose under its object name; a missing one is reported by
    // that name.
    for (const char *name :
         {"kpan", "titlepan", "khno",  "custname", "shdz",   "lxdh",  "sjedit", "lxr",    "bz",
          "cs1",  "cs2",      "shdno", "kp",       "kpdate", "shcp",  "kpfs",   "fhedit", "skfs",
          "ywy",  "ddno",     "ysje",  "qkje",     "sp",     "hgrid", "jedx"})
        QVERIFY2(f.page.findChild<QWidget *>(QLatin1String(name)), name);
    QVERIFY(buttonNamed(&f.page, QStringLiteral("选择订单产品&P")));
    QVERIFY(buttonNamed(&f.page, QStringLiteral("公式设置")));

    DataGrid *grid = f.page.grid();
    // The lines grid has 27 columns starting with 采购单号. A field's title can differ from its name:
    // 平方价 is shown as 单价.
    QCOMPARE(grid->columns().size(), 27);
    QCOMPARE(grid->columns().at(0).field(), QStringLiteral("采购单号"));
    QCOMPARE(grid->column(QStringLiteral("平方价"))->title(), QStringLiteral("单价"));
    QVERIFY(grid->column(QStringLiteral("税额"))->isHidden());
    QVERIFY(grid->column(QStringLiteral("类别"))->pickList().contains(QStringLiteral("普通纸箱")));
    // The footer's 合计 label sits in the 规格型号 column.
    QCOMPARE(grid->footerText(QStringLiteral("规格型号")), QStringLiteral("合计"));

    // setCustomer filled the header from the customer row (name, address, salesman), and the line
    // model holds the one working line.
    QCOMPARE(f.child<QLineEdit>("custname")->text(), QStringLiteral("甲"));
    QCOMPARE(f.child<QLineEdit>("shdz")->text(), QStringLiteral("深圳"));
    QCOMPARE(f.child<QComboBox>("ywy")->currentText(), QStringLiteral("张三"));
    QCOMPARE(f.child<QLineEdit>("kpdate")->text(), QStringLiteral("2024年03月05日"));
    QCOMPARE(f.page.lines()->rowCount(), 1);
    // With no amounts yet, the amount in words is the zero form.
    QCOMPARE(f.child<QLineEdit>("jedx")->text(), QStringLiteral("人民币零圆整"));
    // The allowance 4.0 is displayed as 4, without decimals.
    QCOMPARE(f.child<QLineEdit>("cs1")->text(), QStringLiteral("4"));

    // A customer without allowances shows empty boxes, not 0.
    QVERIFY(f.page.setCustomer(build::customer(f.t.db(), QStringLiteral("乙"))).ok());
    QCOMPARE(f.child<QLineEdit>("cs1")->text(), QString());
    QCOMPARE(f.child<QLineEdit>("cs2")->text(), QString());
    // Switching back to 甲 makes the screenshot show the fixture's customer.
    QVERIFY(f.page.setCustomer(f.psid).ok());

    // Saves a rendering of the page to the temp directory; nothing compares it.
    f.page.grab().save(QDir::temp().filePath(QStringLiteral("entrypage.png")));
}

void TestEntryPage::lineWriteRecomputesCarton()
{
    Fixture f;
    SqlRowModel *m = f.page.lines();
    // setValue stages the change and submitRow writes the row; the stored values show the carton
    // recomputed on that write.
    QVERIFY(m->setValue(0, QStringLiteral("数量"), 100));
    QVERIFY(m->submitRow().ok());
    const QString where = QStringLiteral(" FROM cust_sp WHERE id = %1").arg(f.line);
    // These are the expected results for 数量 100 on the fixture line. 参数1 4 was copied from the
    // customer onto the line.
    QCOMPARE(f.db(QStringLiteral("SELECT 平方价") + where).toDouble(), 2.95);
    QCOMPARE(f.db(QStringLiteral("SELECT 面积") + where).toDouble(), 0.8436);
    QCOMPARE(f.db(QStringLiteral("SELECT 金额") + where).toDouble(), 345.0);
    QCOMPARE(f.db(QStringLiteral("SELECT 参数1") + where).toDouble(), 4.0);
    // The page totals follow the write: the amount in words, the owed 345 (nothing received yet),
    // and the grid footer at two decimals.
    QCOMPARE(f.child<QLineEdit>("jedx")->text(), QStringLiteral("人民币叁佰肆拾伍圆整"));
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QStringLiteral("345"));
    QCOMPARE(f.page.grid()->footerText(QStringLiteral("金额")), QStringLiteral("345.00"));
}

void TestEntryPage::typingAQuantityUpdatesTotals()
{
    // As a clerk does it: the quantity cell of the first line, 100, Enter to leave the cell.
    Fixture f;
    DataGrid *grid = f.page.grid();
    grid->setFocus();
    grid->setCurrentCell(0, QStringLiteral("数量"));
    // The first digit goes to the grid and opens the editor holding 1. The rest goes to whichever
    // widget has focus, that editor, making 100.
    QTest::keyClick(grid, Qt::Key_1); // typing opens the cell's editor
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return commits and moves right to the next column, 面积.
    QCOMPARE(grid->currentField(), QStringLiteral("面积"));
    // Money with two decimals, as on the records tab.
    QCOMPARE(grid->displayText(0, QStringLiteral("金额")), QStringLiteral("345.00"));
    QCOMPARE(grid->footerText(QStringLiteral("金额")), QStringLiteral("345.00"));
    QCOMPARE(grid->footerText(QStringLiteral("数量")), QStringLiteral("100"));
    QCOMPARE(f.child<QLineEdit>("jedx")->text(), QStringLiteral("人民币叁佰肆拾伍圆整"));
}

void TestEntryPage::badFormulaRefusesTheWrite()
{
    Fixture f;
    // Puts a non-numeric value into the formula for the line's category, so the recomputation
    // fails.
    QVERIFY(f.t.exec(QStringLiteral("UPDATE gs SET A31 = 'abc' WHERE 纸箱类别 = '普通纸箱'")));
    SqlRowModel *m = f.page.lines();
    QVERIFY(m->setValue(0, QStringLiteral("数量"), 100));
    // The write is refused with a message naming the category, the formula cell and the bad text.
    // Nothing of the row reaches the database, not even the copied 参数1.
    const Status s = m->submitRow();
    QVERIFY(!s.ok());
    QCOMPARE(s.error(), QStringLiteral("纸箱类别“普通纸箱”的计算公式中 A31 不是数字：abc"));
    QVERIFY(f.db(QStringLiteral("SELECT 数量 FROM cust_sp")).isNull());
    QVERIFY(f.db(QStringLiteral("SELECT 参数1 FROM cust_sp")).isNull());
    // revertRow drops the staged 数量, so the model matches the database again.
    m->revertRow();
}

void TestEntryPage::codeField()
{
    Fixture f;
    // Records each request to open the products window, together with the text it carries.
    QSignalSpy several(&f.page, &EntryPage::productsWindowRequested);
    auto *sp = f.child<QLineEdit>("sp");
    sp->setFocus();
    // An exact code adds a line for that product and clears the box for the next code.
    QTest::keyClicks(sp, QStringLiteral("P001"));
    QTest::keyClick(sp, Qt::Key_Return);
    QCOMPARE(f.page.lines()->rowCount(), 2);
    QCOMPARE(f.page.lines()->value(1, QStringLiteral("商品编号")).toString(), QStringLiteral("P001"));
    QVERIFY(sp->text().isEmpty());

    // 纸箱 appears in both product names, so instead of adding a line the page asks once for the
    // products window, passing the text.
    sp->setText(QStringLiteral("纸箱"));
    QTest::keyClick(sp, Qt::Key_Return);
    QCOMPARE(several.count(), 1);
    QCOMPARE(several.first().at(0).toString(), QStringLiteral("纸箱"));
    QCOMPARE(f.page.lines()->rowCount(), 2);

    // A code that matches nothing is said; the code stays to be corrected.
    sp->setText(QStringLiteral("XYZ9"));
    QTest::keyClick(sp, Qt::Key_Return);
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("没有找到编号、名称或拼音码含“XYZ9”的产品。"));
    QCOMPARE(sp->text(), QStringLiteral("XYZ9"));
    QCOMPARE(f.page.lines()->rowCount(), 2);
}

// Enter walks the line's columns and from the last one back to the first; a refused number names
// its column as the clerk sees it and stays in the cell.
void TestEntryPage::keyboardInTheLinesGrid()
{
    Fixture f;
    DataGrid *grid = f.page.grid();
    const auto cell = [grid]() -> QString {
        return QString::number(grid->currentRow()) + "/" + grid->currentField();
    };
    grid->setFocus();
    // From 金额, Enter goes to 备注; from 备注, the last column, it wraps to 采购单号 on the same row.
    grid->setCurrentCell(0, QStringLiteral("金额"));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(cell(), QStringLiteral("0/备注"));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(cell(), QStringLiteral("0/采购单号"));

    // The same while typing: the remark is kept and Enter goes back to the first column.
    grid->setCurrentCell(0, QStringLiteral("备注"));
    // J goes to the grid and opens the editor, and IAJI is typed into it. Return commits JIAJI and
    // writes it to cust_sp.
    QTest::keyClicks(grid, QStringLiteral("J"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("IAJI"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(cell(), QStringLiteral("0/采购单号"));
    QCOMPARE(f.db(QStringLiteral("SELECT 备注 FROM cust_sp")).toString(), QStringLiteral("JIAJI"));

    grid->setCurrentCell(0, QStringLiteral("平方价"));
    QTest::keyClicks(grid, QStringLiteral("a"));
    // A letter opens a QLineEdit editor; typing a and then bc gives abc in the numeric 平方价 column.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("bc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The message uses the column's title 单价, not the field name. Focus, text and current cell all
    // stay, so the clerk can correct the value.
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("“单价”须为数字，“abc”不是数字。"));
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), QStringLiteral("abc"));
    QCOMPARE(cell(), QStringLiteral("0/平方价"));
}

// The products window in mode "xz" hands a product over: a new line, the duplicate question when
// the product is on the lines already, sizes only for a first line of it.
void TestEntryPage::productPickedFromProductsWindow()
{
    Fixture f;
    // Gives the existing line product P001 and 数量 7, then reloads the page so the model sees the
    // change.
    QVERIFY(f.t.exec(QStringLiteral("UPDATE cust_sp SET 商品编号 = 'P001', 数量 = 7")));
    QVERIFY(f.page.setCustomer(f.psid).ok());
    const QVariantMap product = {{col(u"商品编号"), QStringLiteral("P001")},
                                 {col(u"名称"), QStringLiteral("大纸箱")},
                                 {col(u"售价"), 10.0},
                                 {col(u"单位数量"), 3.0},
                                 {col(u"长"), 50.0},
                                 {col(u"参数1"), 2.0}};
    // With the duplicate question answered no, addPickedProduct returns false and no row is added.
    f.t.messages().answer(false);
    QVERIFY(!f.page.addPickedProduct(product));
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?"));
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 1);

    // With the answer yes, the duplicate is added as a second row.
    f.t.messages().answer(true);
    QVERIFY(f.page.addPickedProduct(product));
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 2);
    // The line the cursor was on keeps its product and quantity.
    QCOMPARE(f.db(QStringLiteral("SELECT 数量 FROM cust_sp WHERE id = %1").arg(f.line)).toDouble(), 7.0);
    // QString::arg with two arguments fills %1 with the literal "%1" and %2 with the line id. The
    // result is a template whose %1 each later arg() replaces with a column name.
    const QString added = QStringLiteral("SELECT %1 FROM cust_sp WHERE id <> %2")
                              .arg(QStringLiteral("%1"), QString::number(f.line));
    // 散数单价 3.33 equals 售价 10 over 单位数量 3, rounded to two places. 长 stays null, and the row gets
    // the customer's psid and name.
    QCOMPARE(f.db(added.arg(col(u"散数单价"))).toDouble(), 3.33);
    QVERIFY(f.db(added.arg(col(u"长"))).isNull());
    QCOMPARE(f.db(added.arg(col(u"psid"))).toInt(), f.psid);
    QCOMPARE(f.db(added.arg(col(u"客户名称"))).toString(), QStringLiteral("甲"));

    f.t.messages().clear();
    QVariantMap other = product;
    other.insert(col(u"商品编号"), QStringLiteral("P002"));
    // P002 is not on the lines yet, so no question is shown and its 长 50 is copied.
    QVERIFY(f.page.addPickedProduct(other));
    QVERIFY(f.t.messages().shown().isEmpty());
    QCOMPARE(f.db(QStringLiteral("SELECT 长 FROM cust_sp WHERE 商品编号 = 'P002'")).toDouble(), 50.0);
    QCOMPARE(f.page.lines()->rowCount(), 3);
}

void TestEntryPage::receivedAndOwed()
{
    Fixture f;
    // Sets the line's 金额 to 300 and reloads, so the owed amount starts at 300 with nothing
    // received.
    QVERIFY(f.t.exec(QStringLiteral("UPDATE cust_sp SET 金额 = 300")));
    QVERIFY(f.page.setCustomer(f.psid).ok());
    auto *ysje = f.child<QLineEdit>("ysje");
    auto *qkje = f.child<QLineEdit>("qkje");
    QCOMPARE(qkje->text(), QStringLiteral("300"));
    ysje->setFocus();
    QTest::keyClicks(ysje, QStringLiteral("120.5"));
    // The owed amount follows each key; the amounts are stored once, when the box is left.
    QCOMPARE(qkje->text(), QStringLiteral("179.5"));
    QVERIFY(f.db(QStringLiteral("SELECT 已收金额 FROM cust")).isNull());
    QTest::keyClick(ysje, Qt::Key_Return);
    QCOMPARE(f.db(QStringLiteral("SELECT 已收金额 FROM cust")).toDouble(), 120.5);
    QCOMPARE(f.db(QStringLiteral("SELECT 欠款金额 FROM cust")).toDouble(), 179.5);

    // Typed but not left: the save's flush stores it. Full-width digits as an input method types them.
    ysje->clear();
    // insert() is a programmatic change and emits no textEdited, so the test emits it as typing
    // would. The full-width １００ is read as 100, giving owed 300 − 100 = 200.
    ysje->insert(QStringLiteral("１００"));
    Q_EMIT ysje->textEdited(ysje->text());
    QCOMPARE(qkje->text(), QStringLiteral("200"));
    // flushHeader writes the pending amounts without the box being left.
    QVERIFY(f.page.flushHeader().ok());
    QCOMPARE(f.db(QStringLiteral("SELECT 已收金额 FROM cust")).toDouble(), 100.0);
    QCOMPARE(f.db(QStringLiteral("SELECT 欠款金额 FROM cust")).toDouble(), 200.0);

    ysje->clear();
    QTest::keyClicks(ysje, QStringLiteral("abc"));
    // abc is refused with a message quoting it, and the stored owed amount keeps 200.
    QTest::keyClick(ysje, Qt::Key_Return);
    QVERIFY2(f.t.messages().lastText().contains(QStringLiteral("abc")),
             qPrintable(f.t.messages().lastText()));
    QCOMPARE(f.db(QStringLiteral("SELECT 欠款金额 FROM cust")).toDouble(), 200.0);
    // Said once: moving on to another customer is not held up by it.
    QVERIFY(f.page.setCustomer(f.psid).ok());
}

void TestEntryPage::headerFieldsAndName()
{
    Fixture f;
    // Counts customerRenamed emissions; the name box raises it once here.
    QSignalSpy renamed(&f.page, &EntryPage::customerRenamed);
    auto *shdz = f.child<QLineEdit>("shdz");
    shdz->setFocus();
    shdz->setText(QStringLiteral("广州"));
    QTest::keyClick(shdz, Qt::Key_Return); // Enter writes and moves on
    // After Enter, focus is on lxdh.
    QCOMPARE(QApplication::focusWidget(), f.page.findChild<QWidget *>(QStringLiteral("lxdh")));
    QCOMPARE(f.db(QStringLiteral("SELECT 送货地址 FROM cust")).toString(), QStringLiteral("广州"));

    // The name box renames the customer with its working lines.
    auto *name = f.child<QLineEdit>("custname");
    name->setFocus();
    name->setText(QStringLiteral("甲公司"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(f.db(QStringLiteral("SELECT 客户名称 FROM cust_sp")).toString(), QStringLiteral("甲公司"));
    // The renamed line is still listed under the page's customer.
    QCOMPARE(f.page.lines()->rowCount(), 1);
}

void TestEntryPage::headerFieldWrittenWhenLeft_data()
{
    // box is a header widget's object name, column is the cust column it writes, and byEnter says
    // whether it is left with Return or by focusing the grid.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("address, Enter") << "shdz" << col(u"送货地址") << true;
    QTest::newRow("remark, focus elsewhere") << "bz" << col(u"备注") << false;
    QTest::newRow("order number, Enter") << "ddno" << col(u"订单号码") << true;
    QTest::newRow("salesman box, Enter") << "ywy" << col(u"业务员") << true;
    QTest::newRow("vehicle box, focus elsewhere") << "shcp" << col(u"送货车牌") << false;
}

void TestEntryPage::headerFieldWrittenWhenLeft()
{
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(bool, byEnter);
    Fixture f;
    // test_updates counts writes: each UPDATE of a cust row inserts one row through the trigger.
    QVERIFY(f.t.exec(QStringLiteral("CREATE TABLE test_updates (n INTEGER)")));
    // Each write of a customer row leaves a row in test_updates.
    if (TestDb::onServer()) {
        QVERIFY(
            f.t.exec(QStringLiteral("CREATE FUNCTION test_count_update() RETURNS trigger LANGUAGE plpgsql "
                                    "AS $$BEGIN INSERT INTO test_updates VALUES (1); RETURN NULL; END$$")));
        QVERIFY(f.t.exec(QStringLiteral("CREATE TRIGGER test_count_updates AFTER UPDATE ON cust "
                                        "FOR EACH ROW EXECUTE FUNCTION test_count_update()")));
    } else {
        QVERIFY(f.t.exec(QStringLiteral("CREATE TRIGGER test_count_updates AFTER UPDATE ON cust "
                                        "BEGIN INSERT INTO test_updates VALUES (1); END")));
    }
    // COALESCE maps a null column to '', so the value before and later reads compare as strings.
    const QString stored = QStringLiteral("SELECT COALESCE(%1, '') FROM cust").arg(column);
    const QString before = f.db(stored).toString();

    auto *w = f.page.findChild<QWidget *>(box);
    QVERIFY(w);
    w->setFocus();
    // A combo box has its edit text cleared and a line edit is cleared, both before any key is
    // typed.
    if (auto *c = qobject_cast<QComboBox *>(w))
        c->clearEditText();
    else
        static_cast<QLineEdit *>(w)->clear();
    QTest::keyClicks(w, QStringLiteral("Tianhe7"));
    // While typing, nothing is written: the column is unchanged and no UPDATE has run.
    QCOMPARE(f.db(stored).toString(), before);
    QCOMPARE(f.t.count(QStringLiteral("test_updates")), 0);

    if (byEnter)
        QTest::keyClick(w, Qt::Key_Return);
    else
        f.page.grid()->setFocus();
    // Leaving the box writes the text with exactly one UPDATE.
    QVERIFY(!w->hasFocus());
    QCOMPARE(f.db(stored).toString(), QStringLiteral("Tianhe7"));
    QCOMPARE(f.t.count(QStringLiteral("test_updates")), 1);
}

void TestEntryPage::headerChoiceAndPendingText()
{
    Fixture f;
    // A choice from the drop-down list is written at once.
    auto *shcp = f.child<QComboBox>("shcp");
    shcp->setFocus();
    // Down selects the next entry in the list, and that choice is in cust without the box being
    // left.
    QTest::keyClick(shcp, Qt::Key_Down);
    QVERIFY(!shcp->currentText().isEmpty());
    QCOMPARE(f.db(QStringLiteral("SELECT 送货车牌 FROM cust")).toString(), shcp->currentText());

    // Text still being typed reaches the row before anything reads it: the issue path and a switch
    // to another customer.
    auto *lxr = f.child<QLineEdit>("lxr");
    lxr->setFocus();
    QTest::keyClicks(lxr, QStringLiteral("Wang"));
    QVERIFY(f.page.flushHeader().ok());
    QCOMPARE(f.db(QStringLiteral("SELECT 联系人 FROM cust")).toString(), QStringLiteral("Wang"));

    const int other = build::customer(f.t.db(), QStringLiteral("乙"));
    // lxr still holds Wang, so typing Wu makes WangWu. Switching customers writes that to 甲 first,
    // leaves 乙's column null, and clears the box for 乙.
    QTest::keyClicks(lxr, QStringLiteral("Wu"));
    QVERIFY(f.page.setCustomer(other).ok());
    QCOMPARE(f.db(QStringLiteral("SELECT 联系人 FROM cust WHERE psid = %1").arg(f.psid)).toString(),
             QStringLiteral("WangWu"));
    QVERIFY(f.db(QStringLiteral("SELECT 联系人 FROM cust WHERE psid = %1").arg(other)).isNull());
    QVERIFY(lxr->text().isEmpty());

    // Closing the window with a box still being typed into keeps what was typed.
    {
        // A second page for 乙 is destroyed at the closing brace with Li still pending; afterwards
        // the row holds Li.
        EntryPage page(f.t.ctx());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.setCustomer(other).ok());
        auto *box = page.findChild<QLineEdit *>(QStringLiteral("lxr"));
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("Li"));
    }
    QCOMPARE(f.db(QStringLiteral("SELECT 联系人 FROM cust WHERE psid = %1").arg(other)).toString(),
             QStringLiteral("Li"));
}

void TestEntryPage::productPicker()
{
    Fixture f;
    // Opens the picker window, which lists both products.
    f.page.showProductPicker();
    ProductPickerDialog *form = f.page.productPicker();
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("选择送货产品"));
    QCOMPARE(form->model()->rowCount(), 2);

    auto *search = form->findChild<QLineEdit *>(QStringLiteral("cploc"));
    // Typing in the search box filters the list down to P002.
    QTest::keyClicks(search, QStringLiteral("P002"));
    QCOMPARE(form->model()->rowCount(), 1);
    QPushButton *all = buttonNamed(form, QStringLiteral("全选"));
    // 全选 marks the shown rows with 选择 1 and changes its text to 反选.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(all->text(), QStringLiteral("反选"));
    QCOMPARE(form->model()->value(0, QStringLiteral("选择")).toInt(), 1);

    // 确定&T hides the window and adds the selected product as a new line.
    QTest::mouseClick(buttonNamed(form, QStringLiteral("确定&T")), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(f.page.lines()->rowCount(), 2);
    QCOMPARE(f.page.lines()->value(1, QStringLiteral("商品编号")).toString(), QStringLiteral("P002"));

    // The window stays open while another customer is picked in the tree: the products go to
    // the customer shown when "确定&T" is pressed.
    const int other = build::customer(f.t.db(), QStringLiteral("乙"));
    // The window offers 全选 again when reopened. The customer is switched to 乙 before confirming,
    // so 乙 receives two lines under its own name and 甲 keeps its two.
    f.page.showProductPicker();
    QTest::mouseClick(buttonNamed(form, QStringLiteral("全选")), Qt::LeftButton);
    QVERIFY(f.page.setCustomer(other).ok());
    QTest::mouseClick(buttonNamed(form, QStringLiteral("确定&T")), Qt::LeftButton);
    QCOMPARE(f.page.lines()->rowCount(), 2);
    QCOMPARE(
        f.db(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE psid = %1 AND 客户名称 = '乙'").arg(other))
            .toInt(),
        2);
    QCOMPARE(f.db(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE psid = %1").arg(f.psid)).toInt(), 2);
}

void TestEntryPage::orderPicker()
{
    Fixture f;
    // Order D1 for 甲: a header row in ddM and one ddd line for P001 with 数量 80.
    build::row(f.t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), QStringLiteral("D1")}, {col(u"客户名称"), QStringLiteral("甲")}});
    build::row(f.t.db(), QStringLiteral("ddd"),
               {{col(u"单据编号"), QStringLiteral("D1")},
                {col(u"商品编号"), QStringLiteral("P001")},
                {col(u"数量"), 80.0}});
    OrderPickerDialog form(f.t.ctx());
    QCOMPARE(form.windowTitle(), QStringLiteral("选择客户订单产品"));
    // load finds D1 for this customer and lists its one line.
    QVERIFY(form.load(f.psid, QStringLiteral("甲")).ok());
    QCOMPARE(form.currentOrder(), QStringLiteral("D1"));
    QCOMPARE(form.lineModel()->rowCount(), 1);
    QVERIFY(form.lineModel()->setValue(0, QStringLiteral("选择"), 1));
    // Confirming adds the selected line to the working lines with 数量 80 and the customer's 参数2 2,
    // reports it, and clears the selection.
    QTest::mouseClick(buttonNamed(&form, QStringLiteral("&T确定")), Qt::LeftButton);
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("商品已加入"));
    QCOMPARE(f.db(QStringLiteral("SELECT 数量 FROM cust_sp WHERE 单据编号 = 'D1'")).toDouble(), 80.0);
    QCOMPARE(f.db(QStringLiteral("SELECT 参数2 FROM cust_sp WHERE 单据编号 = 'D1'")).toDouble(), 2.0);
    QCOMPARE(form.lineModel()->value(0, QStringLiteral("选择")).toInt(), 0);
}

void TestEntryPage::formulaButtonNeedsManager()
{
    Fixture f;
    // Logged in with role 财务, the formula button refuses with a message.
    f.t.loginAs(QStringLiteral("小王"), QStringLiteral("财务"));
    QTest::mouseClick(buttonNamed(&f.page, QStringLiteral("公式设置")), Qt::LeftButton);
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("管理权限才能打开公式设置!"));
}

// 李四 has customer 乙 open in his program: this page shows its lines only, says who has them and
// since when, takes them over after the question, and goes back to showing when he takes them again.
void TestEntryPage::anotherClerksListOnlyShows()
{
    Fixture f;
    // A second AppContext on the same connection and clock, with clerk 李四 as its account; his
    // WorkingListHold takes 乙 before the page opens it.
    AppContext other;
    other.connectionName = f.t.ctx().connectionName;
    other.clock = [&f] { return f.t.ctx().now(); };
    other.account = {QStringLiteral("李四"), QStringLiteral("操作")};
    WorkingListHold his(other);
    const int second = build::customer(f.t.db(), QStringLiteral("乙"));
    const int line = build::workingLine(f.t.db(), second, QStringLiteral("乙"), {{col(u"数量"), 2.0}});
    QVERIFY(his.take(second).value().mine);

    // While 乙 is held by him, the page is read-only: the label and take-over button are visible,
    // the grid, header boxes and code box are read-only, and the salesman combo is disabled.
    QVERIFY(f.page.setCustomer(second).ok());
    auto *label = f.child<QLabel>("holdLabel");
    auto *takeOver = f.child<QPushButton>("takeOverButton");
    QVERIFY(f.page.isReadOnly());
    QVERIFY(label->isVisible() && takeOver->isVisible());
    QCOMPARE(label->text(), QStringLiteral("李四 正在为该客户开单（10:00 起）"));
    QVERIFY(f.page.grid()->isReadOnlyGrid());
    QVERIFY(f.child<QLineEdit>("shdz")->isReadOnly());
    QVERIFY(!f.child<QComboBox>("ywy")->isEnabled());
    QVERIFY(f.child<QLineEdit>("sp")->isReadOnly());
    // addLine is refused with a message that begins with the hold text, and 乙 still has its one
    // line.
    f.page.addLine();
    QVERIFY(f.t.messages().lastText().startsWith(label->text()));
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '乙'")).toInt(), 1);
    // Leaving 甲 for 乙 let go of 甲.
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM cust_hold WHERE psid = %1").arg(f.psid)).toInt(),
             0);

    f.t.messages().clear();
    f.t.messages().answer(true);
    // Take-over asks exactly one question. Answered yes, the page becomes editable, the label
    // hides, and his next poll shows he no longer holds 乙.
    takeOver->click();
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().first().icon, Messenger::Icon::Question);
    QVERIFY(
        f.t.messages().shown().first().text.startsWith(QStringLiteral("李四 正在为该客户开单（10:00 起）")));
    QVERIFY(!f.page.isReadOnly());
    QVERIFY(!label->isVisible());
    QVERIFY(!f.child<QLineEdit>("shdz")->isReadOnly());
    QVERIFY(!his.poll(second, true).value().mine);

    // He takes it back: the page notices at its next poll, says so and only shows again.
    QVERIFY(his.takeOver(second, f.t.ctx().session).value().mine);
    f.page.checkHold();
    QVERIFY(f.page.isReadOnly());
    QVERIFY(label->isVisible());
    QVERIFY2(f.t.messages().lastText().contains(QStringLiteral("已由对方接手")),
             qPrintable(f.t.messages().lastText()));
    QCOMPARE(f.page.lines()->value(0, col(u"数量")).toDouble(), 2.0);
    QCOMPARE(f.page.lines()->key(0).toInt(), line);
}

void TestEntryPage::anotherClerksLineShowsOnItsOwn()
{
    TestDb t;
    // Two working lines, so the current cell can sit on row 1.
    const int psid = build::customer(t.db(), QStringLiteral("甲"));
    for (const char *name : {"大纸箱", "小纸箱"})
        build::workingLine(t.db(), psid, QStringLiteral("甲"), {{col(u"名称"), QString::fromUtf8(name)}});
    const QString other = QStringLiteral("other-clerk");
    // A second named connection acts as the other clerk; the scope guard closes it however the
    // test ends.
    QVERIFY(t.openAnother(other));
    const auto closeOther = qScopeGuard([&] { Database::close(other); });
    // Placing the started ChangeWatch in ctx.changes lets the page built next react to rows
    // written on other connections.
    ChangeWatch watch(t.db());
    watch.start(100);
    t.ctx().changes = &watch;
    {
        EntryPage page(t.ctx());
        page.resize(1100, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.setCustomer(psid).ok());
        page.grid()->setCurrentCell(1, col(u"名称"));

        // A third line written on the other connection appears within 5000 ms, and the current
        // cell stays on row 1, column 名称.
        build::workingLine(QSqlDatabase::database(other, false), psid, QStringLiteral("甲"),
                           {{col(u"名称"), QStringLiteral("新纸箱")}});
        QTRY_COMPARE_WITH_TIMEOUT(page.lines()->rowCount(), 3, 5000);
        QCOMPARE(page.grid()->currentRow(), 1);
        QCOMPARE(page.grid()->currentField(), col(u"名称"));
    }
    // Reset to nullptr after the page is gone, because watch is local to this test.
    t.ctx().changes = nullptr;
}

// QTEST_MAIN creates a full application because these tests create and show widgets.
QTEST_MAIN(TestEntryPage)
#include "tst_entrypage.moc"
