/*
 * Drives BatchStatusDialog by mouse over three notes: a click in a row's 选择 cell stores a mark
 * counted by clerkmarks, a radio button zt<n> picks the status, and the BitBtn6 button applies it
 * to the marked notes, shows a message, clears every mark and reads the list again. The tests
 * cover a paid run, a delete that spares printed notes, a refused change and an empty choice that
 * still clear the marks, and the xzjl button marking only the rows the search, date range and
 * status filter leave shown.
 */
#include "platform/grid/datagrid.h"
#include "records/batchstatusdialog.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace
{

// The rows of `sql`, in its order, each row's values joined by '/', rows by ','; numbers are shown
// with one decimal so both databases read alike.
QString rowsOf(const QSqlDatabase &db, const QString &sql)
{
    // On a failed query the text names the statement, so a failing compare shows which query went
    // wrong.
    QSqlQuery q(db);
    if (!q.exec(sql))
        return QStringLiteral("failed: ") + sql;
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Text is kept as it is and anything else is shown as a number with one decimal, e.g.
            // 100 becomes "100.0".
            row << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble(), 'f', 1));
        }
        rows << row.join(QLatin1Char('/'));
    }
    return rows.join(QLatin1Char(','));
}

struct Fixture {
    TestDb t;
    // Declared after t, so the database and context exist before the dialog is built from them.
    BatchStatusDialog form{t.ctx()};

    Fixture()
    {
        // N1 alone has 开票方式 增值税票, the only note the search "增值税" finds; its date falls outside the
        // range 03-06 to 03-07 tried later.
        build::note(t.db(), "N1", {{"总金额", 100.0}, {"开票方式", "增值税票"}});
        build::note(t.db(), "N2", {{"总金额", 250.0}, {"日期2", "2024-03-06"}});
        build::note(t.db(), "N3", {{"总金额", 70.0}, {"状态", "已打印"}, {"日期2", "2024-03-07"}});
        build::noteLine(t.db(), "N1", 1);
        build::noteLine(t.db(), "N3", 1);
        // The dialog is shown and exposed before any click, so clicks at cell positions reach the
        // grid.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    template <typename T> T *child(const char *name) { return form.findChild<T *>(QLatin1String(name)); }
    DataGrid *grid() { return form.grid(); }
    // Looks a note up by its shown number; -1 if it is not among the rows shown.
    int row(const QString &no)
    {
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->displayText(r, "送货单号") == no)
                return r;
        return -1;
    }
    void tick(const QString &no)
    {
        // Clicks the centre of the note's 选择 cell, the same way a user ticks a row.
        const QRect cell = grid()->visualRect(grid()->model()->index(row(no), grid()->modelColumn("选择")));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void choose(int item)
    {
        // The radio buttons are named zt plus the item number, e.g. 3 gives zt3.
        QTest::mouseClick(child<QRadioButton>(QString("zt%1").arg(item).toLatin1()), Qt::LeftButton);
    }
    void ok() { QTest::mouseClick(child<QPushButton>("BitBtn6"), Qt::LeftButton); }
    int marked() { return clerkmarks::count(t, "shd"); }
};

} // namespace

class TestBatchForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tickedNotesGetTheChosenStatus();
    void deleteTakesOnlyUnprintedNotes();
    void refusalStillClearsMarks();
    void markAllSearchesFifteenColumns();
};

void TestBatchForm::tickedNotesGetTheChosenStatus()
{
    Fixture f;
    QCOMPARE(f.form.windowTitle(), QString("送货单记录批量处理"));
    // All notes, newest date first.
    QCOMPARE(f.grid()->displayText(0, "送货单号"), QString("N3"));
    QCOMPARE(f.grid()->model()->rowCount(), 3);

    f.tick("N1");
    f.tick("N2");
    QCOMPARE(f.marked(), 2);
    f.choose(3); // 已收款
    f.ok();
    QCOMPARE(f.t.messages().lastText(), QString("所选送货单已设置为已收款！"));
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Information);
    QCOMPARE(
        rowsOf(f.t.db(), "SELECT 送货单号, 状态, 已收金额 FROM shd WHERE 状态 = '已收款' ORDER BY 送货单号"),
        QString("N1/已收款/100.0,N2/已收款/250.0"));
    QCOMPARE(f.marked(), 0);
    // The list was read again: new states, no ticks.
    QCOMPARE(f.grid()->displayText(f.row("N2"), "状态"), QString("已收款"));
    QCOMPARE(
        f.grid()->model()->data(f.grid()->model()->index(f.row("N2"), f.grid()->modelColumn("选择"))).toInt(),
        0);
}

void TestBatchForm::deleteTakesOnlyUnprintedNotes()
{
    Fixture f;
    f.tick("N1");
    f.tick("N2");
    f.tick("N3");
    // Item 7 deletes; N3 is 已打印 and stays together with its line, while N1 and N2 go.
    f.choose(7);
    f.ok();
    QCOMPARE(f.t.messages().lastText(), QString("所选未打印送货单已删除！"));
    QCOMPARE(rowText(f.t.db(), "SELECT 送货单号 FROM shd ORDER BY 送货单号"), QString("N3"));
    QCOMPARE(rowText(f.t.db(), "SELECT 送货单号 FROM shdsp ORDER BY 送货单号"), QString("N3"));
    QCOMPARE(f.grid()->model()->rowCount(), 1);
    QCOMPARE(f.marked(), 0);
}

void TestBatchForm::refusalStillClearsMarks()
{
    Fixture f;
    // A 财务 clerk, who may not void notes.
    f.t.loginAs("小李", "财务");
    f.tick("N1");
    f.choose(4); // 已作废: managers only
    f.ok();
    QCOMPARE(f.t.messages().lastText(), QString("管理权限用户才能将送货单改为已作废状态,!"));
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Warning);
    QCOMPARE(f.t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N1'").toString(), QString("未打印"));
    QCOMPARE(f.marked(), 0);

    // Nothing chosen: no message, marks cleared all the same.
    Fixture g;
    g.tick("N2");
    // OK with no status chosen.
    g.ok();
    QVERIFY(g.t.messages().shown().isEmpty());
    QCOMPARE(g.marked(), 0);
}

void TestBatchForm::markAllSearchesFifteenColumns()
{
    Fixture f;
    auto *smart = f.child<QLineEdit>("locedit");
    // The search narrows the grid to N1 through its 开票方式.
    smart->setText("增值税");
    QCOMPARE(f.grid()->model()->rowCount(), 1);
    auto *xzjl = f.child<QPushButton>("xzjl");
    QTest::mouseClick(xzjl, Qt::LeftButton);
    QCOMPARE(xzjl->text(), QString("反选"));
    QCOMPARE(rowText(f.t.db(), "SELECT 键 FROM xzbj WHERE 表名 = 'shd' ORDER BY 键"), QString("N1"));

    // The date range and filters count for the marks too.
    smart->clear();
    f.child<QLineEdit>("rqedit")->setText("2024-03-06");
    f.child<QLineEdit>("TqEdit")->setText("2024-03-07");
    QCOMPARE(f.grid()->model()->rowCount(), 2);
    QTest::mouseClick(xzjl, Qt::LeftButton); // 反选: N1 is outside the range and keeps its mark
    // The second click, now labelled 反选, leaves N2 and N3 unmarked, and N1, outside the range,
    // keeps its mark: one mark in all.
    QCOMPARE(f.marked(), 1);
    f.child<QLineEdit>("ztedit")->setText("已打印");
    // With the status filter only N3 is shown, and the click marks it beside N1.
    QTest::mouseClick(xzjl, Qt::LeftButton);
    QCOMPARE(rowsOf(f.t.db(), "SELECT 键 FROM xzbj WHERE 表名 = 'shd' ORDER BY 键"), QString("N1,N3"));
}

QTEST_MAIN(TestBatchForm)
#include "tst_batchstatusdialog.moc"
