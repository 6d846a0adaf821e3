/*
 * Checks that each write operation of the records tab fails as a whole when one of its later
 * writes is refused. Each data row pairs an operation with the table and statement kind that
 * fault::refuse blocks, and with the action name the error text must contain. The test builds
 * notes, lines, a product and an order, snapshots every table in Touched, runs the operation under
 * the fault, and expects an error and an unchanged snapshot. It then lifts the fault and runs the
 * same operation again, expecting success and a changed snapshot, which shows the failing row
 * really exercised a write the operation makes.
 */
#include "records/noteeditservice.h"
#include "records/notestatusservice.h"
#include "records/reprintservice.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QtTest>
#include <functional>

using Operation = std::function<Status(AppContext &)>;
// Lets Operation be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Operation)

namespace
{

// Every table an operation of the records tab writes.
const QStringList Touched{"shd", "shdsp", "djno", "sp", "ddd", "xzbj"};

} // namespace

class TestRecordsRollback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failureMidwayChangesNothing_data();
    void failureMidwayChangesNothing();
};

void TestRecordsRollback::failureMidwayChangesNothing_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("table");     // the write that fails
    QTest::addColumn<QString>("statement"); // "INSERT", "UPDATE" or "DELETE" as a trigger sees it
    QTest::addColumn<QString>("doing");     // what the failure text names

    // Saves N1 with a new 备注, a date and a further value, through the edit form's service.
    const Operation save = [](AppContext &ctx) {
        return NoteEditService(ctx).save("N1", {{{"备注", "改过"}}, QDate(2024, 4, 1), "10"}).status();
    };
    const Operation copy = [](AppContext &ctx) { return NoteEditService(ctx).copy("N1", "N9").status(); };
    const Operation remove = [](AppContext &ctx) {
        return NoteStatusService(ctx).apply("N1", NoteStatusService::Command::Delete);
    };
    // Makes an operation for one batch item, so each batch row can target a different command.
    const auto batch = [](int item) {
        return Operation([item](AppContext &ctx) { return NoteStatusService(ctx).runBatch(item).status(); });
    };
    const Operation reprint = [](AppContext &ctx) { return ReprintService(ctx).prepare("N1").status(); };

    QTest::newRow("modify form save") << save << "shd"
                                      << "UPDATE"
                                      << "保存送货单";
    QTest::newRow("copy: lines") << copy << "shdsp"
                                 << "INSERT"
                                 << "复制送货单";
    QTest::newRow("copy: note counter") << copy << "djno"
                                        << "UPDATE"
                                        << "复制送货单";
    // The header delete is refused after the lines are gone, so the lines must come back too.
    QTest::newRow("delete: header after lines") << remove << "shd"
                                                << "DELETE"
                                                << "删除送货单";
    QTest::newRow("batch delete: headers after lines") << batch(NoteStatusService::BatchDelete) << "shd"
                                                       << "DELETE"
                                                       << "批量处理送货单";
    // The status is written; clearing the marks after it fails.
    QTest::newRow("batch status move: marks after status")
        << batch(NoteStatusService::BatchSignedBack) << "xzbj"
        << "DELETE"
        << "批量处理送货单";
    QTest::newRow("reprint: stock after status") << reprint << "sp"
                                                 << "UPDATE"
                                                 << "打印送货单";
    QTest::newRow("reprint: order after stock") << reprint << "ddd"
                                                << "UPDATE"
                                                << "打印送货单";
}

// Runs the operation once with the fault in place and once without, comparing table snapshots each
// time.
void TestRecordsRollback::failureMidwayChangesNothing()
{
    QFETCH(Operation, operation);
    QFETCH(QString, table);
    QFETCH(QString, statement);
    QFETCH(QString, doing);
    TestDb t;
    build::product(t.db(), "P1", {{"库存", 100.0}});
    build::note(t.db(), "N1", {{"总金额", 30.0}});
    build::noteLine(t.db(), "N1", 1, {{"商品编号", "P1"}, {"数量", 2.0}, {"金额", 10.0}});
    // The order row's id is kept so that the second note line can point at it through 订单行号, giving
    // reprint an order to update.
    const int ordered = build::row(t.db(), "ddd", {{"单据编号", "D1"}, {"商品编号", "P1"}, {"数量", 9.0}});
    build::noteLine(
        t.db(), "N1", 2,
        {{"商品编号", "P1"}, {"数量", 4.0}, {"金额", 20.0}, {"单据编号", "D1"}, {"订单行号", ordered}});
    // A second, already printed note, so the batch commands have something to work on besides N1.
    build::note(t.db(), "N2", {{"状态", "已打印"}});
    build::noteLine(t.db(), "N2", 1, {{"商品编号", "P1"}, {"数量", 1.0}});
    // Sets clerk marks so the batch status move has rows in xzbj to clear.
    QVERIFY(clerkmarks::markNotes(t));
    // The snapshot is taken after all setup, so only the operation's own writes can change it.
    const QString before = fault::snapshot(t.db(), Touched);

    fault::refuse(t.db(), table, statement);
    const Status failed = operation(t.ctx());
    QVERIFY(!failed.ok());
    QVERIFY2(failed.error().contains(doing), qPrintable(failed.error()));
    // The error must carry both the action name and the fault's own text.
    QVERIFY2(failed.error().contains(fault::DiskFull), qPrintable(failed.error()));
    QCOMPARE(fault::snapshot(t.db(), Touched), before);

    // Without the fault the same operation goes through and does change the tables.
    fault::allow(t.db());
    const Status done = operation(t.ctx());
    QVERIFY2(done.ok(), qPrintable(done.error()));
    // The operation changes the tables when nothing is refused.
    QVERIFY(fault::snapshot(t.db(), Touched) != before);
}

QTEST_GUILESS_MAIN(TestRecordsRollback)
#include "tst_recordsrollback.moc"
