/*
 * Qt Test cases drive SupplierWindow against a fresh TestDb in each test, so no test sees
 * another's rows or window. Rows go into table gys through the supplier helper. The window is then
 * shown and its widgets are reached by object name: gysloc, addButton, saveButton, deleteButton
 * and gysgrid. Results are read back from window.model(), the grid, SQL on the database, and the
 * message recorder that TestDb keeps, which also supplies the answers to confirmation questions.
 * The export test writes exportTable() to an xlsx file and reads it back with SheetReader.
 */
#include "masterdata/supplierwindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/sheet/sheetreader.h"
#include "platform/sheet/sheetwriter.h"
#include "support/builders.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{

// Turns a u"" literal into a QString; every Chinese column name and value in these tests goes
// through it.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// Starts from the extra columns in more and then sets 编号 and 名称, so these two override any same
// keys in more; returns what build::row returns, which the tests here ignore.
int supplier(TestDb &t, const char *code, const char16_t *name, const QVariantMap &more = {})
{
    QVariantMap values = more;
    values.insert(col(u"编号"), QString::fromLatin1(code));
    values.insert(col(u"名称"), col(name));
    return build::row(t.db(), QStringLiteral("gys"), values);
}

} // namespace

class TestSupplierWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void search_data();
    void search();
    void addEditDelete();
    void exportPutsTitleAboveCaptions();
    void phoneNumbersShowWhole();
};

// Each row gives the search text and the 名称 values expected in model order, e.g. 139 finds G1 by
// its 电话 0769-1390 and G2 by its 手机 13900001111, but not G3, which holds 139 only in 传真.
void TestSupplierWindow::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("phone or mobile") << "139" << QStringList{col(u"纸厂"), col(u"油墨")};
    QTest::newRow("address") << col(u"东莞") << QStringList{col(u"胶水")};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestSupplierWindow::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    TestDb t;
    supplier(t, "G1", u"纸厂", {{col(u"电话"), QStringLiteral("0769-1390")}});
    supplier(t, "G2", u"油墨", {{col(u"手机"), QStringLiteral("13900001111")}});
    supplier(t, "G3", u"胶水", {{col(u"地址"), col(u"东莞市")}, {col(u"传真"), QStringLiteral("139")}});
    SupplierWindow window(t.ctx());
    window.show();
    // No button is clicked: the model is read straight after setText, so typing in gysloc alone
    // has to filter the rows.
    window.findChild<QLineEdit *>(QStringLiteral("gysloc"))->setText(text);
    QStringList names;
    for (int r = 0; r < window.model()->rowCount(); ++r)
        names << window.model()->value(r, col(u"名称")).toString();
    // The fax is not searched: G3 is found by its address only.
    QCOMPARE(names, found);
}

void TestSupplierWindow::addEditDelete()
{
    TestDb t;
    supplier(t, "G1", u"纸厂");
    SupplierWindow window(t.ctx());
    window.show();
    // With one seeded row, add must append a row at index 1 and make it the grid's current row.
    window.findChild<QPushButton *>(QStringLiteral("addButton"))->click();
    const int row = window.grid()->currentRow();
    QCOMPARE(row, 1);
    QVERIFY(window.model()->setValue(row, col(u"编号"), QStringLiteral("G2")));
    // The apostrophe checks that a quote in a value is stored unchanged by save.
    QVERIFY(window.model()->setValue(row, col(u"名称"), QStringLiteral("O'Brien 油墨")));
    window.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QCOMPARE(t.messages().lastText(), col(u"资料已保存!"));
    QCOMPARE(t.value(QStringLiteral("SELECT 名称 FROM gys WHERE 编号 = 'G2'")).toString(),
             QStringLiteral("O'Brien 油墨"));

    // Selecting row 0 (G1) makes G1 the target of the delete, so G2 is what remains.
    window.grid()->setCurrentCell(0, col(u"名称"));
    // The next confirmation is answered no, so the first delete must leave both rows and only show
    // the question.
    t.messages().answer(false);
    window.findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    QCOMPARE(t.count(QStringLiteral("gys")), 2);
    QCOMPARE(t.messages().shown().last().text, col(u"您是否真的要删除这笔供应商记录吗?"));
    t.messages().answer(true);
    window.findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    QCOMPARE(rowText(t.db(), QStringLiteral("SELECT 编号 FROM gys ORDER BY 编号")), QStringLiteral("G2"));
}

// SheetReader takes the first sheet row as column names, so the title row lands in sheet.columns,
// the captions in rows[0] and the three suppliers in rows 1 to 3, four rows in all.
void TestSupplierWindow::exportPutsTitleAboveCaptions()
{
    TestDb t;
    supplier(t, "G1", u"纸厂", {{col(u"电话"), QStringLiteral("0769-1")}});
    supplier(t, "G2", u"油墨");
    supplier(t, "G3", u"胶水");
    SupplierWindow window(t.ctx());
    window.show();
    const QString path = t.dir() + QStringLiteral("/供应商资料.xlsx");
    QVERIFY(SheetWriter::writeXlsx(path, QStringLiteral("供应商资料"), window.exportTable()).ok());
    const auto book = SheetReader::read(path);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const Sheet &sheet = book.value().sheets.first();
    // Row 1 (read as the column names): the title in the third cell.
    QCOMPARE(sheet.columns.value(2), col(u"供应商资料"));
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.rows.at(0).mid(0, 3), QStringList({col(u"编号"), col(u"名称"), col(u"电话")}));
    // Nine captions are expected in the exported header row.
    QCOMPARE(sheet.rows.at(0).size(), 9);
    QCOMPARE(sheet.rows.at(1).mid(0, 3),
             QStringList({QStringLiteral("G1"), col(u"纸厂"), QStringLiteral("0769-1")}));
    QCOMPARE(sheet.rows.at(3).at(1), col(u"胶水"));
}

// A number with area code and extension fits its column, in each of the three number columns.
void TestSupplierWindow::phoneNumbersShowWhole()
{
    TestDb t;
    const QString number = QStringLiteral("020-12345678-801");
    supplier(t, "G1", u"纸厂", {{col(u"电话"), number}, {col(u"手机"), number}, {col(u"传真"), number}});
    SupplierWindow window(t.ctx());
    window.show();
    DataGrid *grid = window.findChild<DataGrid *>(QStringLiteral("gysgrid"));
    for (const char16_t *field : {u"电话", u"手机", u"传真"}) {
        const int column = grid->modelColumn(col(field));
        const QString shown = grid->displayText(grid->model()->index(0, column));
        QCOMPARE(shown, number);
        // The column must be wider than the drawn text by more than 6 pixels, not merely as wide.
        QVERIFY(grid->columnWidth(column) > grid->fontMetrics().horizontalAdvance(shown) + 6);
    }
}

QTEST_MAIN(TestSupplierWindow)
#include "tst_supplierwindow.moc"
