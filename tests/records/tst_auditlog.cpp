/*
 * Checks that each logged change through the services writes exactly one row to the 操作日志 table,
 * with its kind, document, user, details and a readable time, and is read back through
 * AuditLogService. One table of cases drives three tests: the change succeeds and logs once; a
 * refused log insert rolls the change back in every table it touches; a refused write to the
 * change's own table leaves no log row. Further tests cover how auditlog::changes describes
 * differing fields, how AuditLogFilter narrows and orders rows, and how AuditLogWindow limits a
 * clerk to one note's history.
 */
#include "issue/issueservice.h"
#include "issue/noteprintlog.h"
#include "maintenance/backupservice.h"
#include "masterdata/customerpriceservice.h"
#include "masterdata/productservice.h"
#include "orders/customerorderservice.h"
#include "orders/stockinservice.h"
#include "records/auditlogservice.h"
#include "records/auditlogwindow.h"
#include "records/noteeditservice.h"
#include "records/notestatusservice.h"
#include "records/reprintservice.h"
#include "store/auditlog.h"
#include "store/userservice.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace
{

// Every table one of the logged changes writes, besides the log.
const QStringList Changed{"shd",  "shdsp", "djno", "cust_sp", "sp",        "purM",
                          "purd", "ddM",   "khsp", "khdj",    "usertable", "bktime"};

// One of each kind of document, each in the state its logged change starts from.
struct Fixture {
    // A fresh test database for each Fixture, so every case starts with an empty log and the same
    // documents.
    TestDb t;
    int psid = 0;
    int productId = 0;
    int customerPriceId = 0;
    int clerkId = 0;

    Fixture()
    {
        const QSqlDatabase db = t.db();
        psid = build::customer(db, "甲公司");
        productId = build::product(db, "P001", {{"售价", 5.0}, {"库存", 10.0}});
        // The working line is 2 × 5 = 10, which is where the issue case's "总金额: 10" comes from.
        build::workingLine(db, psid, "甲公司",
                           {{"商品编号", "P001"}, {"数量", 2.0}, {"售价", 5.0}, {"金额", 10.0}});
        // Puts the number counter at 1 for 202403, the state the issue case's number 2024030001 is
        // checked against.
        t.exec("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'");
        // N1 is unprinted with one line of 3 × 10 = 30, which gives the "→ 30" of the paid case
        // and the "总金额: 30" of the delete cases.
        build::note(db, "N1", {{"总金额", 30.0}});
        build::noteLine(db, "N1", 1, {{"商品编号", "P001"}, {"数量", 3.0}, {"售价", 10.0}, {"金额", 30.0}});
        // N2 has already been printed once, so printing it again is logged as a reprint and
        // counted "第2次".
        build::note(db, "N2", {{"状态", "已打印"}, {"打印次数", 1}});
        build::row(db, "purM", {{"单据编号", "JH1"}});
        build::row(db, "purd", {{"单据编号", "JH1"}, {"商品编号", "P001"}, {"数量", 4.0}});
        // KH1 is not yet approved, for the approve case; KH2 is already 已审核, for the withdraw
        // case.
        build::row(db, "ddM", {{"单据编号", "KH1"}, {"客户名称", "甲公司"}});
        build::row(db, "ddM", {{"单据编号", "KH2"}, {"客户名称", "甲公司"}, {"状态", "已审核"}});
        // The id of the 6.0 price is kept so the customer-price case can change that row to 6.5.
        customerPriceId =
            build::row(db, "khsp", {{"客户名称", "甲公司"}, {"商品编号", "P001"}, {"售价", 6.0}});
        // A clerk with right 操作, changed to 财务 or removed by the account cases.
        clerkId = build::row(db, "usertable", {{"用户", "小王"}, {"密码", ""}, {"权限", "操作"}});
    }

    // The signed-in account, which every log row's 用户 must name.
    QString user() { return t.ctx().account.name; }
    int logRows() { return t.count("操作日志"); }
};

using Change = std::function<Status(Fixture &)>;

// Stores a note for later printing from the fixture's working line; it is logged under the shown
// number 2024030001.
Status issue(Fixture &f)
{
    IssueRequest r;
    r.customerId = f.psid;
    r.customerName = "甲公司";
    r.shownNumber = "2024030001";
    r.noteDate = QDate(2024, 3, 5);
    return IssueService(f.t.ctx()).printLater(r).status();
}

Status batch(Fixture &f, int item)
{
    // Only N1 is ticked, so the batch touches one note and writes one row.
    clerkmarks::markNotes(f.t, QStringLiteral("送货单号 = 'N1'"));
    return NoteStatusService(f.t.ctx()).runBatch(item).status();
}

} // namespace

// Declared as metatypes so a Change and an AuditLogFilter can be columns of QTest data.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(AuditLogFilter)

class TestAuditLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changeWritesOneRow_data();
    void changeWritesOneRow();
    void refusedLogRowKeepsTheChangeOut_data();
    void refusedLogRowKeepsTheChangeOut();
    void failedChangeLeavesNoRow_data();
    void failedChangeLeavesNoRow();
    void changesNamesEachDifferentField();
    void filtersSelectRows_data();
    void filtersSelectRows();
    void windowShowsOneNotesHistory();
};

// kind, document, a part of the details, and the write of the change (table and statement) for
// the fault test.
void TestAuditLog::changeWritesOneRow_data()
{
    // table and statement name the change's own write; only failedChangeLeavesNoRow reads them,
    // and refuses that write.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("statement");

    using K = auditlog::Kind;
    // The kind is turned into its stored text here, since 类别 is compared as text.
    const auto row = [](const char *name, Change change, K kind, const char *doc, const char *details,
                        const char *table, const char *statement) {
        QTest::newRow(name) << change << auditlog::kindText(kind) << QString(doc) << QString(details)
                            << QString(table) << QString(statement);
    };
    row("issue", issue, K::NoteIssued, "2024030001", "总金额: 10", "shd", "INSERT");
    row(
        "modify header",
        [](Fixture &f) {
            return NoteEditService(f.t.ctx()).save("N1", {{{"备注", "改过"}}, {}, "10", {}}).status();
        },
        K::NoteModified, "N1", "备注:  → 改过", "shd", "UPDATE");
    row(
        "modify line",
        [](Fixture &f) {
            return NoteEditService(f.t.ctx()).saveLine("N1", {{"id", 1}, {"数量", 4.0}}).status();
        },
        K::NoteModified, "N1", "明细第1行：", "shdsp", "UPDATE");
    row(
        "delete line", [](Fixture &f) { return NoteEditService(f.t.ctx()).deleteLine("N1", 1); },
        K::NoteModified, "N1", "删除明细第1行：", "shdsp", "DELETE");
    row(
        "copy", [](Fixture &f) { return NoteEditService(f.t.ctx()).copy("N1", "N9").status(); },
        K::NoteCopied, "N9", "复制自 N1", "shdsp", "INSERT");
    row(
        "void",
        [](Fixture &f) { return NoteStatusService(f.t.ctx()).apply("N1", NoteStatusService::Command::Void); },
        K::NoteVoided, "N1", "状态: 未打印 → 已作废", "shd", "UPDATE");
    row(
        "paid",
        [](Fixture &f) { return NoteStatusService(f.t.ctx()).apply("N1", NoteStatusService::Command::Paid); },
        K::NoteStatus, "N1", "已收金额:  → 30", "shd", "UPDATE");
    row(
        "delete",
        [](Fixture &f) {
            return NoteStatusService(f.t.ctx()).apply("N1", NoteStatusService::Command::Delete);
        },
        K::NoteDeleted, "N1", "总金额: 30", "shd", "DELETE");
    row(
        "batch status", [](Fixture &f) { return batch(f, NoteStatusService::BatchPosted); }, K::NoteStatus,
        "N1", "状态: 未打印 → 已过账", "shd", "UPDATE OF 状态");
    row(
        "batch void", [](Fixture &f) { return batch(f, NoteStatusService::BatchVoid); }, K::NoteVoided, "N1",
        "→ 已作废", "shd", "UPDATE OF 状态");
    row(
        "batch delete", [](Fixture &f) { return batch(f, NoteStatusService::BatchDelete); }, K::NoteDeleted,
        "N1", "客户: 客户甲；总金额: 30；", "shd", "DELETE");
    row(
        "scan sign-back",
        [](Fixture &f) { return NoteStatusService(f.t.ctx()).signBackScanned(" N1 ").status(); },
        K::NoteStatus, "N1", "状态: 未打印 → 已签回", "shd", "UPDATE");
    row(
        "first print", [](Fixture &f) { return noteprintlog::recordAlone(f.t.ctx(), "N1").status(); },
        K::NotePrinted, "N1", "第1次", "shd", "UPDATE");
    row(
        "first print from the records",
        [](Fixture &f) { return ReprintService(f.t.ctx()).prepare("N1").status(); }, K::NoteStatus, "N1",
        "首次打印出库", "sp", "UPDATE");
    row(
        "reprint", [](Fixture &f) { return noteprintlog::recordAlone(f.t.ctx(), "N2").status(); },
        K::NoteReprinted, "N2", "第2次", "shd", "UPDATE");
    row(
        "stock-in posted",
        [](Fixture &f) { return StockInService(f.t.ctx(), StockInBook::stockIn()).post("JH1"); },
        K::StockInPosted, "JH1", "P001 × 4", "sp", "UPDATE");
    row(
        "stock-in deleted",
        [](Fixture &f) { return StockInService(f.t.ctx(), StockInBook::stockIn()).deleteNote("JH1", false); },
        K::StockInDeleted, "JH1", "P001 × 4", "purM", "DELETE");
    row(
        "order approved", [](Fixture &f) { return CustomerOrderService(f.t.ctx()).approve("KH1"); },
        K::OrderApproved, "KH1", "→ 已审核", "ddM", "UPDATE");
    row(
        "order withdrawn", [](Fixture &f) { return CustomerOrderService(f.t.ctx()).withdrawApproval("KH2"); },
        K::OrderWithdrawn, "KH2", "已审核 → ", "ddM", "UPDATE");
    row(
        "product price",
        [](Fixture &f) {
            // The product and customer-price services take the database and a user name rather
            // than the whole context.
            return ProductService(f.t.db(), f.t.ctx().session, f.user())
                .save({{f.productId, {{"售价", 7.5}}}});
        },
        K::ProductPrice, "P001", "售价: 5 → 7.5", "sp", "UPDATE");
    row(
        "customer list price",
        [](Fixture &f) {
            return CustomerPriceService(f.t.db(), f.user())
                .write({{"id", f.customerPriceId}, {"售价", 6.5}}, false)
                .status();
        },
        K::CustomerPrice, "甲公司 / P001", "售价: 6 → 6.5", "khsp", "UPDATE");
    row(
        "product's customer price",
        [](Fixture &f) {
            return ProductService(f.t.db(), f.t.ctx().session, f.user())
                .writeCustomerPrice({{"商品编号", "P001"}, {"客户名称", "乙公司"}, {"客户价格", 4.0}}, true)
                .status();
        },
        K::CustomerPrice, "乙公司 / P001", "新增：客户价格:  → 4", "khdj", "INSERT");
    row(
        "account right",
        [](Fixture &f) {
            return UserService(f.t.db(), f.user()).save(f.clerkId, "小王", "", "财务", std::nullopt);
        },
        K::Account, "小王", "权限: 操作 → 财务", "usertable", "UPDATE");
    row(
        "account added",
        [](Fixture &f) {
            return UserService(f.t.db(), f.user()).add("小李", "", "操作", std::nullopt).status();
        },
        K::Account, "小李", "新增用户", "usertable", "INSERT");
    row(
        "account removed", [](Fixture &f) { return UserService(f.t.db(), f.user()).remove(f.clerkId); },
        K::Account, "小王", "删除用户", "usertable", "DELETE");
    row(
        "backup",
        [](Fixture &f) {
            const QString folder = f.t.dir() + "/备份";
            QDir().mkpath(folder);
            return BackupService(f.t.ctx()).backupTo(folder);
        },
        K::Backup, "*", "备份到 ", "bktime", "UPDATE");
    row(
        "takeover", [](Fixture &f) { return auditlog::recordTakeover(f.t.ctx(), "甲公司", "老李"); },
        K::WorkingListTakeover, "甲公司", "老李 → ", "", "");
}

void TestAuditLog::changeWritesOneRow()
{
    QFETCH(Change, change);
    QFETCH(QString, kind);
    QFETCH(QString, document);
    QFETCH(QString, details);
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    const Status s = change(f);
    QVERIFY2(s.ok(), qPrintable(s.error()));

    // The empty filter returns every row; the fixture writes no log rows, so the change's row must
    // be the only one.
    const auto rows = AuditLogService(f.t.ctx()).rows({});
    QVERIFY(rows.ok());
    QCOMPARE(rows.value().size(), 1);
    const QVariantMap &row = rows.value().first();
    QCOMPARE(row.value("类别").toString(), kind);
    if (document != "*")
        QCOMPARE(row.value("单据").toString(), document);
    QCOMPARE(row.value("用户").toString(), f.user());
    // Only a part of the details is compared, since the rest varies from case to case.
    QVERIFY2(row.value("内容").toString().contains(details), qPrintable(row.value("内容").toString()));
    // The services without a context stamp the program's clock; the others the context's.
    QVERIFY(QDateTime::fromString(row.value("时间").toString(), "yyyy-MM-dd HH:mm:ss").isValid());
}

// A log row that cannot be written takes its change back with it.
void TestAuditLog::refusedLogRowKeepsTheChangeOut_data()
{
    changeWritesOneRow_data();
}

void TestAuditLog::refusedLogRowKeepsTheChangeOut()
{
    QFETCH(Change, change);
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    // The twelve tables are read before the change so a rollback can be proved by comparing them
    // afterwards.
    const QString before = fault::snapshot(f.t.db(), Changed);
    // Every insert into the log fails, so the change can't complete its logging.
    fault::refuse(f.t.db(), "操作日志", "INSERT");
    const Status s = change(f);
    fault::allow(f.t.db());
    QVERIFY(!s.ok());
    // The refusal's own message reaches the caller rather than a generic failure.
    QVERIFY2(s.error().contains(fault::DiskFull), qPrintable(s.error()));
    // The tables are unchanged, so the change was taken back together with its log row.
    QCOMPARE(fault::snapshot(f.t.db(), Changed), before);
    QCOMPARE(f.logRows(), 0);
}

void TestAuditLog::failedChangeLeavesNoRow_data()
{
    changeWritesOneRow_data();
}

void TestAuditLog::failedChangeLeavesNoRow()
{
    QFETCH(Change, change);
    QFETCH(QString, table);
    QFETCH(QString, statement);
    if (table.isEmpty())
        QSKIP("a takeover is logged by its caller's change");
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    // The change's own write fails while the log is left writable.
    fault::refuse(f.t.db(), table, statement);
    const Status s = change(f);
    fault::allow(f.t.db());
    QVERIFY(!s.ok());
    // No row is logged for a change that did not happen.
    QCOMPARE(f.logRows(), 0);
}

void TestAuditLog::changesNamesEachDifferentField()
{
    // 5.0 and 5 count as equal and are left out; 备注 reads "a → b"; 金额 is only in the new map, so
    // nothing stands before its arrow; entries are joined by "；".
    QCOMPARE(auditlog::changes({{"数量", 5.0}, {"备注", "a"}}, {{"数量", 5}, {"备注", "b"}, {"金额", 2.5}}),
             QString("备注: a → b；金额:  → 2.5"));
    // A number and its text form count as equal, so there is nothing to report.
    QCOMPARE(auditlog::changes({{"数量", 5.0}}, {{"数量", QString("5")}}), QString());
}

void TestAuditLog::filtersSelectRows_data()
{
    QTest::addColumn<AuditLogFilter>("filter");
    QTest::addColumn<QStringList>("documents"); // newest first

    const auto day = [](int d) { return std::optional<QDate>(QDate(2024, 3, d)); };
    // In time order, newest first: N3 on the 3rd at 0:00, N1 on the 2nd at 23:00, N2 on the 2nd at
    // 10:00, N1 on the 1st at 9:00.
    QTest::newRow("everything") << AuditLogFilter{} << QStringList{"N3", "N1", "N2", "N1"};
    QTest::newRow("one day, both ends in")
        << AuditLogFilter{day(2), day(2), {}, {}, {}} << QStringList{"N1", "N2"};
    // With only a start, the rows from the 2nd onward are returned, N3 at midnight on the 3rd
    // among them.
    QTest::newRow("from a day on") << AuditLogFilter{day(2), {}, {}, {}, {}} << QStringList{"N3", "N1", "N2"};
    QTest::newRow("user") << AuditLogFilter{{}, {}, "小王", {}, {}} << QStringList{"N2"};
    QTest::newRow("document") << AuditLogFilter{{}, {}, {}, "N1", {}} << QStringList{"N1", "N1"};
    QTest::newRow("kind") << AuditLogFilter{{}, {}, {}, {}, auditlog::kindText(auditlog::Kind::NoteVoided)}
                          << QStringList{"N3"};
    // Days 1 to 3, 管理员, N1 and NoteStatus together leave only the status row of the 2nd at 23:00.
    QTest::newRow("all together") << AuditLogFilter{day(1), day(3), "管理员", "N1",
                                                    auditlog::kindText(auditlog::Kind::NoteStatus)}
                                  << QStringList{"N1"};
}

void TestAuditLog::filtersSelectRows()
{
    QFETCH(AuditLogFilter, filter);
    QFETCH(QStringList, documents);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const auto at = [](int d, int h) { return QDateTime(QDate(2024, 3, d), QTime(h, 0)); };
    using K = auditlog::Kind;
    // The rows are written out of time order, so the expected order can only come from sorting on
    // the stamped time.
    QVERIFY(auditlog::record(t.db(), {"管理员", at(1, 9)}, K::NoteIssued, "N1", "").ok());
    QVERIFY(auditlog::record(t.db(), {"管理员", at(2, 23)}, K::NoteStatus, "N1", "").ok());
    QVERIFY(auditlog::record(t.db(), {"小王", at(2, 10)}, K::NoteIssued, "N2", "").ok());
    QVERIFY(auditlog::record(t.db(), {"管理员", at(3, 0)}, K::NoteVoided, "N3", "").ok());

    const auto rows = AuditLogService(t.ctx()).rows(filter);
    QVERIFY2(rows.ok(), qPrintable(rows.error()));
    QStringList got;
    for (const QVariantMap &r : rows.value())
        got << r.value("单据").toString();
    QCOMPARE(got, documents);
}

// The records tab's "操作历史": the note's rows whenever they were written, and a clerk who is no
// manager cannot turn it into the whole log.
void TestAuditLog::windowShowsOneNotesHistory()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    using K = auditlog::Kind;
    // A row years older than the other, to show that the history ignores dates.
    QVERIFY(auditlog::record(t.db(), {"管理员", QDateTime(QDate(2020, 1, 1), QTime(8, 0))}, K::NoteIssued,
                             "N1", "")
                .ok());
    QVERIFY(auditlog::record(t.db(), {"管理员", QDateTime(QDate(2024, 3, 5), QTime(8, 0))}, K::NoteIssued,
                             "N2", "")
                .ok());
    // A clerk with right 操作, not a manager.
    t.loginAs("小王", "操作");
    AuditLogWindow window(t.ctx());
    // The history shows N1's one row despite its 2020 date, and the document box is disabled so
    // the clerk can't switch to another document.
    window.showHistory("N1");
    auto *grid = window.findChild<QTableView *>("logGrid");
    QVERIFY(grid);
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(!window.findChild<QLineEdit *>("documentEdit")->isEnabled());

    // The full log opens with the document box enabled and by default shows only the last month,
    // so the 2020 row is missing.
    window.showLog();
    auto *document = window.findChild<QLineEdit *>("documentEdit");
    QVERIFY(document->isEnabled());
    QCOMPARE(grid->model()->rowCount(), 1); // the last month: N2 only
    document->setText("N1");
    // The grid may refresh only after the text change returns, so the count is polled until it
    // matches.
    QTRY_COMPARE(grid->model()->rowCount(), 0);
}

// A full application main, since the window test creates widgets.
QTEST_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
