/*
 * Drives the records tab end to end against a seeded test database. It covers the smart search and
 * filter boxes, the product search, sorting, the lines grid, ticks, status commands, copying,
 * reprint and batch print, and scanning sign-backs. The fixture stores four notes with lines and
 * one product, then shows the page and waits for its start-up list. Most of the page's work runs
 * in the background, so each change is followed by settle() before anything is read back. Expected
 * footers and stock levels come from the seeded amounts.
 */
#include "platform/grid/datagrid.h"
#include "platform/report/reportprinter.h"
#include "records/notelistmodel.h"
#include "records/notemodifydialog.h"
#include "records/recordspage.h"
#include "records/recordsquery.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace
{

// Four notes of two customers in every status the colours care about, each with lines.
struct Fixture {
    TestDb t;
    // Built from the database's context before the constructor body runs, so the rows stored below
    // exist only because showStartup() reads them afterwards.
    RecordsPage page{t.ctx()};

    Fixture()
    {
        // The four totals 100 + 250 + 80.5 + 30 give the full-list footer of 460.50 checked by the
        // first test.
        build::note(t.db(), "2024030001",
                    {{"客户名称", "华南纸品"},
                     {"总金额", 100.0},
                     {"已收金额", 40.0},
                     {"欠款金额", 60.0},
                     {"开票方式", "增值税票"}});
        build::note(t.db(), "2024030002",
                    {{"客户名称", "华南纸品"},
                     {"状态", "已打印"},
                     {"总金额", 250.0},
                     {"欠款金额", 250.0},
                     {"日期", "2024年03月06日"},
                     {"日期2", "2024-03-06"},
                     {"录入人员", "小王"}});
        build::note(t.db(), "2024030003",
                    {{"客户名称", "东方包装"},
                     {"状态", "已收款"},
                     {"总金额", 80.5},
                     {"已收金额", 80.5},
                     {"日期", "2024年03月07日"},
                     {"日期2", "2024-03-07"}});
        build::note(t.db(), "2024040001",
                    {{"客户名称", "东方包装"},
                     {"状态", "未打印"},
                     {"总金额", 30.0},
                     {"备注", "未打印补单"},
                     {"日期", "2024年04月01日"},
                     {"日期2", "2024-04-01"}});
        for (int i = 1; i <= 3; ++i)
            build::noteLine(t.db(), "2024030001", i,
                            {{"商品编号", i == 2 ? "K-77" : "P001"}, {"数量", 10.0 * i}, {"金额", 5.0 * i}});
        build::noteLine(t.db(), "2024030002", 1, {{"商品编号", "K-77"}, {"数量", 4.0}, {"金额", 250.0}});
        // K-77 starts at 50 in stock. The reprint and batch print tests expect 30 after
        // 2024030001's line of 20 is moved.
        build::product(t.db(), "K-77", {{"库存", 50.0}});

        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.showStartup();
        settle();
    }

    // The search runs once the typing pauses; the footer sums come from the background.
    void settle() { QTRY_VERIFY(!page.isBusy()); }

    template <typename T> T *child(const char *name) { return page.findChild<T *>(QLatin1String(name)); }
    DataGrid *notes() { return page.notesGrid(); }
    DataGrid *lines() { return page.linesGrid(); }
    int rows() { return notes()->model()->rowCount(); }
    QString no(int row) { return notes()->displayText(row, "送货单号"); }
    // Reads note numbers from a model built by the test itself, so it can be compared with the
    // page's own list.
    static QStringList listed(NoteListModel &model)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.noteNo(r);
        return out;
    }
    QStringList listed()
    {
        QStringList out;
        for (int r = 0; r < rows(); ++r)
            out << no(r);
        return out;
    }
    // Select-all first makes the typed text replace whatever the box held. An empty text is typed
    // as one Backspace on that selection, which clears the box.
    void type(const char *edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        // One key press per character (QTest::keyClicks takes Latin-1 only).
        for (const QChar ch : text) {
            // Each key event carries the character as its text with an unknown key code, which
            // lets Chinese text reach the box key by key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
        settle();
    }
};

} // namespace

class TestRecordsPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smartSearchListsRowsWithFooter();
    void typingRunsOneSearchWhenItPauses();
    void dropDownsAreReadWhenFirstOpened();
    void badDateKeepsRowsAndTellsOnce();
    void productSearchAndFilterBarReplaceEachOther();
    void linesFollowTheCurrentNote();
    void tickIsStoredAtOnce();
    void rowsAreTintedByStatus_data();
    void rowsAreTintedByStatus();
    void statusCommandRepaintsRowAndRefusalChangesNothing();
    void markAllAndBackToggle();
    void copyTakesTheEntryNumber();
    void reprintMovesFirstPrintOnly();
    void reprintWithoutANoteOpensNothing();
    void newListOpensAtTheFirstColumn();
    void longListLoadsInBatchesWithFullFooter();
    void sortStaysOnANoteFarDownTheList();
    void sortComesFromTheBackgroundAsTheDirectSort_data();
    void sortComesFromTheBackgroundAsTheDirectSort();
    void quickSearchHitListsThatCustomerFromTheBackground();
    void everyTitleSortReadsAnIndex();
    void customerColumnsFollowTheSetting();
    void modifyOpensTheCurrentNoteAndSavingRefreshes();
    void batchPrintTakesTickedNotesOrTheAskedList();
    void scannedNumbersSignBackOneAfterAnother();
};

void TestRecordsPage::smartSearchListsRowsWithFooter()
{
    Fixture f;
    QCOMPARE(f.rows(), 4);
    QCOMPARE(f.notes()->footerText("总金额"), QString("460.50"));

    // Typed key by key: each keystroke runs the search, the last one decides.
    f.type("locedit", "华南");
    // Only the two 华南纸品 notes match. They come in date order, with 2024030002 (dated 03-06) above
    // 2024030001.
    QCOMPARE(f.listed(), QStringList({"2024030002", "2024030001"}));
    // Footers over the matching rows only: totals 100 + 250 = 350.00, received 40, owing 60 + 250
    // = 310.00. The status column's footer carries the caption instead of a sum.
    QCOMPARE(f.notes()->footerText("总金额"), QString("350.00"));
    QCOMPARE(f.notes()->footerText("已收金额"), QString("40.00"));
    QCOMPARE(f.notes()->footerText("欠款金额"), QString("310.00"));
    QCOMPARE(f.notes()->footerText("状态"), QString("合计："));

    // The status text is one of the searched columns, so is the remark.
    f.type("locedit", "未打印");
    // 2024040001 matches through its status and its remark. 2024030001 has no status set in the
    // fixture and still matches, so its stored status is the same one.
    QCOMPARE(f.listed(), QStringList({"2024040001", "2024030001"}));

    // The issuer filter looks at 录入人员; filters and the smart search combine.
    f.type("locedit", "");
    f.type("kdedit", "小王");
    QCOMPARE(f.listed(), QStringList({"2024030002"}));
    f.type("kdedit", "");
    f.type("locedit", "2024年03月");
    QCOMPARE(f.rows(), 3);
}

void TestRecordsPage::typingRunsOneSearchWhenItPauses()
{
    Fixture f;
    // Counts model resets, so the test can prove that two quick edits lead to exactly one reread
    // of the list.
    QSignalSpy resets(f.notes()->model(), &QAbstractItemModel::modelReset);
    auto *edit = f.child<QLineEdit>("locedit");
    edit->setText("华");
    edit->setText("华南");
    // setText alone schedules the search: the page reports busy but keeps the old four rows until
    // the pause ends.
    QVERIFY(f.page.isBusy());
    QCOMPARE(resets.size(), 0); // nothing ran under the fingers
    QCOMPARE(f.rows(), 4);
    f.settle();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(f.listed(), QStringList({"2024030002", "2024030001"}));
    QCOMPARE(f.notes()->footerText("总金额"), QString("350.00"));
}

void TestRecordsPage::dropDownsAreReadWhenFirstOpened()
{
    Fixture f;
    // Gives the salesman column repeated values, one empty value and two distinct names, to check
    // that the drop-down lists each value once and leaves out the empty one.
    f.t.exec("UPDATE shd SET 业务员 = CASE 送货单号 WHEN '2024030001' THEN '李四' WHEN '2024030002' THEN '' "
             "WHEN '2024030003' THEN '张三' ELSE '李四' END");
    auto *salesman = f.child<QComboBox>("syw");
    auto *customer = f.child<QComboBox>("skh");
    // Nothing is read at start-up.
    QCOMPARE(salesman->count(), 0);
    salesman->showPopup();
    salesman->hidePopup();
    // Each value once, in order, the empty one left out.
    QStringList items;
    for (int i = 0; i < salesman->count(); ++i)
        items << salesman->itemText(i);
    QCOMPARE(items, QStringList({"张三", "李四"}));
    QCOMPARE(customer->count(), 0);
    customer->showPopup();
    customer->hidePopup();
    QCOMPARE(customer->count(), 2);
    QCOMPARE(customer->itemText(0), QString("东方包装"));
    // Picking a value fills the filter and runs the search.
    salesman->activated(1);
    f.settle();
    QCOMPARE(f.listed(), QStringList({"2024040001", "2024030001"}));
}

void TestRecordsPage::badDateKeepsRowsAndTellsOnce()
{
    Fixture f;
    // A date range applies only once both boxes hold a date. With one box filled, all four notes
    // stay listed.
    f.type("rqedit", "2024-03-06");
    // Only one box filled: no date restriction yet.
    QCOMPARE(f.rows(), 4);
    f.type("TqEdit", "2024-03-07");
    QCOMPARE(f.listed(), QStringList({"2024030003", "2024030002"}));

    f.t.messages().clear();
    // An unreadable end date leaves the previous range in force, so the list still holds the two
    // notes of 03-06 and 03-07.
    f.type("TqEdit", "2024-13");
    QCOMPARE(f.listed(), QStringList({"2024030003", "2024030002"}));
    QVERIFY(f.t.messages().shown().isEmpty()); // not while typing
    QTest::keyClick(f.child<QLineEdit>("TqEdit"), Qt::Key_Return);
    f.child<QLineEdit>("locedit")->setFocus();
    QTest::keyClick(f.child<QLineEdit>("locedit"), Qt::Key_Tab);
    QCOMPARE(f.t.messages().shown().size(), 1);
    // The single message names the box and quotes the bad text. The Return and the later Tab each
    // give a chance to report it, but only one message is shown.
    QVERIFY(f.t.messages().lastText().contains("“日期到”中的“2024-13”"));
    QCOMPARE(f.rows(), 2);

    // Enter in 日期从 moves on to 日期到.
    f.child<QLineEdit>("rqedit")->setFocus();
    QTest::keyClick(f.child<QLineEdit>("rqedit"), Qt::Key_Return);
    QVERIFY(f.child<QLineEdit>("TqEdit")->hasFocus());

    // A slash date with no zero padding is read as 2024-03-06, so the range shrinks to that one
    // day.
    f.type("TqEdit", "2024/3/6");
    QCOMPARE(f.listed(), QStringList({"2024030002"}));
}

void TestRecordsPage::productSearchAndFilterBarReplaceEachOther()
{
    Fixture f;
    // Searches note lines by product number: K-77 is on 2024030002's only line and on 2024030001's
    // second line.
    f.type("sploc", "K-7");
    // One row for every matching line.
    QCOMPARE(f.listed(), QStringList({"2024030002", "2024030001"}));
    f.type("sploc", "P001");
    // Both P001 lines belong to 2024030001, so the note appears twice. Its total of 100 is counted
    // once per row, giving the 200.00 footer.
    QCOMPARE(f.listed(), QStringList({"2024030001", "2024030001"}));
    QCOMPARE(f.notes()->footerText("总金额"), QString("200.00"));

    // The filter bar ignores the product search...
    f.type("khedit", "东方");
    // Searching by customer in the filter bar drops the product search's rows and lists only the
    // two 东方包装 notes.
    QCOMPARE(f.listed(), QStringList({"2024040001", "2024030003"}));
    // ...and the product search ignores the filter bar.
    f.type("sploc", "K-77");
    QCOMPARE(f.listed(), QStringList({"2024030002", "2024030001"}));
    // An empty product search is the newest notes by number.
    f.type("sploc", "");
    QCOMPARE(f.rows(), 4);
    QCOMPARE(f.no(0), QString("2024040001"));
}

void TestRecordsPage::linesFollowTheCurrentNote()
{
    Fixture f;
    // Start-up order: date, newest first.
    QCOMPARE(f.no(0), QString("2024040001"));
    QCOMPARE(f.lines()->model()->rowCount(), 0);
    const int row = f.listed().indexOf("2024030001");
    f.notes()->setCurrentCell(row, "客户名称");
    QCOMPARE(f.lines()->model()->rowCount(), 3);
    // Line footers for 2024030001: quantity 10 + 20 + 30 = 60, shown without decimals; amount 5 +
    // 10 + 15 = 30.00.
    QCOMPARE(f.lines()->footerText("数量"), QString("60"));
    QCOMPARE(f.lines()->footerText("金额"), QString("30.00"));
    QCOMPARE(f.lines()->footerText("规格型号"), QString("合计："));

    // A title click sorts the list and stays on the note; a second click sorts the other way.
    f.notes()->setCurrentCell(f.listed().indexOf("2024030002"), "客户名称");
    QCOMPARE(f.lines()->model()->rowCount(), 1);
    QHeaderView *titles = f.notes()->horizontalHeader();
    const int section = f.notes()->modelColumn("送货单号");
    // Clicks 10 pixels into the note number title, a real mouse click on the header rather than a
    // call to sortBy().
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(section) + 10, titles->height() / 2));
    f.settle();
    QCOMPARE(f.listed(), QStringList({"2024030001", "2024030002", "2024030003", "2024040001"}));
    QCOMPARE(f.page.currentNoteNo(), QString("2024030002"));
    // After an ascending sort by number, 2024030002 sits at row 1. Both the cursor and the lines
    // grid follow it there.
    QCOMPARE(f.notes()->currentRow(), 1);
    QCOMPARE(f.lines()->model()->rowCount(), 1);
    f.notes()->sortBy("送货单号", Qt::DescendingOrder);
    f.settle();
    QCOMPARE(f.no(0), QString("2024040001"));
    QCOMPARE(f.page.currentNoteNo(), QString("2024030002"));
    // Amount columns have no title sort.
    QVERIFY(!f.notes()->column("总金额")->isSortable());
}

void TestRecordsPage::tickIsStoredAtOnce()
{
    Fixture f;
    const int row = f.listed().indexOf("2024030002");
    DataGrid *g = f.notes();
    // The tick column is the only editable cell. One click on it must store the mark at once,
    // without any separate save.
    const QRect cell = g->visualRect(g->model()->index(row, g->modelColumn("选择")));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    // The mark is kept in xzbj as one row, keyed by note number under the table name shd.
    QCOMPARE(f.t.value("SELECT 键 FROM xzbj WHERE 表名 = 'shd'").toString(), QString("2024030002"));
    QCOMPARE(g->model()->data(g->model()->index(row, g->modelColumn("选择"))).toInt(), 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    // A second click on the same cell removes the mark again, leaving no marks for shd.
    QCOMPARE(clerkmarks::count(f.t, "shd"), 0);
    // Other cells stay read-only.
    QVERIFY(!(g->model()->flags(g->model()->index(row, g->modelColumn("备注"))) & Qt::ItemIsEditable));
}

void TestRecordsPage::rowsAreTintedByStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    // Each known status has its own row tint. The last row uses a status outside the list and
    // expects an invalid colour, meaning no tint.
    QTest::newRow("未打印") << "未打印" << QColor("#FDD0D9");
    QTest::newRow("已打印") << "已打印" << QColor("#A6CAF0");
    QTest::newRow("已签回") << "已签回" << QColor("#D282D2");
    QTest::newRow("已过账") << "已过账" << QColor("#C0DCC0");
    QTest::newRow("已作废") << "已作废" << QColor("#808080");
    QTest::newRow("外发单") << "外发单" << QColor("#4B9898");
    QTest::newRow("已收款") << "已收款" << QColor("#FBD951");
    QTest::newRow("other") << "待定" << QColor();
}

void TestRecordsPage::rowsAreTintedByStatus()
{
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    Fixture f;
    f.t.exec("UPDATE shd SET 状态 = :zt WHERE 送货单号 = '2024040001'", {{":zt", status}});
    f.page.refresh();
    // Row 0 is 2024040001, the note whose status was just rewritten, because its date is the
    // newest in the start-up order.
    const QModelIndex cell = f.notes()->model()->index(0, f.notes()->modelColumn("客户名称"));
    QCOMPARE(f.notes()->cellBackground(cell), colour);
}

void TestRecordsPage::statusCommandRepaintsRowAndRefusalChangesNothing()
{
    Fixture f;
    const int row = f.listed().indexOf("2024030001");
    f.notes()->setCurrentCell(row, "客户名称");
    // Paid sets the note's received amount to its total. The received footer becomes 100 + 80.5 =
    // 180.50, and the row is repainted in that status's colour straight away.
    f.page.runStatusCommand(NoteStatusService::Command::Paid);
    QCOMPARE(f.notes()->displayText(row, "状态"), QString("已收款"));
    QCOMPARE(f.notes()->cellBackground(f.notes()->model()->index(row, 1)), QColor("#FBD951"));
    f.settle();
    QCOMPARE(f.notes()->footerText("已收金额"), QString("180.50"));
    QCOMPARE(f.page.currentNoteNo(), QString("2024030001"));

    f.t.loginAs("小李", "操作");
    // A user logged in with the 操作 role cannot void a note: the command shows its refusal and the
    // stored status stays 已收款.
    f.page.runStatusCommand(NoteStatusService::Command::Void);
    QCOMPARE(f.t.messages().lastText(), QString("管理权限用户才能将送货单改为已作废状态,!"));
    QCOMPARE(f.t.value("SELECT 状态 FROM shd WHERE 送货单号 = '2024030001'").toString(), QString("已收款"));

    // Delete asks first; No leaves the note, the list and the current note as they were.
    f.notes()->setCurrentCell(0, "客户名称");
    f.t.messages().clear();
    f.t.messages().answer(false);
    f.page.runStatusCommand(NoteStatusService::Command::Delete);
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Question);
    QCOMPARE(f.t.messages().shown().last().caption, QString("提示信息"));
    QCOMPARE(f.t.messages().lastText(), QString("您是否真的要删除这笔送货单记录吗?"));
    QCOMPARE(f.rows(), 4);
    QCOMPARE(f.t.count("shd"), 4);
    QCOMPARE(f.page.currentNoteNo(), QString("2024040001"));

    // Yes: gone from the list, the next note becomes current.
    f.page.runStatusCommand(NoteStatusService::Command::Delete);
    QCOMPARE(f.rows(), 3);
    QVERIFY(!f.listed().contains("2024040001"));
    QCOMPARE(f.page.currentNoteNo(), QString("2024030003"));

    // A printed note is refused before anyone is asked.
    f.t.messages().clear();
    f.notes()->setCurrentCell(f.listed().indexOf("2024030002"), "客户名称");
    // 2024030002 is printed, so the refusal is a warning and comes before any question, which is
    // why only one message is shown.
    f.page.runStatusCommand(NoteStatusService::Command::Delete);
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Warning);
    QCOMPARE(f.t.messages().lastText(), QString("送货单不是未打印状态，不能删除送货单!"));
    QCOMPARE(f.rows(), 3);
}

void TestRecordsPage::markAllAndBackToggle()
{
    Fixture f;
    auto *xzjl = f.child<QPushButton>("xzjl");
    // The tab's mark-all does not look at 开票方式.
    f.type("locedit", "增值税");
    QCOMPARE(f.rows(), 1);
    QTest::mouseClick(xzjl, Qt::LeftButton);
    QCOMPARE(xzjl->text(), QString("反选"));
    QCOMPARE(clerkmarks::count(f.t, "shd"), 0);

    f.type("locedit", "华南");
    // The button still reads 反选 from the last search, so this first click only switches it back.
    // The second click ticks both 华南 notes.
    QTest::mouseClick(xzjl, Qt::LeftButton); // 反选 first
    QTest::mouseClick(xzjl, Qt::LeftButton);
    QCOMPARE(clerkmarks::count(f.t, "shd"), 2);
    QCOMPARE(f.notes()->model()->data(f.notes()->model()->index(0, f.notes()->modelColumn("选择"))).toInt(),
             1);
    QTest::mouseClick(xzjl, Qt::LeftButton);
    QCOMPARE(xzjl->text(), QString("全选"));
    QCOMPARE(clerkmarks::count(f.t, "shd"), 0);
}

void TestRecordsPage::copyTakesTheEntryNumber()
{
    Fixture f;
    int shown = 5;
    // The next-number source formats the counter as two digits after 20240300, so 5 gives
    // 2024030005. The slot connected below moves it on after each copy.
    f.page.setNextNumberSource([&] { return QString("20240300%1").arg(shown, 2, 10, QChar('0')); });
    QSignalSpy copied(&f.page, &RecordsPage::noteCopied);
    connect(&f.page, &RecordsPage::noteCopied, &f.page, [&] { ++shown; });

    f.notes()->setCurrentCell(f.listed().indexOf("2024030003"), "客户名称");
    QTest::mouseClick(f.child<QPushButton>("BitBtn12"), Qt::LeftButton);
    QCOMPARE(f.t.messages().shown().size(), 2); // the question, then the result
    QCOMPARE(f.t.messages().shown().first().text, QString("您是否确定要复制当前送货单记录吗?"));
    QCOMPARE(copied.size(), 1);
    // The signal carries the new note's number, taken from the source at the moment of copying.
    QCOMPARE(copied.at(0).at(0).toString(), QString("2024030005"));
    QCOMPARE(f.t.messages().lastText(), QString("送货单记录已复制"));
    // The copy starts again as 未打印 but keeps the received amount of 80.5 from 2024030003.
    QCOMPARE(rowText(f.t.db(), "SELECT 状态, 已收金额 FROM shd WHERE 送货单号 = '2024030005'"),
             QString("未打印|80.5"));
    QCOMPARE(f.rows(), 5); // the list was read again
    QCOMPARE(f.page.currentNoteNo(), QString("2024030003"));
    const int counter = f.t.value("SELECT 送货单号 FROM djno").toInt();

    // No: nothing stored, nothing signalled, nothing shown as done.
    f.t.messages().clear();
    f.t.messages().answer(false);
    QTest::mouseClick(f.child<QPushButton>("BitBtn12"), Qt::LeftButton);
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().last().caption, QString("信息"));
    QCOMPARE(f.t.messages().lastText(), QString("您是否确定要复制当前送货单记录吗?"));
    QCOMPARE(copied.size(), 1);
    QCOMPARE(f.t.count("shd"), 5);
    // Declining happens before a number is taken, so the djno counter and the note count stay as
    // they were.
    QCOMPARE(f.t.value("SELECT 送货单号 FROM djno").toInt(), counter);
}

void TestRecordsPage::reprintMovesFirstPrintOnly()
{
    Fixture f;
    QSignalSpy print(&f.page, &RecordsPage::printStoredRequested);
    // 2024030002 is already printed: no stock or status change.
    f.notes()->setCurrentCell(f.listed().indexOf("2024030002"), "客户名称");
    QTest::mouseClick(f.child<QPushButton>("BitBtn7"), Qt::LeftButton);
    QCOMPARE(print.size(), 1);
    QCOMPARE(print.at(0).at(0).toString(), QString("2024030002"));
    // Reprinting an already printed note emits the print request but moves no stock: K-77 stays at
    // 50.
    QCOMPARE(f.t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'K-77'").toDouble(), 50.0);

    const int row = f.listed().indexOf("2024030001");
    f.notes()->setCurrentCell(row, "客户名称");
    QTest::mouseClick(f.child<QPushButton>("BitBtn7"), Qt::LeftButton);
    QCOMPARE(print.size(), 2);
    // A first print moves stock: 2024030001's K-77 line of 20 takes the stock from 50 to 30, and
    // the row shows 已打印 at once.
    QCOMPARE(f.t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'K-77'").toDouble(), 30.0);
    QCOMPARE(f.notes()->displayText(row, "状态"), QString("已打印"));
}

void TestRecordsPage::reprintWithoutANoteOpensNothing()
{
    Fixture f;
    // A search that matches nothing leaves no current note, so reprint must show the hint and emit
    // nothing.
    f.type("locedit", "没有这张单");
    QCOMPARE(f.rows(), 0);
    QSignalSpy print(&f.page, &RecordsPage::printStoredRequested);
    QTest::mouseClick(f.child<QPushButton>("BitBtn7"), Qt::LeftButton);
    QCOMPARE(f.t.messages().lastText(), QString("请先选择送货单。"));
    QCOMPARE(print.size(), 0);
}

void TestRecordsPage::newListOpensAtTheFirstColumn()
{
    // At start the tab is filled before it is ever shown, as the main window does.
    TestDb t;
    build::note(t.db(), "2024030001", {{"客户名称", "华南纸品"}});
    RecordsPage page(t.ctx());
    // Filling the list while the page is hidden must still leave the view scrolled to the left
    // once it is shown.
    page.showStartup();
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DataGrid *grid = page.notesGrid();
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0); // more columns than fit
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QCOMPARE(grid->columnViewportPosition(grid->modelColumn("选择")), 0);
}

void TestRecordsPage::longListLoadsInBatchesWithFullFooter()
{
    Fixture f;
    // Adds 1500 notes numbered B00001 to B01500 through a recursive query, all for one customer,
    // each with a total of 2.
    QVERIFY(f.t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                     "INSERT INTO shd (送货单号, 日期, 日期2, 客户名称, 状态, 总金额) "
                     "SELECT 'B' || substr(CAST(100000 + i AS TEXT), 2), '2023年01月01日', '2023-01-01', "
                     "'批量客户', '已打印', 2 FROM n"));
    f.type("khedit", "批量");
    // Fewer rows than matches are loaded, yet the footer sums all 1500: 1500 × 2 = 3000.00.
    QVERIFY(f.rows() < 1500);
    QCOMPARE(f.notes()->footerText("总金额"), QString("3000.00"));
    // Start-up list: the newest 200, and its footer covers those 200.
    f.page.showStartup();
    // Fetching until nothing is left shows that the start-up list stops at 200 notes.
    while (f.notes()->model()->canFetchMore({}))
        f.notes()->model()->fetchMore({});
    QCOMPARE(f.rows(), 200);
}

void TestRecordsPage::sortStaysOnANoteFarDownTheList()
{
    Fixture f;
    QVERIFY(f.t.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO shd (送货单号, 日期, 日期2, 客户名称, 状态, 总金额) "
        "SELECT 'B' || substr(CAST(100000 + i AS TEXT), 2), '2023年01月01日', '2023-01-01', '批量客户', "
        "CASE i % 3 WHEN 0 THEN '已打印' WHEN 1 THEN '未打印' ELSE '已收款' END, 2 FROM n"));
    f.type("khedit", "批量");
    // Loads batches until at least 1000 rows are present, so row 900 exists to be made current.
    while (f.rows() < 1000 && f.notes()->model()->canFetchMore({}))
        f.notes()->model()->fetchMore({});
    f.notes()->setCurrentCell(900, "送货单号");
    const QString kept = f.page.currentNoteNo();

    // Among hundreds of equal statuses, far past the first screen: its place is counted, and the
    // notes above it are read as they come into view.
    f.notes()->sortBy("状态", Qt::AscendingOrder);
    f.settle();
    const QString before = "SELECT COUNT(*) FROM shd WHERE 客户名称 = '批量客户' AND (状态 < s.状态 OR "
                           "(状态 = s.状态 AND rowid < s.rowid))";
    // Counts the batch notes that come before the kept one under status, then rowid order. That
    // count is the row the page must land on after sorting.
    const int row = f.t.value("SELECT (" + before + ") FROM shd s WHERE 送货单号 = '" + kept + "'").toInt();
    // Requires the kept note to lie past the first batch, so the page has to find its place rather
    // than find it already loaded.
    QVERIFY(row > KeyedListModel::FirstBatch);
    QCOMPARE(f.page.currentNoteNo(), kept);
    QCOMPARE(f.notes()->currentRow(), row);
    const QString above = f.t.value("SELECT 送货单号 FROM shd WHERE 客户名称 = '批量客户' "
                                    "ORDER BY 状态, rowid LIMIT 1 OFFSET " +
                                    QString::number(row - 1))
                              .toString();
    // The note just above it must be read too and must match the database's own order at that
    // offset.
    QCOMPARE(f.no(row - 1), above);
    f.notes()->sortBy("状态", Qt::DescendingOrder);
    f.settle();
    QCOMPARE(f.page.currentNoteNo(), kept);
}

void TestRecordsPage::sortComesFromTheBackgroundAsTheDirectSort_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("备注") << "备注" << Qt::AscendingOrder;
    QTest::newRow("开票方式 descending") << "开票方式" << Qt::DescendingOrder;
    QTest::newRow("录入人员 descending") << "录入人员" << Qt::DescendingOrder;
    QTest::newRow("签回时间") << "签回时间" << Qt::AscendingOrder;
}

// A title click never reads on the window's thread: the list stays until the sorted first screen
// comes, and then it is the list the model sorts by itself.
void TestRecordsPage::sortComesFromTheBackgroundAsTheDirectSort()
{
    QFETCH(QString, field);
    QFETCH(Qt::SortOrder, order);
    Fixture f;
    QVERIFY(f.t.exec("UPDATE shd SET 签回时间 = '2024-03-09 10:00:00' WHERE 送货单号 = '2024030002'"));
    const QStringList before = f.listed();
    f.notes()->sortBy(field, order);
    // The sort runs in the background: the page reports busy and still shows the unsorted list.
    QVERIFY(f.page.isBusy());
    QCOMPARE(f.listed(), before);
    f.settle();

    NoteListModel direct(f.t.db());
    QVERIFY(direct.setQuery(RecordsQuery::forDatabase(f.t.db()).startup().select).ok());
    direct.sort(direct.fieldIndex(field), order);
    // Requires the sort to change the order, so the comparison that follows cannot pass on an
    // untouched list.
    QVERIFY(Fixture::listed(direct) != before);
    QCOMPARE(f.listed(), Fixture::listed(direct));
    QCOMPARE(f.notes()->sortField(), field);
    QCOMPARE(f.notes()->sortOrder(), order);
}

// The quick search's customer is listed by its whole name (the index on it), read in the
// background: a name with a LIKE wildcard in it lists that customer alone.
void TestRecordsPage::quickSearchHitListsThatCustomerFromTheBackground()
{
    Fixture f;
    build::note(f.t.db(), "2024050001", {{"客户名称", "A_B"}});
    // AxB would match A_B under LIKE, since _ matches any single character. Listing only
    // 2024050001 shows the name is compared whole.
    build::note(f.t.db(), "2024050002", {{"客户名称", "AxB"}});
    f.page.showCustomerSearchNotes("A_B");
    QVERIFY(f.page.isBusy());
    f.settle();
    QCOMPARE(f.listed(), QStringList{"2024050001"});

    f.page.showCustomerSearchNotes("东方包装");
    f.settle();
    NoteListModel direct(f.t.db());
    QVERIFY(direct.setQuery(RecordsQuery::forDatabase(f.t.db()).customerNotes("东方包装").select).ok());
    QCOMPARE(f.listed(), Fixture::listed(direct));
    QCOMPARE(f.listed(), QStringList({"2024040001", "2024030003"}));
}

// A title sort without an index sorts every note for its first screen and again for the notes
// around the current one: seconds at a million notes.
void TestRecordsPage::everyTitleSortReadsAnIndex()
{
    if (TestDb::onServer())
        QSKIP("the server's planner sorts a small table whatever its indexes");
    Fixture f;
    // The query with no filters, whose key-reading text is built for each sortable column and
    // direction.
    const KeyedSelect all = RecordsQuery::forDatabase(f.t.db()).filtered({}).value().select;
    int sortable = 0;
    for (const GridColumn &c : f.notes()->columns()) {
        if (!c.isSortable())
            continue;
        ++sortable;
        for (const QString &order : {QString(), QStringLiteral(" DESC")}) {
            QSqlQuery plan(f.t.db());
            // Field names are wrapped in double quotes, as SQL quotes identifiers such as these
            // Chinese column names.
            QVERIFY(plan.exec("EXPLAIN QUERY PLAN " + all.keysText('"' + c.field() + '"' + order)));
            // In SQLite's plan output, column 3 holds the detail text. A temporary B-tree for
            // ORDER BY there means the sort was done without an index.
            while (plan.next())
                // (Equal dates in key order may still be sorted among themselves: a day's notes.)
                QVERIFY2(!plan.value(3).toString().contains("TEMP B-TREE FOR ORDER BY"),
                         qPrintable(c.field() + order + ": " + plan.value(3).toString()));
        }
    }
    // Pins the number of sortable columns, so adding or removing a sortable column forces this
    // check to be revisited.
    QCOMPARE(sortable, 14);
}

void TestRecordsPage::customerColumnsFollowTheSetting()
{
    Fixture f;
    const int address = f.notes()->modelColumn("送货地址");
    QVERIFY(!f.notes()->isColumnHidden(address));
    // Hiding the customer columns covers both address and phone, and the setting must survive a
    // refresh of the list.
    f.page.setCustomerColumnsVisible(false);
    QVERIFY(f.notes()->isColumnHidden(address));
    QVERIFY(f.notes()->isColumnHidden(f.notes()->modelColumn("联系电话")));
    f.page.refresh();
    QVERIFY(f.notes()->isColumnHidden(address));
}

void TestRecordsPage::modifyOpensTheCurrentNoteAndSavingRefreshes()
{
    Fixture f;
    const int row = f.listed().indexOf("2024030001");
    DataGrid *g = f.notes();
    const QRect cell = g->visualRect(g->model()->index(row, g->modelColumn("客户名称")));
    // A double click on a cell opens the modify dialog on that row's note.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    NoteModifyDialog *form = f.page.modifyForm();
    QVERIFY(form->isVisible());
    QCOMPARE(form->noteNo(), QString("2024030001"));
    form->beginModify();
    form->save();
    // 总金额 follows the lines (5 + 10 + 15) and the list shows it at once, on the same note.
    QCOMPARE(g->displayText(row, "总金额"), QString("30.00"));
    QCOMPARE(f.page.currentNoteNo(), QString("2024030001"));
    form->close();

    // An empty list opens nothing.
    f.type("locedit", "没有这样的单");
    QCOMPARE(f.rows(), 0);
    // Called directly with an empty list, modify leaves the dialog closed.
    f.page.modifyCurrent();
    QVERIFY(!form->isVisible());
}

// Without ticks the list's notes print after a question; with ticks only those. The list shows
// each note's count and last print time at once.
void TestRecordsPage::batchPrintTakesTickedNotesOrTheAskedList()
{
    Fixture f;
    int jobs = 0;
    // Each batch writes one PDF numbered by jobs, so jobs counts print runs rather than notes.
    f.page.setBatchOutput(
        [&]() { return ReportPrintJob::toPdf(f.t.dir() + QStringLiteral("/b%1.pdf").arg(++jobs)); });
    f.type("locedit", "华南");
    const auto counts = [&] {
        return rowText(f.t.db(), "SELECT 送货单号, 状态, 打印次数 FROM shd ORDER BY 送货单号");
    };

    // With nothing ticked, the question states how many notes the search found. Answering no
    // prints nothing.
    f.t.messages().answer(false);
    QTest::mouseClick(f.child<QPushButton>("plprint"), Qt::LeftButton);
    QCOMPARE(f.t.messages().lastText(), QString("没有勾选送货单。要打印当前查询出的全部 2 张送货单吗？"));
    QCOMPARE(jobs, 0);

    QTest::mouseClick(f.child<QPushButton>("plprint"), Qt::LeftButton);
    // The two 华南 notes print: 2024030001 goes to 已打印 and 2024030002 stays printed. Each print
    // count becomes 1.
    QCOMPARE(f.t.messages().lastText(), QString("已打印 2 张，跳过作废 0 张。"));
    QCOMPARE(counts(),
             QString("2024030001|已打印|1,2024030002|已打印|1,2024030003|已收款|0,2024040001|未打印|0"));
    // Only 2024030001's first print moves stock, 50 − 20 = 30. 2024030002's earlier print status
    // leaves K-77 alone.
    QCOMPARE(f.t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'K-77'").toDouble(), 30.0);
    f.settle();
    const int row = f.listed().indexOf("2024030001");
    QCOMPARE(f.notes()->displayText(row, "状态"), QString("已打印"));
    QCOMPARE(f.notes()->displayText(row, "打印次数"), QString("1"));
    QCOMPARE(f.notes()->displayText(row, "打印时间"), QString("2024-03-05 10:00:00"));

    // With a tick present, only the ticked note prints. This is the second job, and the ticks are
    // cleared afterwards.
    QVERIFY(clerkmarks::markNotes(f.t, "送货单号 = '2024040001'"));
    QTest::mouseClick(f.child<QPushButton>("plprint"), Qt::LeftButton);
    QCOMPARE(f.t.messages().lastText(), QString("已打印 1 张，跳过作废 0 张。"));
    QCOMPARE(counts(),
             QString("2024030001|已打印|1,2024030002|已打印|1,2024030003|已收款|0,2024040001|已打印|1"));
    QCOMPARE(jobs, 2);
    QCOMPARE(clerkmarks::count(f.t, "shd"), 0);
}

void TestRecordsPage::scannedNumbersSignBackOneAfterAnother()
{
    Fixture f;
    f.t.loginAs("小李", "操作");
    // The clock is fixed, so the stored sign-back time can be compared exactly.
    f.t.setNow(QDateTime(QDate(2024, 3, 8), QTime(9, 15, 0)));
    auto *box = f.child<QLineEdit>("smqh");
    auto *said = f.child<QLabel>("smqhmsg");
    QVERIFY(box && said);
    // What a scanner sends: the digits, then Enter.
    const auto scan = [&](const char *number) {
        box->setFocus();
        QTest::keyClicks(box, QLatin1String(number));
        QTest::keyClick(box, Qt::Key_Return);
    };

    scan("2024030002");
    QCOMPARE(f.notes()->displayText(f.listed().indexOf("2024030002"), "状态"), QString("已签回"));
    QCOMPARE(f.t.value("SELECT 签回人员 FROM shd WHERE 送货单号 = '2024030002'").toString(), QString("小李"));
    QCOMPARE(f.t.value("SELECT 签回时间 FROM shd WHERE 送货单号 = '2024030002'").toString(),
             QString("2024-03-08 09:15:00"));
    QCOMPARE(said->text(), QString("送货单 2024030002 已签回。"));
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->hasFocus());

    // The same sheet again and an unknown number: told in the window, never in a message box.
    scan("2024030002");
    // A second scan of a note already signed back reports who signed it back and when, taken from
    // the stored row.
    QCOMPARE(said->text(), QString("送货单 2024030002 已签回（小李 2024-03-08 09:15:00）！"));
    scan("2099");
    // An unknown number is reported in the label as well. The box is cleared and keeps focus, and
    // no message box is shown.
    QCOMPARE(said->text(), QString("送货单 2099 不存在！"));
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->hasFocus());
    QVERIFY(f.t.messages().shown().isEmpty());

    // The next good scan goes on at once.
    scan("2024040001");
    // The scan straight after the errors still signs back a note and updates its row.
    QCOMPARE(f.notes()->displayText(f.listed().indexOf("2024040001"), "状态"), QString("已签回"));
    QCOMPARE(said->text(), QString("送货单 2024040001 已签回。"));
}

QTEST_MAIN(TestRecordsPage)
#include "tst_recordspage.moc"
