/*
 * Checks that the records tab picks up writes made through a second database connection without
 * losing the clerk's place or typing. The fixture seeds three printed notes and opens a second
 * connection named by Other. It starts a ChangeWatch on the first connection and hands it to the
 * page's context before the page is built. One test moves a note's status through the second
 * connection and waits for the list to show it. The other test checks that typing in the scan box
 * holds that refresh back until later.
 */
#include "platform/grid/datagrid.h"
#include "records/recordspage.h"
#include "store/changewatch.h"
#include "store/database.h"
#include "store/sqlutil.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QtTest>

namespace
{

const QString Other = QStringLiteral("other-clerk");

// The records tab of one clerk, watching for the writes of a second clerk on the same database.
struct Fixture {
    TestDb t;
    // The context gets a raw pointer to this watch, so the page must be destroyed before the watch
    // is.
    std::unique_ptr<ChangeWatch> watch;
    std::unique_ptr<RecordsPage> page;

    Fixture()
    {
        for (const char *no : {"2024030001", "2024030002", "2024030003"})
            build::note(t.db(), no, {{"客户名称", "华南纸品"}, {"状态", "已打印"}});
        QVERIFY(t.openAnother(Other));
        watch = std::make_unique<ChangeWatch>(t.db());
        watch->start(100);
        t.ctx().changes = watch.get();
        page = std::make_unique<RecordsPage>(t.ctx());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->showStartup();
        QTRY_VERIFY(!page->isBusy());
    }
    // The order matters: the page goes first because it was built with a context that points at
    // the watch, then the watch, then the second connection is closed.
    ~Fixture()
    {
        page.reset();
        watch.reset();
        Database::close(Other);
    }

    DataGrid *notes() { return page->notesGrid(); }
    // Scans the rows loaded in the grid and returns -1 when no row shows that number.
    int rowOf(const QString &no)
    {
        for (int r = 0; r < notes()->model()->rowCount(); ++r)
            if (notes()->displayText(r, "送货单号") == no)
                return r;
        return -1;
    }
    QString status(const QString &no) { return notes()->displayText(rowOf(no), "状态"); }
    // Writes through the second connection, so the first connection only learns of the change
    // through the watch. Passing false to QSqlDatabase::database means the connection is not
    // reopened if it is closed.
    void signBackByTheOtherClerk(const QString &no)
    {
        QVERIFY(sql::run(QSqlDatabase::database(Other, false),
                         "UPDATE shd SET 状态 = '已签回' WHERE 送货单号 = :no", {{":no", no}}));
    }
};

} // namespace

class TestOtherClerks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedBackElsewhereShowsOnItsOwnOnTheSameNote();
    void typingPutsTheRefreshOff();
};

void TestOtherClerks::signedBackElsewhereShowsOnItsOwnOnTheSameNote()
{
    Fixture f;
    f.notes()->setCurrentCell(f.rowOf("2024030002"), "客户名称");
    f.signBackByTheOtherClerk("2024030002");
    // Up to five seconds for the watch to notice the write and the list to reread it. The checks
    // after it require that the reread keeps the same note and column current.
    QTRY_COMPARE_WITH_TIMEOUT(f.status("2024030002"), QString("已签回"), 5000);
    QCOMPARE(f.page->currentNoteNo(), QString("2024030002"));
    QCOMPARE(f.notes()->currentField(), QString("客户名称"));

    // A new note of the other clerk joins the list; the cursor stays where the clerk left it.
    build::note(QSqlDatabase::database(Other, false), "2024030004", {{"客户名称", "华南纸品"}});
    QTRY_VERIFY_WITH_TIMEOUT(f.rowOf("2024030004") >= 0, 5000);
    QCOMPARE(f.page->currentNoteNo(), QString("2024030002"));
}

void TestOtherClerks::typingPutsTheRefreshOff()
{
    Fixture f;
    auto *scan = f.page->findChild<QLineEdit *>("smqh");
    QVERIFY(scan);
    scan->setFocus();
    QTest::keyClicks(scan, "20240");
    f.signBackByTheOtherClerk("2024030001");
    // Long enough for the watch to see it, too soon after the last key.
    QTest::qWait(800);
    // The sign-back is already stored, yet the row still shows the old status and the typed text
    // is untouched.
    QCOMPARE(f.status("2024030001"), QString("已打印"));
    QCOMPARE(scan->text(), QString("20240"));
    // Once the keys stop, the held-back refresh runs, and it must not clear the half-typed number.
    QTRY_COMPARE_WITH_TIMEOUT(f.status("2024030001"), QString("已签回"), 5000);
    QCOMPARE(scan->text(), QString("20240"));
}

QTEST_MAIN(TestOtherClerks)
#include "tst_otherclerks.moc"
