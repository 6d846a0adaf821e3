/*
 * Drives NoteModifyDialog through its widgets on a test database. Each test builds the Fixture,
 * opens a note with openNote and show, then clicks buttons by object name and types into line
 * edits and grid cells. It checks both the widgets and the rows stored in shd and shdsp. A note
 * stays locked until ebtn unlocks it; sbtn stores the header, while leaving a grid row stores that
 * line at once. Messages go through the TestDb messenger: the tests read back its shown list and
 * lastText, and its answer() decides a confirmation.
 */
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "records/noteeditservice.h"
#include "records/notemodifydialog.h"
#include "support/builders.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// An unprinted note with the worked carton example (2.95 a piece, plate fee 50: 345 for 100) and
// a plain line of 55.
struct Fixture {
    // Declared before form, so the database and its context exist when form is built from t.ctx(),
    // and are destroyed only after form.
    TestDb t;
    NoteModifyDialog form{t.ctx()};

    Fixture()
    {
        // N1 stores 欠款金额 as 总金额 less 已收金额 (400 - 100 = 300), and its 总金额 of 400 equals the two
        // line amounts, 345 + 55.
        build::note(t.db(), "N1",
                    {{"总金额", 400.0},
                     {"已收金额", 100.0},
                     {"欠款金额", 300.0},
                     {"大写金额", "人民币肆佰圆整"},
                     {"送货地址", "深圳"}});
        // This line carries 类别 with size and 参数 columns, so it gets the carton pricing; the line
        // at id 2 has no 类别 and follows the plain amount rule.
        build::noteLine(t.db(), "N1", 1,
                        {{"类别", "普通纸箱"},
                         {"长", 40.0},
                         {"宽", 30.0},
                         {"高", 25.0},
                         {"参数1", 4.0},
                         {"参数2", 2.0},
                         {"售价", 3.5},
                         {"数量", 100.0},
                         {"单位数量", 50.0},
                         {"平方价", 2.95},
                         {"金额", 345.0}});
        build::noteLine(t.db(), "N1", 2, {{"数量", 5.0}, {"金额", 55.0}});
        // N2 is 已打印 and has no 欠款金额, so it opens locked and its qkje box stays empty.
        build::note(t.db(), "N2", {{"状态", "已打印"}, {"总金额", 10.0}});
        build::noteLine(t.db(), "N2", 1, {{"数量", 1.0}, {"金额", 10.0}});
    }

    // Checks openNote's result before showing, and waits for exposure so that mouse and key events
    // reach mapped widgets; QVERIFY returns only from this helper, so the calling test goes on
    // after a failure here.
    void open(const QString &no)
    {
        QVERIFY(form.openNote(no).ok());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Looks a widget up by object name among all of the form's descendants.
    template <typename T> T *child(const char *name) { return form.findChild<T *>(QLatin1String(name)); }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    DataGrid *grid() { return form.grid(); }
    // Types into a cell of the lines grid as a user does and leaves it with Enter.
    void typeCell(int row, const char *field, const QString &text)
    {
        // Gives the grid focus first, so that Enter commits the editor's text to the model.
        grid()->setFocus();
        grid()->setCurrentCell(row, field);
        grid()->edit(grid()->currentIndex());
        // Takes the first QLineEdit found in the viewport as the editor that edit() opened;
        // selectAll makes the typed text replace the old value instead of being added to it.
        auto *editor = grid()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

} // namespace

class TestModifyForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printedNoteStaysLocked();
    void modifyAndSaveUnprintedNote();
    void receivedMustBeANumber();
    void lineMenuFollowsTheStatus();
    void plainLineFollowsTheAmountRule();
    void anotherClerksSaveReloadsTheForm();
    void serverRestartKeepsTheTypedEdit();
};

void TestModifyForm::printedNoteStaysLocked()
{
    Fixture f;
    f.open("N2");
    // A locked note still opens under the window's usual title.
    QCOMPARE(f.form.windowTitle(), QString("送货单记录修改"));
    // titlepan stays disabled for a note that is not 未打印, and clicking ebtn does not change that.
    QVERIFY(!f.child<QWidget>("titlepan")->isEnabled());
    QVERIFY(f.grid()->isReadOnlyGrid());
    // For a printed note, ebtn shows a warning instead of unlocking, and the form stays out of
    // editing.
    f.click("ebtn");
    QCOMPARE(f.t.messages().lastText(), QString("送货单记录不是未打印状态，不能修改资料!"));
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Warning);
    QVERIFY(!f.child<QWidget>("titlepan")->isEnabled());
    QVERIFY(!f.form.isEditing());
    // The picker starts at today; the date box keeps the note's date.
    QCOMPARE(f.child<QDateEdit>("kp")->date(), QDate(2024, 3, 5));
    // The note number box stays read-only.
    QVERIFY(f.child<QLineEdit>("shdno")->isReadOnly());
    // An empty stored 欠款金额 shows empty, not 0.00; a stored amount shows as stored.
    QVERIFY(f.child<QLineEdit>("qkje")->text().isEmpty());
    // Reopening the same form on N1 replaces the loaded note.
    f.open("N1");
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QStringLiteral("300.00"));
}

void TestModifyForm::modifyAndSaveUnprintedNote()
{
    Fixture f;
    f.open("N1");
    // Counts emissions of saved; a successful save should emit it exactly once.
    QSignalSpy saved(&f.form, &NoteModifyDialog::saved);
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QString("300.00"));
    f.click("ebtn");
    QVERIFY(f.child<QWidget>("titlepan")->isEnabled());

    // Leaving the quantity cell recomputes the carton line with its own 参数1/参数2.
    f.typeCell(0, "数量", "200");
    // Repricing: 200 × 2.95 + 50 = 640, in place of the 345 that a quantity of 100 gave.
    QCOMPARE(f.form.lines()->value(0, "金额").toDouble(), 640.0);
    // Moving to the next line stores it.
    f.grid()->setCurrentCell(1, "数量");
    QCOMPARE(f.t.value("SELECT 金额 FROM shdsp WHERE 送货单号 = 'N1' AND id = 1").toDouble(), 640.0);
    QCOMPARE(f.grid()->footerText("金额"), QString("695.00"));

    auto *address = f.child<QLineEdit>("shdz");
    address->clear();
    QTest::keyClicks(address, "Guangzhou");
    // setDate alone is a programmatic change, so userDateChanged is emitted by hand to reach the
    // same handler a calendar pick would.
    f.child<QDateEdit>("kp")->setDate(QDate(2024, 3, 9)); // as the calendar does: a user change
    Q_EMIT f.child<QDateEdit>("kp")->userDateChanged(QDate(2024, 3, 9));
    auto *received = f.child<QLineEdit>("ysje");
    received->clear();
    // Typing in ysje recomputes qkje from the footer total: 695 - 95 = 600.00.
    QTest::keyClicks(received, "95");
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QString("600.00"));

    f.click("sbtn");
    QCOMPARE(f.t.messages().lastText(), QString("资料已保存！"));
    // The save writes the header from the lines: 总金额 695, its 大写金额, the received 95, the owed 600
    // and the new address. It writes the picked date twice, as year-month-day text in 日期 and in
    // ISO form in 日期2.
    QCOMPARE(rowText(f.t.db(), "SELECT 总金额, 大写金额, 已收金额, 欠款金额, 送货地址, 日期, 日期2 FROM shd "
                               "WHERE 送货单号 = 'N1'"),
             QString("695.0|人民币陆佰玖拾伍圆整|95.0|600.0|Guangzhou|2024年03月09日|2024-03-09"));
    QCOMPARE(saved.size(), 1);
    // After a save the form locks again.
    QVERIFY(!f.child<QWidget>("titlepan")->isEnabled());
    QVERIFY(f.grid()->isReadOnlyGrid());
}

void TestModifyForm::receivedMustBeANumber()
{
    Fixture f;
    f.open("N1");
    f.click("ebtn");
    auto *received = f.child<QLineEdit>("ysje");
    received->clear();
    QTest::keyClicks(received, "abc");
    // A non-numeric received amount leaves qkje empty rather than showing an old figure.
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QString());
    // The save is refused with the typed text quoted back. The stored amounts stay at 100 and 400,
    // and the form stays in editing so the user can correct the amount.
    f.click("sbtn");
    QCOMPARE(f.t.messages().lastText(), QString("已收金额“abc”不是有效的数字，请输入金额，例如 100.50。"));
    QCOMPARE(rowText(f.t.db(), "SELECT 已收金额, 总金额 FROM shd WHERE 送货单号 = 'N1'"),
             QString("100.0|400.0"));
    QVERIFY(f.form.isEditing());
}

void TestModifyForm::lineMenuFollowsTheStatus()
{
    Fixture f;
    f.open("N2");
    // addLine and deleteLine check the note status themselves and refuse on N2 without asking
    // first. Both messages are refusals, and shdsp still holds all three lines of both notes.
    f.form.addLine();
    QCOMPARE(f.t.messages().lastText(), QString("送货单记录不是未打印状态，不能增加资料!"));
    f.form.deleteLine();
    QCOMPARE(f.t.messages().lastText(), QString("送货单记录不是未打印状态，不能删除资料!"));
    QCOMPARE(f.t.messages().shown().size(), 2); // refused without a question first
    QCOMPARE(f.t.count("shdsp"), 3);

    // openNote alone moves the already shown form over to N1.
    QVERIFY(f.form.openNote("N1").ok());
    f.form.addLine();
    // The new row exists only in the model until the row is left; it is then stored with the next
    // id, 3, after the fixture's ids 1 and 2.
    QCOMPARE(f.grid()->model()->rowCount(), 3);
    f.typeCell(2, "金额", "12.5");
    f.grid()->setCurrentCell(0, "数量");
    QCOMPARE(rowText(f.t.db(), "SELECT id, 金额 FROM shdsp WHERE 送货单号 = 'N1' AND 金额 = 12.5"),
             QString("3|12.5"));

    // Delete asks; No keeps the line and shows nothing more.
    f.t.messages().clear();
    // answer(false) declines the confirmation, so the message list holds only that question.
    f.t.messages().answer(false);
    f.grid()->setCurrentCell(1, "数量");
    f.form.deleteLine();
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().last().caption, QString("信息"));
    QCOMPARE(f.t.messages().lastText(), QString("您真的要删除这个记录吗?"));
    QCOMPARE(f.t.value("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'N1'").toInt(), 3);
    QCOMPARE(f.grid()->model()->rowCount(), 3);
    // The current row stays 1, so the second deleteLine below targets the same line; that one goes
    // through and leaves two stored lines and two rows.
    QCOMPARE(f.grid()->currentRow(), 1);
    f.form.deleteLine();
    QCOMPARE(f.t.value("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'N1'").toInt(), 2);
    QCOMPARE(f.grid()->model()->rowCount(), 2);
}

void TestModifyForm::anotherClerksSaveReloadsTheForm()
{
    Fixture f;
    // A copy of the test context under another account and a fixed clock; its writes stand for a
    // second clerk on the same database.
    AppContext other = f.t.ctx();
    other.account = {QStringLiteral("李四"), QStringLiteral("操作")};
    other.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(11, 30)); };
    f.open("N1");
    f.click("ebtn");
    auto *remark = f.child<QLineEdit>("bz");
    QTest::keyClicks(remark, "mine");

    // Meanwhile the other clerk, who opened the note too, stores a change of it.
    auto theirs = NoteEditService(other).save("N1", {{{"备注", "李四改的"}}, std::nullopt, "100", 0});
    QVERIFY2(theirs.ok(), qPrintable(theirs.error()));

    f.click("sbtn");
    // The refusal names the note, the other account and that context's clock time, 2024-03-05
    // 11:30:00, and the stored 备注 keeps the other clerk's text.
    QVERIFY(
        f.t.messages().lastText().startsWith("送货单“N1”在您打开之后已被“李四”于 2024-03-05 11:30:00 修改"));
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Warning);
    QCOMPARE(f.t.value("SELECT 备注 FROM shd WHERE 送货单号 = 'N1'").toString(), QString("李四改的"));
    // The form shows the note as stored now, locked again; from there a change goes through.
    QCOMPARE(remark->text(), QString("李四改的"));
    QVERIFY(!f.form.isEditing());
    f.click("ebtn");
    remark->clear();
    QTest::keyClicks(remark, "mine");
    f.click("sbtn");
    QCOMPARE(f.t.messages().lastText(), QString("资料已保存！"));
    QCOMPARE(f.t.value("SELECT 备注 FROM shd WHERE 送货单号 = 'N1'").toString(), QString("mine"));

    // A line left after another clerk's write is refused the same way and not stored.
    QVERIFY(NoteEditService(other).saveLine("N1", {{"id", 2}, {"备注", "李四"}}).ok());
    f.click("ebtn");
    // This second line write comes after editing began. Leaving row 1 with 数量 7 is then refused,
    // and 数量 stays 5 in shdsp.
    QVERIFY(NoteEditService(other).saveLine("N1", {{"id", 2}, {"备注", "李四又改"}}).ok());
    f.typeCell(1, "数量", "7");
    f.grid()->setCurrentCell(0, "数量");
    QVERIFY(f.t.messages().lastText().contains("您的修改没有保存"));
    QCOMPARE(f.t.value("SELECT 数量 FROM shdsp WHERE 送货单号 = 'N1' AND id = 2").toDouble(), 5.0);
    // QTRY_VERIFY waits, since leaving editing and reloading the lines after the refusal may not
    // happen at once; the reloaded row shows the other clerk's latest 备注.
    QTRY_VERIFY(!f.form.isEditing());
    QCOMPARE(f.form.lines()->value(1, "备注").toString(), QString("李四又改"));
}

void TestModifyForm::serverRestartKeepsTheTypedEdit()
{
    // Cutting connections needs a database server; with a file-based TestDb the test is skipped.
    if (!TestDb::onServer())
        QSKIP("a file connection is never lost");
    Fixture f;
    f.open("N1");
    f.click("ebtn");
    auto *address = f.child<QLineEdit>("shdz");
    address->clear();
    QTest::keyClicks(address, "Guangzhou");
    // With the server connections cut, sbtn still reports a save and the typed address stays in
    // the box. The stored row also holds the address, so the save gets through after the cut.
    QVERIFY(f.t.cutServerConnections());

    f.click("sbtn");
    QCOMPARE(f.t.messages().lastText(), QString("资料已保存！"));
    QCOMPARE(address->text(), QString("Guangzhou"));
    QCOMPARE(f.t.value("SELECT 送货地址 FROM shd WHERE 送货单号 = 'N1'").toString(), QString("Guangzhou"));
}

QTEST_MAIN(TestModifyForm)
void TestModifyForm::plainLineFollowsTheAmountRule()
{
    Fixture f;
    // Adds a third line with no 类别: 10 at 1.20, stored as 12.00.
    build::noteLine(f.t.db(), "N1", 3, {{"数量", 10.0}, {"平方价", 1.2}, {"金额", 12.0}});
    f.open("N1");
    f.click("ebtn");
    // A line without 类别 at 1.20: 10 → 20 makes 24.00, stored and totalled at once.
    f.typeCell(2, "数量", "20");
    // Leaving the cell with Enter reprices and stores this line at once, with no row change. The
    // totals follow: 345 + 55 + 24 = 424.00, and the owed amount is 424 - 100 = 324.00.
    QCOMPARE(f.form.lines()->value(2, "金额").toDouble(), 24.0);
    QCOMPARE(f.t.value("SELECT 金额 FROM shdsp WHERE 送货单号 = 'N1' AND id = 3").toDouble(), 24.0);
    QCOMPARE(f.grid()->footerText("金额"), QString("424.00"));
    QCOMPARE(f.child<QLineEdit>("qkje")->text(), QString("324.00"));
    // Saving writes the new total and its 大写金额.
    f.click("sbtn");
    QCOMPARE(rowText(f.t.db(), "SELECT 总金额, 大写金额 FROM shd WHERE 送货单号 = 'N1'"),
             QString("424.0|人民币肆佰贰拾肆圆整"));
}

#include "tst_notemodifydialog.moc"
