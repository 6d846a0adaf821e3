/*
 * Qt Test cases for customer master data: searching the customer list window, exporting and
 * importing the list, renaming customers from the list and leaving a refused rename, using a
 * customer's allowances to price a carton line, and importing workbooks through CustomerImport and
 * through CustomerPanel. Each test works on a fresh TestDb. It adds rows with the build helpers,
 * drives the window, panel or importer, then checks the outcome three ways: by reading tables with
 * t.value and t.count, by the Status or outcome returned, and by the messages recorded in
 * t.messages(). The namespace helpers build the thirteen-column sheet layout that the import
 * expects, and writeWorkbook turns those rows into an .xlsx inside the test's directory.
 */
#include "entry/customerpanel.h"
#include "entry/linecalculator.h"
#include "masterdata/customerimport.h"
#include "masterdata/customerlistwindow.h"
#include "masterdata/customertreewidget.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/sheet/sheetwriter.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Turns a u"" literal into a QString, so Chinese column names written in the test compare equal to
// the names the model and importer use.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// The thirteen titles, in the same order that customerRow fills its cells. The "column missing"
// case relies on 备注 being the last title, and exportImportsAgain expects the grid's export header
// to equal this list exactly.
const QStringList Header = {col(u"客户编号"), col(u"客户名称"), col(u"参数1"),    col(u"参数2"),
                            col(u"送货地址"), col(u"联系人"),   col(u"联系电话"), col(u"手机"),
                            col(u"传真"),     col(u"QQ"),       col(u"MSN"),      col(u"EMAIL"),
                            col(u"备注")};

// The titles as one QVariantList, ready to be the first row of a sheet given to
// SheetWriter::writeXlsx.
QVariantList header()
{
    QVariantList out;
    for (const QString &c : Header)
        out << c;
    return out;
}

// One data row in Header order. 参数1 defaults to 2 and 参数2 is always 4; the last five cells (传真 to
// 备注) are null. Passing text as param1 is how the "allowance not a number" case is built.
QVariantList customerRow(const char *code, const QString &name, const QVariant &param1 = 2)
{
    return {QString::fromLatin1(code),
            name,
            param1,
            4,
            QStringLiteral("路"),
            QStringLiteral("人"),
            QStringLiteral("0755-1"),
            QStringLiteral("139"),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant()};
}

// Reads 客户名称 for every model row in row order, so QCOMPARE against it checks the order as well as
// which customers are listed.
QStringList names(SqlRowModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->value(r, col(u"客户名称")).toString();
    return out;
}

} // namespace

class TestCustomers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void search_data();
    void search();
    void exportImportsAgain();
    void renameFromList();
    void refusedRenameLetsTheUserOut_data();
    void refusedRenameLetsTheUserOut();
    void allowancesFeedCartonFormula();
    void importCases_data();
    void importCases();
    void importXlsFromPanelRebuildsTree();
    void sheetNamedAfterFile();
    void oversizedWorkbookIsRefusedAsTooLarge();

private:
    // Writes rows as a single sheet into the test's directory and returns the full path. qFatal
    // stops the run if writing fails, so a broken fixture cannot show up as an import failure.
    static QString writeWorkbook(const TestDb &t, const QString &file, const QString &sheet,
                                 const QList<QVariantList> &rows)
    {
        const QString path = t.dir() + QLatin1Char('/') + file;
        if (Status s = SheetWriter::writeXlsx(path, sheet, rows); !s)
            qFatal("%s", qPrintable(s.error()));
        return path;
    }
};

void TestCustomers::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // 甲 has 138 inside 联系电话 and 乙 has it at the start of 手机, so one search text finds both phone
    // columns.
    QTest::newRow("phone or mobile") << "138" << QStringList{col(u"甲"), col(u"乙")};
    QTest::newRow("qq") << "777" << QStringList{col(u"丙")};
    // 丙's EMAIL holds lower-case "factory", so the upper-case text shows that matching ignores
    // case.
    QTest::newRow("email any case") << "FACTORY" << QStringList{col(u"丙")};
    // 丙's 传真 is 5555, yet nothing is found: the fax column is not among the searched columns.
    QTest::newRow("fax not searched") << "555" << QStringList{};
    QTest::newRow("empty lists all") << "" << QStringList{col(u"甲"), col(u"乙"), col(u"丙")};
}

void TestCustomers::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // Every data row gets its own database, so the three customers below are the only ones
    // present.
    TestDb t;
    // The third argument is 0 here; importXlsFromPanelRebuildsTree passes 甲's id in this place to
    // put 甲一 beneath it.
    build::customer(
        t.db(), col(u"甲"), 0,
        {{col(u"客户编号"), QStringLiteral("K1")}, {col(u"联系电话"), QStringLiteral("0755-1380")}});
    build::customer(
        t.db(), col(u"乙"), 0,
        {{col(u"客户编号"), QStringLiteral("K2")}, {col(u"手机"), QStringLiteral("13800001111")}});
    build::customer(t.db(), col(u"丙"), 0,
                    {{col(u"客户编号"), QStringLiteral("K3")},
                     {col(u"QQ"), QStringLiteral("7771")},
                     {col(u"EMAIL"), QStringLiteral("box@factory.cn")},
                     {col(u"传真"), QStringLiteral("5555")}});
    CustomerListWindow window(t.ctx());
    window.show();
    // The list is read once the typing pauses, not for every key.
    QSignalSpy reads(window.model(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("khloc")), text);
    // Just after the keys are sent, no reset has happened yet: the search waits rather than
    // reading on every keystroke.
    QCOMPARE(reads.count(), 0);
    // QTRY_VERIFY keeps the event loop running until the pending search has run, or until the
    // default timeout fails the test.
    QTRY_VERIFY(!window.searchPending());
    // Typing a whole string causes exactly one read. Empty text causes none, and the list shown at
    // the start must already be the full list.
    QCOMPARE(reads.count(), text.isEmpty() ? 0 : 1);
    QCOMPARE(names(window.model()), found);
    // Thirteen columns, the same count as Header, which exportImportsAgain needs for its round
    // trip.
    QCOMPARE(window.grid()->columns().size(), 13);
}

// The exported list is a file the import takes back: same thirteen titles, a sheet named after it.
void TestCustomers::exportImportsAgain()
{
    TestDb t;
    build::customer(t.db(), col(u"甲"), 0, {{col(u"客户编号"), QStringLiteral("007")}, {col(u"参数1"), 2.5}});
    CustomerListWindow window(t.ctx());
    window.show();
    // The exported table's first row is the grid's titles; comparing it with header() proves the
    // import will find every column it needs.
    const QList<QVariantList> table = gridexport::table(*window.grid());
    QCOMPARE(table.first(), header());
    // The file and the sheet share the name 客户资料; sheetNamedAfterFile shows that the import
    // refuses a file whose name differs from its sheet.
    const QString path = writeWorkbook(t, QStringLiteral("客户资料.xlsx"), QStringLiteral("客户资料"), table);
    // The table is emptied first, because importing a name that already exists would skip that row
    // rather than add it.
    QVERIFY(t.exec(QStringLiteral("DELETE FROM cust")));
    const auto outcome = CustomerImport(t.db()).run(path);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
    // "007/2.5" proves that the code kept its leading zeros as text and that the decimal allowance
    // came back unchanged.
    QCOMPARE(
        t.value(QStringLiteral("SELECT 客户编号 || '/' || 参数1 FROM cust WHERE 客户名称 = '甲'")).toString(),
        QStringLiteral("007/2.5"));
}

// A name typed in the list is a rename: refused when taken, followed by the working lines, shown in
// the tree at once (the window says so); prices keep the old name as after the tree's rename.
void TestCustomers::renameFromList()
{
    TestDb t;
    // build::customer returns the new customer's id, which the queries below use as psid.
    const int a = build::customer(t.db(), col(u"甲"), 0, {{col(u"客户编号"), QStringLiteral("K1")}});
    build::customer(t.db(), col(u"乙"), 0, {{col(u"客户编号"), QStringLiteral("K2")}});
    // A working line of 甲 in cust_sp; the checks below show it follows the rename.
    build::workingLine(t.db(), a, col(u"甲"));
    build::row(t.db(), QStringLiteral("khdj"),
               {{col(u"商品编号"), QStringLiteral("P1")}, {col(u"客户名称"), col(u"甲")}});
    CustomerListWindow window(t.ctx());
    window.show();
    // customerWritten carries the customer's id and the saved name, and it is checked only after a
    // successful save.
    QSignalSpy written(&window, &CustomerListWindow::customerWritten);
    window.editCustomers();
    SqlRowModel *model = window.model();

    // Row 0 is 甲 and is renamed to 乙, a name another customer already has. The contact change
    // shows that the whole row is refused, not only the name.
    QVERIFY(model->setValue(0, col(u"客户名称"), col(u"乙")));
    QVERIFY(model->setValue(0, col(u"联系人"), QStringLiteral("王")));
    const Status refused = window.saveCustomers();
    QVERIFY(!refused);
    QVERIFY2(refused.error().contains(col(u"乙")), qPrintable(refused.error()));
    // COALESCE turns the null 联系人 into '', so reading back 甲 alone proves that neither the name
    // nor the contact was written.
    QCOMPARE(
        t.value(QStringLiteral("SELECT 客户名称 || COALESCE(联系人, '') FROM cust WHERE psid = %1").arg(a))
            .toString(),
        col(u"甲"));
    QCOMPARE(written.count(), 0);

    // The surrounding spaces are trimmed before storing, since the checks below expect 甲方包装 with
    // no blanks.
    QVERIFY(model->setValue(0, col(u"客户名称"), QStringLiteral("  甲方包装 ")));
    // A column with a Latin name is stored too (the server names it back in lower case).
    QVERIFY(model->setValue(0, QStringLiteral("QQ"), QStringLiteral("7771")));
    QVERIFY(window.saveCustomers().ok());
    QCOMPARE(t.value(QStringLiteral("SELECT QQ FROM cust WHERE psid = %1").arg(a)).toString(),
             QStringLiteral("7771"));
    // The name and contact are concatenated, so one value checks both the trim and the contact
    // written on this second save.
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 || 联系人 FROM cust WHERE psid = %1").arg(a)).toString(),
             QStringLiteral("甲方包装王"));
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM cust_sp WHERE psid = %1").arg(a)).toString(),
             QStringLiteral("甲方包装"));
    // khdj still holds 甲: prices keep the old name, as the test's heading comment says.
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM khdj")).toString(), col(u"甲"));
    QCOMPARE(written.count(), 1);
    // The signal's arguments are the customer's id and the trimmed new name.
    QCOMPARE(written.at(0).at(0).toInt(), a);
    QCOMPARE(written.at(0).at(1).toString(), QStringLiteral("甲方包装"));
}

// A name another customer has is refused once, by one message; then closing (button or Esc) asks
// whether to save and No drops the edit, and leaving the row asks whether to drop it.
void TestCustomers::refusedRenameLetsTheUserOut_data()
{
    // road chooses how the user leaves: "close" is the close button, "esc" is Escape in the grid,
    // and "cell" moves to another row.
    QTest::addColumn<QString>("road");
    // The reply queued for the question that leaving asks.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("shownName");
    // The number of messages shown after the first refusal is cleared: the question, plus a second
    // refusal if Yes saves again.
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("currentRow");

    QTest::newRow("close, no drops") << "close" << false << false << col(u"甲") << 1 << 0;
    // With Yes the save is tried again and refused again, so there are two messages. The window
    // stays open with 乙 still pending.
    QTest::newRow("close, yes refused again") << "close" << true << true << col(u"乙") << 2 << 0;
    QTest::newRow("Esc, no drops") << "esc" << false << false << col(u"甲") << 1 << 0;
    // For a row move, Yes means drop the edit: the current row becomes 1 and the name goes back to
    // 甲.
    QTest::newRow("other row, drop") << "cell" << true << true << col(u"甲") << 1 << 1;
    // No keeps the user on row 0, with the refused 乙 still pending in the model.
    QTest::newRow("other row, stay") << "cell" << false << true << col(u"乙") << 1 << 0;
}

void TestCustomers::refusedRenameLetsTheUserOut()
{
    QFETCH(QString, road);
    QFETCH(bool, answer);
    QFETCH(bool, stillOpen);
    QFETCH(QString, shownName);
    QFETCH(int, messages);
    QFETCH(int, currentRow);
    TestDb t;
    build::customer(t.db(), col(u"甲"), 0, {{col(u"客户编号"), QStringLiteral("K1")}});
    build::customer(t.db(), col(u"乙"), 0, {{col(u"客户编号"), QStringLiteral("K2")}});
    CustomerListWindow window(t.ctx());
    window.show();
    // The mouse clicks and the Escape key below are real input events, so the window has to be
    // exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.editCustomers();
    QVERIFY(window.model()->setValue(0, col(u"客户名称"), col(u"乙")));
    // The save button is clicked rather than calling saveCustomers, so the refusal is reported as
    // a message and the count of messages can be checked.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QCOMPARE(t.messages().shown().size(), 1);
    QVERIFY(t.messages().lastText().contains(col(u"乙")));
    // Clearing the messages makes the counts below include only what the chosen way out shows.
    t.messages().clear();

    // The answer is queued before the action, because the question is asked while that action
    // runs.
    t.messages().answer(answer);
    if (road == QStringLiteral("close"))
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    else if (road == QStringLiteral("esc"))
        QTest::keyClick(window.grid(), Qt::Key_Escape);
    else
        window.grid()->setCurrentCell(1, col(u"联系人"));
    // QTRY waits for the row change or the close, which may only settle once events are processed.
    QTRY_COMPARE(window.grid()->currentRow(), currentRow);

    QCOMPARE(t.messages().shown().size(), messages);
    // In every case, the first message shown after the refusal is a Question.
    QCOMPARE(t.messages().shown().first().icon, Messenger::Icon::Question);
    QCOMPARE(window.isVisible(), stillOpen);
    QCOMPARE(window.model()->value(0, col(u"客户名称")).toString(), shownName);
    // The row stays dirty exactly when the refused 乙 is still shown.
    QCOMPARE(window.model()->isDirty(0), shownName == col(u"乙"));
    // Whatever was answered, the database never gets a second customer named 乙.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '乙'")).toInt(), 1);
}

// Allowances typed in the list are what a carton line of that customer is priced with.
void TestCustomers::allowancesFeedCartonFormula()
{
    TestDb t;
    const int psid = build::customer(t.db(), col(u"甲"));
    // A carton line priced with a length, a width and a height (40, 30, 20) and a 售价 of 10.
    const int line = build::workingLine(t.db(), psid, col(u"甲"),
                                        {{col(u"类别"), col(u"普通纸箱")},
                                         {col(u"长"), 40.0},
                                         {col(u"宽"), 30.0},
                                         {col(u"高"), 20.0},
                                         {col(u"售价"), 10.0}});
    CustomerListWindow window(t.ctx());
    window.show();
    window.editCustomers();
    // 参数1 is given as the text "3" and 参数2 as an int; the model takes both as numbers.
    QVERIFY(window.model()->setValue(0, col(u"参数1"), QStringLiteral("3")));
    QVERIFY(window.model()->setValue(0, col(u"参数2"), 5));
    QVERIFY(window.saveCustomers().ok());

    // The stored line is worked out again from its own values and the customer's saved allowances.
    QVERIFY(LineCalculator(t.db()).recomputeStored(line).ok());
    // (40 + 30 + 3) x (30 + 20 + 5) x 2 x 10 / 10000
    QCOMPARE(t.value(QStringLiteral("SELECT 平方价 FROM cust_sp WHERE id = %1").arg(line)).toDouble(), 8.03);
    // The line also stores the customer's 参数1 of 3.
    QCOMPARE(t.value(QStringLiteral("SELECT 参数1 FROM cust_sp WHERE id = %1").arg(line)).toDouble(), 3.0);
}

void TestCustomers::importCases_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("skipped");
    // A piece of text that the success text or the error must contain.
    QTest::addColumn<QString>("message"); // part of the message

    // 甲 and 乙 already exist (importCases builds them), so both rows are skipped and none are
    // added.
    QTest::newRow("all names exist") << QList<QVariantList>{header(), customerRow("K1", col(u"甲")),
                                                            customerRow("K2", col(u"乙"))}
                                     << true << 0 << 2 << col(u"跳过 2 行");
    // 丙 is added, 甲 is skipped as existing, and the second 丙 is skipped as a repeat even with
    // another code. O'Neil is added despite its quote, so 2 are added and 2 skipped.
    QTest::newRow("new, existing, repeated, quote")
        << QList<QVariantList>{header(), customerRow("K3", col(u"丙")), customerRow("K1", col(u"甲")),
                               customerRow("K4", col(u"丙")), customerRow("K5", QStringLiteral("O'Neil"))}
        << true << 2 << 2 << col(u"新增客户 2 个");
    // Row numbers count the header as row 1, so 丁 is row 3. Its text 参数1 refuses the whole file,
    // and 丙 on row 2 is not kept either.
    QTest::newRow("allowance not a number") << QList<QVariantList>{header(), customerRow("K3", col(u"丙")),
                                                                   customerRow("K6", col(u"丁"), col(u"三"))}
                                            << false << 0 << 0 << col(u"第3行“参数1”列");
    QTest::newRow("empty name") << QList<QVariantList>{header(), customerRow("K3", col(u"丙")),
                                                       customerRow("K6", QString())}
                                << false << 0 << 0 << col(u"第3行“客户名称”列");
    // Removes the last cell, 备注, from the header and from every data row, so the columns still
    // line up but 备注 is missing.
    QList<QVariantList> missing{header(), customerRow("K3", col(u"丙"))};
    for (QVariantList &r : missing)
        r.removeLast();
    QTest::newRow("column missing") << missing << false << 0 << 0 << col(u"备注");
}

void TestCustomers::importCases()
{
    QFETCH(QList<QVariantList>, rows);
    QFETCH(bool, ok);
    QFETCH(int, added);
    QFETCH(int, skipped);
    QFETCH(QString, message);
    TestDb t;
    build::customer(t.db(), col(u"甲"));
    build::customer(t.db(), col(u"乙"));
    // The file and the sheet are both named 客户, as the import requires.
    const QString path = writeWorkbook(t, QStringLiteral("客户.xlsx"), QStringLiteral("客户"), rows);
    const auto outcome = CustomerImport(t.db()).run(path);
    QCOMPARE(outcome.ok(), ok);
    // A success is described by successText from the outcome's counts; a failure is described by
    // its error.
    const QString text = ok ? CustomerImport::successText(outcome.value()) : outcome.error();
    QVERIFY2(text.contains(message), qPrintable(text));
    // The two customers built above plus those added. Every refused case expects 0 added, so
    // nothing of a refused file remains.
    QCOMPARE(t.count(QStringLiteral("cust")), 2 + added);
    if (!ok)
        return;
    QCOMPARE(outcome.value().added, added);
    QCOMPARE(outcome.value().skipped, skipped);
    // No customer has a nonzero FatherId after import.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM cust WHERE FatherId <> 0")).toInt(), 0);
}

// The checked-in 客户.xls (sheet 客户) through the panel's button: a code with leading zeros stays
// text, the phone number and QQ given as numbers read as their digits, a name with a quote goes in;
// the tree is rebuilt with the first leaf selected.
void TestCustomers::importXlsFromPanelRebuildsTree()
{
    TestDb t;
    const int a = build::customer(t.db(), col(u"甲"));
    // 甲一 is placed under 甲 by passing 甲's id.
    build::customer(t.db(), col(u"甲一"), a);
    CustomerPanel panel(t.ctx());
    // The tree is loaded before the import, so the check below shows that it is rebuilt.
    QVERIFY(panel.reload().ok());
    QList<int> progress;
    // Records only the done count each time progress is reported; the total is ignored.
    panel.setProgress([&](int done, int) { progress << done; });
    const QString path = t.dir() + QStringLiteral("/客户.xls");
    // MASTERDATA_FIXTURES is a path given at build time. The copy is named 客户.xls so that the file
    // name matches the sheet 客户.
    QVERIFY(QFile::copy(QStringLiteral(MASTERDATA_FIXTURES "/客户.xls"), path));

    panel.importCustomers(path);
    QCOMPARE(t.messages().shown().size(), 1);
    QCOMPARE(t.messages().shown().first().caption, col(u"操作提示"));
    QVERIFY2(t.messages().lastText().startsWith(col(u"导入客户操作成功！")),
             qPrintable(t.messages().lastText()));
    // One report after each of the two rows, then 0 at the end.
    QCOMPARE(progress, QList<int>({1, 2, 0}));
    const QString east = QStringLiteral(" FROM cust WHERE 客户名称 = '东方包装'");
    QCOMPARE(t.value(QStringLiteral("SELECT 客户编号") + east).toString(), QStringLiteral("0012"));
    QCOMPARE(t.value(QStringLiteral("SELECT 手机") + east).toString(), QStringLiteral("13812345678"));
    // The two allowances of 东方包装 add up to 8.
    QCOMPARE(t.value(QStringLiteral("SELECT 参数1 + 参数2") + east).toDouble(), 8.0);
    // The quote in O'Neil is doubled inside the SQL literal.
    QCOMPARE(t.value(QStringLiteral("SELECT 备注 FROM cust WHERE 客户名称 = 'O''Neil 纸品'")).toString(),
             col(u"引号"));
    // Three top-level items: 甲 and the two imported customers, with 甲一 still beneath 甲.
    QCOMPARE(panel.tree()->topLevelItemCount(), 3);
    QCOMPARE(panel.tree()->currentItem()->text(0), col(u"甲一"));
}

void TestCustomers::sheetNamedAfterFile()
{
    TestDb t;
    const QList<QVariantList> rows{header(), customerRow("K1", col(u"甲"))};
    // The same bytes are copied to 客户表.xlsx, so only the file name differs from the sheet name 客户.
    const QString good = writeWorkbook(t, QStringLiteral("客户.xlsx"), QStringLiteral("客户"), rows);
    const QString renamed = t.dir() + QStringLiteral("/客户表.xlsx");
    QVERIFY(QFile::copy(good, renamed));
    const auto refused = CustomerImport(t.db()).run(renamed);
    QVERIFY(!refused.ok());
    // The refusal names the file's base name.
    QVERIFY2(refused.error().contains(col(u"客户表")), qPrintable(refused.error()));
    QCOMPARE(t.count(QStringLiteral("cust")), 0);
    // The original file is accepted, which shows that the file name alone caused the refusal.
    QVERIFY(CustomerImport(t.db()).run(good).ok());
    QCOMPARE(t.count(QStringLiteral("cust")), 1);
}

// A workbook too large to read is told so, not called a malformed file, and adds nothing: here each
// row's second cell sits in the sheet's last column, so every cell before it would be kept.
void TestCustomers::oversizedWorkbookIsRefusedAsTooLarge()
{
    TestDb t;
    CustomerPanel panel(t.ctx());
    // The header has only 13 titles, while every data row is 16384 cells wide.
    QList<QVariantList> rows{header()};
    for (int r = 0; r < 100; ++r) {
        // 16384 is the column limit of an xlsx sheet, so the last cell of each row is in the final
        // column.
        QVariantList row(16384);
        row.first() = QStringLiteral("客户%1").arg(r);
        row.last() = r;
        rows << row;
    }
    const QString path = writeWorkbook(t, QStringLiteral("客户.xlsx"), QStringLiteral("客户"), rows);
    // The count is taken before the import, so the check below shows that nothing was added.
    const int before = t.count(QStringLiteral("cust"));
    panel.importCustomers(path);
    QCOMPARE(t.messages().shown().size(), 1);
    // The single message starts with 表格过大 instead of reporting a malformed file.
    QVERIFY2(t.messages().lastText().startsWith(QStringLiteral("表格过大")),
             qPrintable(t.messages().lastText()));
    QCOMPARE(t.count(QStringLiteral("cust")), before);
}

QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
