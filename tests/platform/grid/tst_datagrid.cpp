/*
 * Drives a DataGrid over an SqlRowModel on an in-memory SQLite table, using real key presses,
 * mouse clicks and context-menu events on a shown window. GridFixture builds the stack: database,
 * model with its rows selected, grid with messenger and model, then the column list. Messages the
 * grid would show go to a RecordingMessenger to be checked. Edits reach the model at once but the
 * table only when the user leaves the row, after the model's beforeWrite hook, which may change or
 * refuse the row. Cells are named by row and field, and cell() reports the current one as
 * row/field.
 */
#include "gridtestdb.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/gridfinddialog.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/grid/sumbyquery.h"
#include "support/recordingmessenger.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace
{

// Visible order: 选择 (tick), 名称, 单价 (read-only), 数量, 金额 (hidden), 类别 (pick list).
QList<GridColumn> lineColumns()
{
    // A "|" in a title splits it over two header lines; where a title is shown on one line, as in
    // the find dialog, export and messages, the parts are joined with nothing between.
    return {
        GridColumn("选择", "选择", 40).checkBox(),
        GridColumn("名称", "品 名", 90).footerText("合计"),
        GridColumn("单价", "纸板|单价", 70).readOnly().decimals(2),
        GridColumn("数量", "纸板|数量", 70).tint().footerSum(),
        GridColumn("金额", "金额", 80).hidden().footerSum().decimals(2),
        GridColumn("类别", "纸箱类别", 90).pickList({"普通箱", "天地盖"}).sortable(false),
    };
}

// Members are built in declaration order and destroyed in reverse, so the grid goes before the
// model it shows and the model before the connection it reads.
struct GridFixture {
    GridTestDb t;
    SqlRowModel model{t.db, "lines", "id"};
    DataGrid grid;
    RecordingMessenger messenger;

    GridFixture()
    {
        t.writeThrough(model);
        if (Status s = model.select("SELECT * FROM lines ORDER BY id"); !s)
            QTest::qFail(qPrintable(s.error()), __FILE__, __LINE__);
        grid.setObjectName("hgrid");
        grid.setMessenger(messenger);
        grid.setModel(&model);
        grid.setColumns(lineColumns());
        grid.resize(640, 260);
        grid.show();
        // Visual rectangles, and so the click positions, are only meaningful once the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    // fieldIndex maps a field name to the model column, so tests stay correct whatever order the
    // select returns.
    QModelIndex at(int row, const QString &field) { return model.index(row, model.fieldIndex(field)); }
    QPoint centre(int row, const QString &field) { return grid.visualRect(at(row, field)).center(); }
    void click(int row, const QString &field)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(row, field));
    }
    // The first key opens the editor, the rest goes to it.
    void type(const QString &text)
    {
        QTest::keyClicks(&grid, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }
    // Current row and field in one string, such as "0/数量", so one compare checks both.
    QString cell() const { return QString::number(grid.currentRow()) + "/" + grid.currentField(); }
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsFollowTheGivenOrder();
    void columnNamesMatchWhateverTheirCase();
    void enterMovesToNextEditableColumnAndWraps();
    void enterInAnEditorCommitsAndMovesOn();
    void readOnlyColumnDoesNotEdit();
    void tickBoxWritesZeroAndOne();
    void rowIsWrittenWhenLeftAndNotBefore();
    void hookRecomputesTheRowOnLeave();
    void refusedRowShowsMessageAndTakesUserBack();
    void typedNumbers_data();
    void typedNumbers();
    void footerShowsValuesUnderTheirColumns();
    void failingFooterShowsNoSumsAndSaysWhyOnce();
    void titleClickSortsWithMarker();
    void rowTintWinsOverColumnTint();
    void contextMenuActsOnTheClickedRow();
    void findWalksCellsBothWaysAndRoundOnce();
    void ctrlFOpensTheFindDialog();
    void exportWritesNumbersAsNumbersAndTicksAsShown();
};

void TestDataGrid::columnsFollowTheGivenOrder()
{
    GridFixture f;
    const QHeaderView *h = f.grid.horizontalHeader();
    QCOMPARE(h->visualIndex(f.model.fieldIndex("选择")), 0);
    QCOMPARE(h->visualIndex(f.model.fieldIndex("名称")), 1);
    // 类别 is at visual index 5 even though the hidden 金额 sits before it, so hidden columns keep
    // their place in the order.
    QCOMPARE(h->visualIndex(f.model.fieldIndex("类别")), 5);
    QVERIFY(f.grid.isColumnHidden(f.model.fieldIndex("金额")));
    QVERIFY(f.grid.isColumnHidden(f.model.fieldIndex("id"))); // not listed
    QCOMPARE(f.grid.columnWidth(f.model.fieldIndex("名称")), 90);
    // decimals(2) pads the stored 2.5 to two places in the shown text.
    QCOMPARE(f.grid.displayText(0, "单价"), QStringLiteral("2.50"));
    QCOMPARE(f.grid.displayText(1, "单价"), QStringLiteral("1.25"));
    // Two title lines make the header twice as tall as one line.
    QVERIFY(h->height() >= 2 * f.grid.fontMetrics().height());

    // The same settings hold after the model reloads.
    QVERIFY(f.model.reload().ok());
    QCOMPARE(h->visualIndex(f.model.fieldIndex("类别")), 5);
    QVERIFY(f.grid.isColumnHidden(f.model.fieldIndex("金额")));
}

// The server hands an unquoted column such as QQ back as "qq": the grid still shows it under its
// title, exports it, and names it as it was set up.
void TestDataGrid::columnNamesMatchWhateverTheirCase()
{
    GridTestDb t;
    SqlRowModel model(t.db, "lines", "id");
    QVERIFY(model.select("SELECT id, 名称 AS qq, 数量 FROM lines ORDER BY id").ok());
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns({GridColumn("QQ", "QQ号", 80), GridColumn("数量", "数量", 60)});
    // The select aliases the column as qq, so the model knows only the lower-case name, while the
    // grid was set up with "QQ".
    const int qq = model.fieldIndex("qq");
    QVERIFY(!grid.isColumnHidden(qq));
    QCOMPARE(grid.fieldAt(qq), QStringLiteral("QQ"));
    QCOMPARE(grid.displayText(0, "QQ"), model.value(0, "qq").toString());
    const QList<QVariantList> table = gridexport::table(grid);
    // The export's first row holds the titles of the visible columns in order.
    QCOMPARE(table.first(), QVariantList({QStringLiteral("QQ号"), QStringLiteral("数量")}));
    QCOMPARE(table.at(1).first(), model.value(0, "qq"));
}

void TestDataGrid::enterMovesToNextEditableColumnAndWraps()
{
    GridFixture f;
    f.grid.setCurrentCell(0, "名称");
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(f.cell(), QStringLiteral("0/数量")); // past read-only 单价
    QTest::keyClick(&f.grid, Qt::Key_Enter);
    QCOMPARE(f.cell(), QStringLiteral("0/类别")); // past hidden 金额
    QTest::keyClick(&f.grid, Qt::Key_Return);
    // After 类别, the last editable column, Enter wraps to the next row's tick box, which counts as
    // editable.
    QCOMPARE(f.cell(), QStringLiteral("1/选择"));

    // On the last row Enter goes back to its first column.
    f.grid.setCurrentCell(2, "类别");
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(f.cell(), QStringLiteral("2/选择"));
}

void TestDataGrid::enterInAnEditorCommitsAndMovesOn()
{
    GridFixture f;
    f.grid.setCurrentCell(0, "数量");
    // A printable key on a cell opens the editor with that key as its text.
    QTest::keyClicks(&f.grid, "7");
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("7"));
    // Return in the editor commits the value to the model and then moves on as Enter does without
    // an editor.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.model.value(0, "数量").toDouble(), 7.0);
    QCOMPARE(f.cell(), QStringLiteral("0/类别"));
}

void TestDataGrid::readOnlyColumnDoesNotEdit()
{
    GridFixture f;
    f.grid.setCurrentCell(0, "单价");
    QTest::keyClicks(&f.grid, "9");
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QCOMPARE(f.model.value(0, "单价").toDouble(), 2.5);
    // A dirty row of -1 means no row holds unwritten changes, so the refused key left nothing
    // behind.
    QCOMPARE(f.model.dirtyRow(), -1);
}

void TestDataGrid::tickBoxWritesZeroAndOne()
{
    GridFixture f;
    // A click on a tick box toggles it without opening an editor and stores 1 or 0 in the model.
    f.click(0, "选择");
    QCOMPARE(f.model.value(0, "选择").toInt(), 1);
    f.click(0, "选择");
    QCOMPARE(f.model.value(0, "选择").toInt(), 0);
    QTest::keyClick(&f.grid, Qt::Key_Space);
    QCOMPARE(f.model.value(0, "选择").toInt(), 1);
    // The table still holds 0 because row 0 has not been left yet.
    QCOMPARE(f.t.value("SELECT 选择 FROM lines WHERE id = 1").toInt(), 0);

    f.click(1, "选择"); // leaves row 0, ticks row 1
    QCOMPARE(f.t.value("SELECT 选择 FROM lines WHERE id = 1").toInt(), 1);
    QCOMPARE(f.model.value(1, "选择").toInt(), 1);
    f.click(1, "选择");
    f.grid.setCurrentCell(2, "名称");
    // Row 1 is id 2; unticking it and moving to row 2 writes the 0.
    QCOMPARE(f.t.value("SELECT 选择 FROM lines WHERE id = 2").toInt(), 0);
}

void TestDataGrid::rowIsWrittenWhenLeftAndNotBefore()
{
    GridFixture f;
    f.grid.setCurrentCell(0, "数量");
    QSignalSpy columnLeft(&f.grid, &DataGrid::columnLeft);
    QSignalSpy rowLeft(&f.grid, &DataGrid::rowLeft);
    QTest::keyClicks(&f.grid, "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 1.0);
    QCOMPARE(columnLeft.count(), 1);
    // The second signal argument is the field left; the first row argument is checked through
    // rowLeft below.
    QCOMPARE(columnLeft.at(0).at(1).toString(), QStringLiteral("数量"));
    QCOMPARE(rowLeft.count(), 0);

    f.click(1, "名称");
    QCOMPARE(rowLeft.count(), 1);
    QCOMPARE(rowLeft.at(0).at(0).toInt(), 0);
    QCOMPARE(f.t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 7.0);
}

void TestDataGrid::hookRecomputesTheRowOnLeave()
{
    GridFixture f;
    f.model.setBeforeWrite([](SqlRowModel &m, int row) {
        m.setValue(row, "金额", m.value(row, "数量").toDouble() * m.value(row, "单价").toDouble());
        return Status::success();
    });
    // A change made straight to the model also marks the row as dirty, so leaving it runs the
    // hook.
    f.model.setValue(1, "数量", 2);
    f.grid.setCurrentCell(1, "数量");
    f.grid.setCurrentCell(2, "数量");
    // On leaving, the hook sets 金额 to 2 × 1.25 = 2.5 before the row is written.
    QCOMPARE(f.t.value("SELECT 金额 FROM lines WHERE id = 2").toDouble(), 2.5);
}

void TestDataGrid::refusedRowShowsMessageAndTakesUserBack()
{
    GridFixture f;
    f.model.setBeforeWrite([](SqlRowModel &m, int row) {
        if (m.value(row, "数量").toDouble() < 0)
            return Status::failure("数量不能为负数");
        return Status::success();
    });
    f.grid.setCurrentCell(0, "数量");
    f.type("-3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Clicking row 2 tries to leave row 0, and the hook refuses the negative quantity.
    f.click(2, "名称");
    QCOMPARE(f.messenger.lastText(), QStringLiteral("数量不能为负数"));
    QCOMPARE(f.messenger.shown().last().icon, Messenger::Icon::Warning);
    // QTRY_COMPARE keeps polling, so the grid may return to row 0 after the click's own handling
    // has finished.
    QTRY_COMPARE(f.grid.currentRow(), 0);
    QCOMPARE(f.model.value(0, "数量").toDouble(), -3.0);
    // The typed -3 stays in the model for mending, while the table keeps the last written 1.
    QCOMPARE(f.t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 1.0);
}

void TestDataGrid::typedNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    QTest::newRow("plain") << "12.5" << QVariant(12.5);
    QTest::newRow("full-width digits and point") << "１２．５" << QVariant(12.5);
    QTest::newRow("full-width minus") << "－３" << QVariant(-3.0);
    QTest::newRow("ideographic full stop as point") << "１。２" << QVariant(1.2);
    QTest::newRow("letters") << "abc" << QVariant();
    QTest::newRow("group separator") << "1，5" << QVariant();
}

void TestDataGrid::typedNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    GridFixture f;
    f.grid.setCurrentCell(1, "数量");
    f.type("9"); // opens the editor; the input method then puts its text in
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(typed);
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_Return);
    if (stored.isValid()) {
        QCOMPARE(f.model.value(1, "数量").toDouble(), stored.toDouble());
        QVERIFY(f.messenger.shown().isEmpty());
        return;
    }
    // Named by the column's title; the typed text and the focus stay in the cell to be mended.
    QCOMPARE(f.messenger.lastText(), QStringLiteral("“纸板数量”须为数字，“%1”不是数字。").arg(typed));
    // The model keeps 乙's earlier 3 and no row is dirty, so a refused value never reaches the
    // model.
    QCOMPARE(f.model.value(1, "数量").toDouble(), 3.0);
    QCOMPARE(f.model.dirtyRow(), -1);
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), typed);
    QCOMPARE(f.cell(), QStringLiteral("1/数量"));
    // Once the text is mended the same editor commits normally.
    editor->setText("4");
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.model.value(1, "数量").toDouble(), 4.0);
}

void TestDataGrid::footerShowsValuesUnderTheirColumns()
{
    GridFixture f;
    // The footer reads its sums through this callback, here a query over the model's current
    // select and bindings, so it shows what the table holds.
    f.grid.setFooterSource([&f] {
        return sumByQuery(f.t.db, f.model.selectText(), f.model.bindings(), {"数量", "金额"});
    });
    // 1 + 3 + null gives 4; the sum shows no decimals because the column sets none.
    QCOMPARE(f.grid.footerText("数量"), QStringLiteral("4")); // the empty 数量 of 丙 counts as 0
    // 金额 is null in every row; its sum shows as 0 with the column's two decimals.
    QCOMPARE(f.grid.footerText("金额"), QStringLiteral("0.00"));
    QCOMPARE(f.grid.footerText("名称"), QStringLiteral("合计"));
    // A column with neither footer text nor a sum shows an empty footer.
    QCOMPARE(f.grid.footerText("单价"), QString());

    const int col = f.model.fieldIndex("数量");
    const QRect cell = f.grid.footerCellRect("数量");
    // The footer cell lines up with its column: same left edge in grid coordinates and same width.
    QCOMPARE(cell.left(), f.grid.viewport()->x() + f.grid.columnViewportPosition(col));
    QCOMPARE(cell.width(), f.grid.columnWidth(col));
    QVERIFY(cell.top() > f.grid.viewport()->geometry().bottom());
    // A hidden column has no footer cell, though its sum is still available.
    QVERIFY(f.grid.footerCellRect("金额").isEmpty()); // hidden column

    // Moving the column moves its footer cell; a written row updates the sum.
    f.grid.horizontalHeader()->moveSection(f.grid.horizontalHeader()->visualIndex(col), 0);
    QCOMPARE(f.grid.footerCellRect("数量").left(), f.grid.viewport()->x());
    f.model.setValue(2, "数量", 6);
    // A change only in the model does not move the sum, because the sum is read from the table.
    QCOMPARE(f.grid.footerText("数量"), QStringLiteral("4"));
    QVERIFY(f.model.submitRow().ok());
    // Once the row is written the query gives 1 + 3 + 6 = 10.
    QCOMPARE(f.grid.footerText("数量"), QStringLiteral("10"));
}

void TestDataGrid::failingFooterShowsNoSumsAndSaysWhyOnce()
{
    GridFixture f;
    bool failing = false;
    f.grid.setFooterSource([&]() -> Result<QVariantMap> {
        if (failing)
            return Status::failure(QStringLiteral("读取合计失败"));
        return sumByQuery(f.t.db, f.model.selectText(), f.model.bindings(), {"数量"});
    });
    QCOMPARE(f.grid.footerText("数量"), QStringLiteral("4"));

    failing = true;
    f.grid.refreshFooter();
    // Two refreshes that fail the same way show the message only once.
    f.grid.refreshFooter();
    QCOMPARE(f.grid.footerText("数量"), QString()); // no stale sum under the rows
    QCOMPARE(f.messenger.shown().size(), 1);
    QCOMPARE(f.messenger.lastText(), QStringLiteral("读取合计失败"));

    failing = false;
    f.grid.refreshFooter();
    // When the source works again the sums come back.
    QCOMPARE(f.grid.footerText("数量"), QStringLiteral("4"));
}

void TestDataGrid::titleClickSortsWithMarker()
{
    GridFixture f;
    QHeaderView *h = f.grid.horizontalHeader();
    const auto clickTitle = [&](const QString &field) {
        const int logical = f.model.fieldIndex(field);
        // The click lands 10 pixels into the section near the header's bottom edge, inside the
        // title's lower line.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(logical) + 10, h->height() - 6));
    };
    const int qty = f.model.fieldIndex("数量");

    clickTitle("数量");
    QVERIFY(h->isSortIndicatorShown());
    QCOMPARE(h->sortIndicatorSection(), qty);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending, 丙's empty 数量 sorts before 1 and 3.
    QCOMPARE(f.model.value(0, "名称").toString(), QStringLiteral("丙")); // empty first
    QCOMPARE(f.model.value(2, "名称").toString(), QStringLiteral("乙"));

    clickTitle("数量");
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(f.model.value(0, "名称").toString(), QStringLiteral("乙"));

    // A column built with sortable(false) ignores title clicks, so the earlier sort stays.
    clickTitle("类别"); // not sortable: marker and order stay
    QCOMPARE(h->sortIndicatorSection(), qty);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);

    // A reload keeps the user's order.
    QVERIFY(f.model.reload().ok());
    QCOMPARE(f.model.value(0, "名称").toString(), QStringLiteral("乙"));
    // sortField reports the field name set up for the column, not the model's index.
    QCOMPARE(f.grid.sortField(), QStringLiteral("数量"));
}

void TestDataGrid::rowTintWinsOverColumnTint()
{
    GridFixture f;
    f.grid.setRowTint([&f](int row) {
        return f.model.value(row, "名称").toString() == "乙" ? QColor(0xA6CAF0) : QColor();
    });
    // A row tint covers every cell of the row, including 数量, whose column has its own tint.
    QCOMPARE(f.grid.cellBackground(f.at(1, "名称")), QColor(0xA6CAF0));
    QCOMPARE(f.grid.cellBackground(f.at(1, "数量")), QColor(0xA6CAF0));
    // A column made with tint() and no row tint gets GridColumn::defaultTint().
    QCOMPARE(f.grid.cellBackground(f.at(0, "数量")), GridColumn::defaultTint());
    // With neither tint the colour is invalid, leaving the cell to the default painting.
    QVERIFY(!f.grid.cellBackground(f.at(0, "名称")).isValid());
}

// QTEST_MAIN builds a full QApplication, which the shown grid and its dialogs need.
QTEST_MAIN(TestDataGrid)
void TestDataGrid::contextMenuActsOnTheClickedRow()
{
    GridFixture f;
    QSignalSpy requested(&f.grid, &DataGrid::contextMenuRequested);
    // A right click arrives at the viewport, as the window system delivers it.
    for (int row : {2, 1, 0}) {
        const QPoint pos = f.centre(row, "数量");
        QContextMenuEvent click(QContextMenuEvent::Mouse, pos, f.grid.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(f.grid.viewport(), &click);
        QCOMPARE(requested.size(), 1);
        // takeFirst empties the spy, so each pass checks that exactly one request came from its
        // own click.
        QCOMPARE(requested.takeFirst().at(0).toInt(), row);
        QCOMPARE(f.cell(), QString::number(row) + "/数量");
    }

    // The menu key means the current cell.
    f.grid.setCurrentCell(1, "名称");
    // A keyboard request names the current cell, whatever position it carries.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, f.grid.rect().center());
    QApplication::sendEvent(&f.grid, &key);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().at(0).toInt(), 1);
    QCOMPARE(f.cell(), QStringLiteral("1/名称"));
}

void TestDataGrid::findWalksCellsBothWaysAndRoundOnce()
{
    GridFixture f;
    f.grid.setCurrentCell(0, "名称");
    // As shown: 单价 2.50 of 甲, then 1.25 of 乙; the hidden 金额 is not searched.
    QVERIFY(f.grid.find("2", {}, true));
    QCOMPARE(f.cell(), QStringLiteral("0/单价"));
    // Blanks around the search text are trimmed; the next match forward is 1.25 in 乙's 单价.
    QVERIFY(f.grid.find(" 2 ", {}, true));
    QCOMPARE(f.cell(), QStringLiteral("1/单价"));
    QVERIFY(f.grid.find("2", {}, false));
    QCOMPARE(f.cell(), QStringLiteral("0/单价"));
    // Past the ends the search goes round.
    QVERIFY(f.grid.find("丙", "名称", false));
    QCOMPARE(f.cell(), QStringLiteral("2/名称"));
    QVERIFY(f.grid.find("甲", "名称", true));
    QCOMPARE(f.cell(), QStringLiteral("0/名称"));
    QVERIFY(f.messenger.shown().isEmpty());

    // Only the chosen column; nothing found leaves the cell and says so.
    QVERIFY(!f.grid.find("乙", "数量", true));
    QCOMPARE(f.cell(), QStringLiteral("0/名称"));
    QCOMPARE(f.messenger.lastText(), QStringLiteral("找不到“乙”。"));
    // The current cell alone holds it: found again after going round.
    QVERIFY(f.grid.find("甲", {}, true));
    QCOMPARE(f.cell(), QStringLiteral("0/名称"));
}

void TestDataGrid::ctrlFOpensTheFindDialog()
{
    GridFixture f;
    f.grid.setFocus();
    f.grid.setCurrentCell(0, "名称");
    QTest::keyClick(&f.grid, Qt::Key_F, Qt::ControlModifier);
    GridFindDialog *dialog = f.grid.findDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("查找"));
    auto *columns = dialog->findChild<QComboBox *>("findColumn");
    QStringList titles;
    for (int i = 0; i < columns->count(); ++i)
        titles << columns->itemText(i);
    // The first entry searches all columns; the rest are the titles of visible non-tick columns in
    // order, with "|" joined and hidden 金额 left out.
    QCOMPARE(titles, QStringList({"全部栏目", "品 名", "纸板单价", "纸板数量", "纸箱类别"}));

    // Index 2 is 纸板单价, so only 单价 is searched.
    columns->setCurrentIndex(2);
    dialog->findChild<QLineEdit *>("findText")->setText("4");
    // From 0/名称 forward, the first 单价 showing a 4 is 丙's 4.00 on row 2.
    dialog->findChild<QPushButton *>("findNext")->click();
    QCOMPARE(f.cell(), QStringLiteral("2/单价"));
    dialog->findChild<QLineEdit *>("findText")->setText("1");
    // Going back from row 2, 乙's 1.25 on row 1 is the nearest 单价 with a 1.
    dialog->findChild<QPushButton *>("findPrevious")->click();
    QCOMPARE(f.cell(), QStringLiteral("1/单价"));
}

// What each backend hands back (whole numbers, REAL or the server's NUMERIC) goes to the sheet as
// a number; a tick box goes as the grid shows it, so its 0/1 never lands in the sheet.
void TestDataGrid::exportWritesNumbersAsNumbersAndTicksAsShown()
{
    GridFixture f;
    QVERIFY(
        f.model
            .select("SELECT id, 选择, 名称, 单价, 数量, 金额, 类别, id * 2 AS 类别码 FROM lines ORDER BY id")
            .ok());
    // 类别码 is an integer computed by the select, appended as a visible column.
    f.grid.setColumns(lineColumns() << GridColumn("类别码", "类别码", 50));
    const QList<QVariantList> table = gridexport::table(f.grid);
    // One title row and three data rows.
    QCOMPARE(table.size(), 4);
    // The exported titles drop hidden 金额, join the two-line titles and lose the space in 品 名.
    QCOMPARE(table.first(), QVariantList({"选择", "品名", "纸板单价", "纸板数量", "纸箱类别", "类别码"}));
    const QVariantList &first = table.at(1);
    QCOMPARE(first.at(0).typeId(), int(QMetaType::QString));
    // An unticked box goes out as the grid shows it, an empty string, and not as 0.
    QVERIFY(first.at(0).toString().isEmpty());
    QCOMPARE(first.at(1), QVariant("甲"));
    // 单价 and 数量 are REAL and 类别码 is an integer, yet all three go out as doubles.
    for (int c : {2, 3, 5})
        QCOMPARE(first.at(c).typeId(), int(QMetaType::Double));
    QCOMPARE(first.at(2).toDouble(), 2.5);
    QCOMPARE(first.at(3).toDouble(), 1.0);
    QCOMPARE(first.at(5).toDouble(), 2.0);
    // A null stays null in the export instead of becoming 0.
    QVERIFY(table.at(3).at(3).isNull()); // 丙 has no quantity
}

#include "tst_datagrid.moc"
