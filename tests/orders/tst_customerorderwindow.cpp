/*
 * Drives CustomerOrderWindow end to end on a fresh TestDb through its named child widgets, with
 * message boxes answered and recorded by the test context. The fixture seeds a customer, two
 * products, a row in djno and a 送货单 report row. One test walks through the order's life: entering
 * lines by product code, approving, delivering through IssueService, and filtering the browse tab
 * by remaining quantity. The others cover the two-question delete of a partly delivered order,
 * printing through the report template into a captured preview, and the grid putting back an edit
 * that was refused on an approved order.
 */
#include "issue/issueservice.h"
#include "issue/noteprinter.h"
#include "orders/customerorderwindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/report/renderedpage.h"
#include "store/rights.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace
{

QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// Lets IssueService issue notes with no output: every print returns a default-constructed Reply.
class PrintsNothing : public NotePrinter
{
public:
    Reply print(const NotePrintJob &, const NotePrintData &) override { return {}; }
};

// Each test builds its own Fixture, so every test starts on a fresh database.
struct Fixture {
    TestDb t;
    int psid = 0;
    Fixture()
    {
        psid = build::customer(t.db(), QStringLiteral("客户甲"));
        build::product(t.db(), QStringLiteral("ZX-1"), {{col(u"名称"), "五层纸箱"}, {col(u"纸板单价"), 3.5}});
        build::product(t.db(), QStringLiteral("ZX-2"), {{col(u"名称"), "三层纸箱"}, {col(u"纸板单价"), 2.5}});
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
        t.exec(QStringLiteral("INSERT INTO bbmc (报表名称, 排序, bc) VALUES ('送货单', '01', :bc)"),
               {{QStringLiteral(":bc"), QByteArray("<r>")}});
    }
    // Looks a widget up by objectName and returns null when the name or type does not match, so a
    // renamed widget fails at the point of use.
    template <typename T> T *find(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }
    void click(QWidget &w, const char *name)
    {
        QTest::mouseClick(find<QPushButton>(w, name), Qt::LeftButton);
    }
};

} // namespace

class TestCustomerOrderWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enterApproveDeliverBrowse();
    void deletingADrawnOnOrderAsksTwice();
    void printsThroughTheShippedTemplate();
    void approvedOrderPutsTheStoredValueBack();
};

void TestCustomerOrderWindow::enterApproveDeliverBrowse()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    CustomerOrderWindow w(f.t.ctx());
    // prepare() must succeed before any button is used, so each test calls it right after
    // construction.
    QVERIFY(w.prepare().ok());
    QCOMPARE(w.objectName(), QStringLiteral("TddglForm"));
    // Opening says nothing: an empty database has no lines to sum yet.
    QVERIFY2(f.t.messages().shown().isEmpty(), qPrintable(f.t.messages().lastText()));

    f.click(w, "newButton");
    auto *number = f.find<QLineEdit>(w, "orderNumberEdit");
    QCOMPARE(number->text(), QStringLiteral("KH2024030001"));
    // Shown, not yet taken: nothing is stored before the order gets something.
    QCOMPARE(f.t.count(QStringLiteral("ddM")), 0);
    f.find<QComboBox>(w, "customerBox")->setCurrentText(QStringLiteral("客户甲"));

    // The two ZX-1 entries merge into one line of quantity 2 and ZX-2 adds a second line, so there
    // are 2 rows and the quantity footer sums to 2 + 1 = 3.
    w.quickEntry(QStringLiteral("ZX-1"));
    w.quickEntry(QStringLiteral("ZX-1"));
    w.quickEntry(QStringLiteral("ZX-2"));
    // The first entry is what stores the header row.
    QCOMPARE(f.t.count(QStringLiteral("ddM")), 1);
    QCOMPARE(w.lines()->rowCount(), 2);
    QCOMPARE(w.lines()->value(0, col(u"数量")).toDouble(), 2.0);
    QCOMPARE(w.lineGrid()->footerText(col(u"数量")).toDouble(), 3.0);
    // A quantity changed in the grid is written to that very line.
    QVERIFY(w.lines()->setValue(1, col(u"数量"), 4));
    QVERIFY(w.lines()->submitRow().ok());
    QCOMPARE(f.t.value(QStringLiteral("SELECT 数量 FROM ddd WHERE 商品编号 = 'ZX-2'")).toDouble(), 4.0);
    // Set back to 1 so that the later delivery of 1 on this line leaves nothing remaining on it.
    QVERIFY(w.lines()->setValue(1, col(u"数量"), 1));
    QVERIFY(w.lines()->submitRow().ok());
    const QVariantMap header{{QStringLiteral(":no"), QStringLiteral("KH2024030001")}};
    QCOMPARE(f.t.value(QStringLiteral("SELECT 客户名称 FROM ddM WHERE 单据编号 = :no"), header).toString(),
             QStringLiteral("客户甲"));

    // After approval, quick entry and addLine are both refused with the same message, and ddd
    // keeps its two lines.
    f.click(w, "approveButton");
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("客户订单已审核!"));
    w.quickEntry(QStringLiteral("ZX-1"));
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("订单已审核，不能再增加商品!"));
    w.addLine();
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("订单已审核，不能再增加商品!"));
    QCOMPARE(f.t.count(QStringLiteral("ddd")), 2);

    // A note delivers one of the two ZX-1 against the order.
    build::workingLine(f.t.db(), f.psid, QStringLiteral("客户甲"),
                       {{col(u"商品编号"), "ZX-1"},
                        {col(u"数量"), 2.0},
                        {col(u"单据编号"), "KH2024030001"},
                        {col(u"订单行号"), f.t.value("SELECT ID FROM ddd WHERE 商品编号 = 'ZX-1'")}});
    // The working line points at the order line through 订单行号, and issuing the note is what fills
    // that line's delivered quantity.
    PrintsNothing printer;
    IssueService issue(f.t.ctx(), &printer);
    IssueRequest r;
    r.customerId = f.psid;
    r.customerName = QStringLiteral("客户甲");
    r.shownNumber = QStringLiteral("2024030001");
    r.noteDate = QDate(2024, 3, 5);
    auto issued = issue.directPrint(r);
    QVERIFY2(issued.ok(), qPrintable(issued.error()));

    // Index 1 is the browse tab; with remainingOnlyBox checked, only orders with quantity still to
    // deliver are listed.
    w.tabs()->setCurrentIndex(1);
    auto *remaining = f.find<QCheckBox>(w, "remainingOnlyBox");
    remaining->setChecked(true);
    QCOMPARE(w.headers()->rowCount(), 1);
    // 状态 says 已审核; the 审核 field, never written, is no column of the list.
    auto *headerGrid = f.find<DataGrid>(w, "headerGrid");
    QVERIFY(headerGrid->column(col(u"状态")));
    QVERIFY(!headerGrid->column(col(u"审核")));
    // ZX-1 had 2 ordered and 2 delivered, so 0 remains.
    QCOMPARE(w.browseLines()->rowCount(), 2);
    QCOMPARE(w.browseLines()->value(0, col(u"送货数量")).toDouble(), 2.0);
    QCOMPARE(w.browseLines()->value(0, col(u"剩余数量")).toDouble(), 0.0);
    // Nothing delivered yet: the whole quantity remains.
    QCOMPARE(w.browseLines()->value(1, col(u"剩余数量")).toDouble(), 1.0);
    QCOMPARE(w.browseLineGrid()->footerText(col(u"剩余数量")).toDouble(), 1.0);

    // The second line delivered too: the order drops out of the list.
    build::workingLine(f.t.db(), f.psid, QStringLiteral("客户甲"),
                       {{col(u"商品编号"), "ZX-2"},
                        {col(u"数量"), 1.0},
                        {col(u"单据编号"), "KH2024030001"},
                        {col(u"订单行号"), f.t.value("SELECT ID FROM ddd WHERE 商品编号 = 'ZX-2'")}});
    r.shownNumber = QStringLiteral("2024030002");
    QVERIFY(issue.directPrint(r).ok());
    // Refreshed explicitly so the second delivery is read back before the rows are counted.
    QVERIFY(w.refreshBrowse().ok());
    QCOMPARE(w.headers()->rowCount(), 0);
    // Unchecking the filter brings the fully delivered order back.
    remaining->setChecked(false);
    QCOMPARE(w.headers()->rowCount(), 1);
}

void TestCustomerOrderWindow::deletingADrawnOnOrderAsksTwice()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    // 10 ordered with 4 already delivered is what makes the delete ask a second question.
    build::row(f.t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), "KH2024030001"}, {col(u"客户名称"), "客户甲"}});
    build::row(f.t.db(), QStringLiteral("ddd"),
               {{col(u"单据编号"), "KH2024030001"}, {col(u"数量"), 10}, {col(u"送货数量"), 4}});
    CustomerOrderWindow w(f.t.ctx());
    QVERIFY(w.prepare().ok());
    QVERIFY(w.openOrder(QStringLiteral("KH2024030001")).ok());

    // Answers are used in order: yes to the first question and no to the second, so nothing is
    // deleted and the last text names the 4 delivered.
    f.t.messages().answer(true);
    f.t.messages().answer(false);
    f.click(w, "deleteButton");
    QCOMPARE(f.t.count(QStringLiteral("ddM")), 1);
    QVERIFY2(f.t.messages().lastText().contains(QStringLiteral("已经送货 4")),
             qPrintable(f.t.messages().lastText()));

    // Two yeses remove the header and its lines and clear the number field.
    f.t.messages().answer(true);
    f.t.messages().answer(true);
    f.click(w, "deleteButton");
    QCOMPARE(f.t.count(QStringLiteral("ddM")), 0);
    QCOMPARE(f.t.count(QStringLiteral("ddd")), 0);
    QCOMPARE(f.find<QLineEdit>(w, "orderNumberEdit")->text(), QString());
}

void TestCustomerOrderWindow::printsThroughTheShippedTemplate()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    // The seller name the template prints at the top.
    f.t.exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达纸品厂'"));
    build::row(f.t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), "KH2024030001"}, {col(u"客户名称"), "客户甲"}});
    // Three lines of 100 at 12.5 each: the amount total is 37.50, delivered is 0 + 30 + 30 = 60
    // with the first one NULL, and remaining is 300 − 60 = 240.
    for (int i = 0; i < 3; ++i)
        build::row(f.t.db(), QStringLiteral("ddd"),
                   {{col(u"单据编号"), "KH2024030001"},
                    {col(u"合同货号"), QStringLiteral("HT-%1").arg(i)},
                    {col(u"数量"), 100},
                    {col(u"金额"), 12.5},
                    {col(u"送货数量"), i == 0 ? QVariant() : QVariant(30)}});
    CustomerOrderWindow w(f.t.ctx());
    QVERIFY(w.prepare().ok());
    QVERIFY(w.openOrder(QStringLiteral("KH2024030001")).ok());
    QList<RenderedDocument> shown;
    // Captures each rendered document instead of opening a preview window.
    w.setPreview([&](const RenderedDocument &doc) { shown << doc; });
    f.click(w, "printButton");
    QCOMPARE(shown.size(), 1);
    QString all;
    // Joins every text item with '|' so an expected value can be matched as a whole cell, such as
    // '|240|'.
    for (const PageItem &item : shown.first().pages.first().items)
        all += item.text() + QLatin1Char('|');
    for (const char *expected :
         {"宏达纸品厂|", "客户订单|", "KH2024030001|", "客户甲|", "HT-2|", "37.50|", "|240|", "|60|"})
        QVERIFY2(all.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + " in " + all));

    // Without a template nothing is printed and nothing is said.
    f.t.exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = '客户订单'"));
    // Cleared so the check below sees only what the second click shows.
    f.t.messages().clear();
    f.click(w, "printButton");
    QCOMPARE(shown.size(), 1);
    QVERIFY(f.t.messages().shown().isEmpty());
}

// A quantity typed over on an approved order is refused as a change (not as an added product), once,
// and the grid shows the stored quantity again instead of the refused one.
void TestCustomerOrderWindow::approvedOrderPutsTheStoredValueBack()
{
    Fixture f;
    const QString no = QStringLiteral("KH2024030001");
    build::row(f.t.db(), QStringLiteral("ddM"),
               {{col(u"单据编号"), no}, {col(u"客户名称"), "客户甲"}, {col(u"状态"), "已审核"}});
    for (const char *code : {"ZX-1", "ZX-2"})
        build::row(
            f.t.db(), QStringLiteral("ddd"),
            {{col(u"单据编号"), no}, {col(u"商品编号"), QString::fromLatin1(code)}, {col(u"数量"), 50}});
    CustomerOrderWindow w(f.t.ctx());
    QVERIFY(w.prepare().ok());
    QVERIFY(w.openOrder(no).ok());
    // Shown so the grid can take focus and open a real line editor.
    w.show();
    f.t.messages().clear();

    DataGrid *grid = w.lineGrid();
    grid->setFocus();
    grid->setCurrentCell(0, col(u"数量"));
    grid->edit(grid->currentIndex());
    // Waits until the editor actually has focus before typing into it.
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Leaving the row commits the edit, which the window refuses because the order's 状态 is 已审核.
    grid->setCurrentCell(1, col(u"数量"));

    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("订单已审核，不能再修改订单产品!"));
    QCOMPARE(w.lines()->value(0, col(u"数量")).toDouble(), 50.0);
    // A dirtyRow() below zero means no row is left with unsaved changes.
    QVERIFY(w.lines()->dirtyRow() < 0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT SUM(数量) FROM ddd")).toDouble(), 100.0);
    // Nothing is left to correct on the first line: the user stays where they went.
    QTest::qWait(20);
    QCOMPARE(grid->currentRow(), 1);
}

QTEST_MAIN(TestCustomerOrderWindow)
#include "tst_customerorderwindow.moc"
