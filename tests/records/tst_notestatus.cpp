/*
 * Tests NoteStatusService, and the marking it shares with BatchPrintService, against a test
 * database. It covers status commands per access right, scanned sign-backs, deletes with and
 * without a question, batch commands over marked notes and the scopes of marking. Most tests log
 * in with loginAs, build notes in shd and lines in shdsp, call the service and read the rows back.
 * A single-note command goes in two steps, confirmationFor then apply, and apply checks the status
 * again on its own. The batch cases shown act only on the notes the current clerk has marked and
 * clear those marks afterwards, whether refused or not.
 */
#include "records/batchprintservice.h"
#include "records/notestatusservice.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/rowtext.h"
#include "support/secondclerk.h"
#include "support/testdb.h"

#include <QtTest>

using Command = NoteStatusService::Command;
// Lets Command travel as a QTest data column.
Q_DECLARE_METATYPE(NoteStatusService::Command)

class TestNoteStatus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuRights_data();
    void menuRights();
    void signedBackTwiceKeepsSecond();
    void signBackScanned_data();
    void signBackScanned();
    void deleteTakesTheLinesWithoutAsking();
    void batchDeleteSkipsPrinted();
    void batchPaidTakesOwnTotals();
    void batchRights_data();
    void batchRights();
    void markAllScopes();
    void marksOfTwoClerksStayApart();
};

void TestNoteStatus::menuRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("status");  // after the command
    QTest::addColumn<QString>("refusal"); // empty: allowed

    // One status command as the menu offers it: the status it sets, the refusal when the right
    // lacks it, and whether 财务 and 操作 may use it; 管理 may use every one.
    struct Item {
        const char *label;
        Command command;
        QString status;
        QString refusal;
        bool finance; // 财务 may
        bool anyone;
    };
    const QList<Item> items{
        {"未打印", Command::Unprinted, "未打印", "管理权限才能将送货单改为未打印状态,!", false, false},
        {"已打印", Command::Printed, "已打印", "管理权限才能将送货单改为已打印状态,!", false, false},
        {"已签回", Command::SignedBack, "已签回", "", true, true},
        {"已收款", Command::Paid, "已收款", "管理或财务权限才能将送货单改为已收款状态,!", true, false},
        {"已过账", Command::Posted, "已过账", "管理或财务权限才能将送货单改为已过账状态,!", true, false},
        {"已作废", Command::Void, "已作废", "管理权限用户才能将送货单改为已作废状态,!", false, false},
        {"外发单", Command::Outsourced, "外发单", "", true, true},
    };
    // The note starts "已打印", so "已打印" itself shows no change: check the refusal text instead.
    for (const Item &i : items) {
        // Each item expands into one row per right. For example, 财务 with 已作废 (finance false)
        // expects the note to stay 已打印 with the refusal text, while 操作 with 已签回 expects 已签回 and no
        // refusal.
        QTest::addRow("管理 %s", i.label) << "管理" << i.command << i.status << QString();
        QTest::addRow("财务 %s", i.label) << "财务" << i.command << (i.finance ? i.status : QString("已打印"))
                                          << (i.finance ? QString() : i.refusal);
        QTest::addRow("操作 %s", i.label) << "操作" << i.command << (i.anyone ? i.status : QString("已打印"))
                                          << (i.anyone ? QString() : i.refusal);
    }
    // Delete depends on the note's status, not on the right.
    for (const char *right : {"管理", "财务", "操作"})
        QTest::addRow("%s 删除 已打印", right) << right << Command::Delete << "已打印"
                                               << "送货单不是未打印状态，不能删除送货单!";
}

void TestNoteStatus::menuRights()
{
    QFETCH(QString, right);
    QFETCH(Command, command);
    QFETCH(QString, status);
    QFETCH(QString, refusal);
    TestDb t;
    // Logs in before the service is created, so the context handed to the service carries this
    // right.
    t.loginAs("小王", right);
    build::note(t.db(), "N1", {{"状态", "已打印"}, {"总金额", 88.5}, {"已收金额", 10.0}, {"欠款金额", 78.5}});

    NoteStatusService service(t.ctx());
    // The window learns of a refusal before it would ask anything.
    const Result<Question> question = service.confirmationFor("N1", command);
    QCOMPARE(question.ok(), refusal.isEmpty());
    QCOMPARE(question.error(), refusal);
    if (question)
        QVERIFY(question.value().isEmpty());
    const Status s = service.apply("N1", command);
    QCOMPARE(s.ok(), refusal.isEmpty());
    QCOMPARE(s.error(), refusal);
    QCOMPARE(t.value("SELECT 状态 FROM shd").toString(), status);
    // 已收款 puts the whole 总金额 of 88.5 into 已收金额 and empties 欠款金额; every other outcome leaves 已收金额
    // at 10.
    if (s.ok() && command == Command::Paid) {
        QCOMPARE(t.value("SELECT 已收金额 FROM shd").toDouble(), 88.5);
        QVERIFY(t.value("SELECT 欠款金额 FROM shd").isNull());
    } else {
        QCOMPARE(t.value("SELECT 已收金额 FROM shd").toDouble(), 10.0);
    }
    // An empty list has no current note: nothing happens, nothing is created.
    QVERIFY(service.confirmationFor(QString(), command).value().isEmpty());
    QVERIFY(service.apply(QString(), command).ok());
    QCOMPARE(t.count("shd"), 1);
    QVERIFY(t.messages().shown().isEmpty());
}

void TestNoteStatus::signedBackTwiceKeepsSecond()
{
    TestDb t;
    build::note(t.db(), "N1");
    NoteStatusService service(t.ctx());
    // The first sign-back runs under the default login and clock; the second overwrites 签回人员 and
    // 签回时间 instead of keeping the first.
    QVERIFY(service.apply("N1", Command::SignedBack).ok());
    t.loginAs("小李", "操作");
    t.setNow(QDateTime(QDate(2024, 3, 6), QTime(8, 30, 15)));
    QVERIFY(service.apply("N1", Command::SignedBack).ok());
    QCOMPARE(t.value("SELECT 签回人员 FROM shd").toString(), QString("小李"));
    QCOMPARE(t.value("SELECT 签回时间 FROM shd").toString(), QString("2024-03-06 08:30:15"));
}

void TestNoteStatus::signBackScanned_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("reply");  // the line shown, or the refusal
    QTest::addColumn<QString>("status"); // of N1 afterwards
    QTest::addColumn<QString>("signer"); // 签回人员 of N1 afterwards
    QTest::addColumn<bool>("ok");

    // Only N1 can be signed back; each other row is refused and leaves N1 as built, 已打印 with no
    // signer.
    QTest::newRow("printed") << "N1"
                             << "送货单 N1 已签回。"
                             << "已签回"
                             << "小李" << true;
    // A scanner may send a stray blank or carriage return around the number.
    QTest::newRow("blanks") << " N1\r"
                            << "送货单 N1 已签回。"
                            << "已签回"
                            << "小李" << true;
    QTest::newRow("unknown") << "N9"
                             << "送货单 N9 不存在！"
                             << "已打印"
                             << "" << false;
    QTest::newRow("voided") << "N2"
                            << "送货单 N2 已作废，不能签回！"
                            << "已打印"
                            << "" << false;
    // A note already signed back is refused with the earlier signer and time in the text.
    QTest::newRow("signed back") << "N3"
                                 << "送货单 N3 已签回（小王 2024-03-01 09:00:00）！"
                                 << "已打印"
                                 << "" << false;
    QTest::newRow("paid") << "N4"
                          << "送货单 N4 已是已收款状态，不必签回！"
                          << "已打印"
                          << "" << false;
}

void TestNoteStatus::signBackScanned()
{
    QFETCH(QString, scanned);
    QFETCH(QString, reply);
    QFETCH(QString, status);
    QFETCH(QString, signer);
    QFETCH(bool, ok);
    TestDb t;
    t.loginAs("小李", "操作");
    t.setNow(QDateTime(QDate(2024, 3, 6), QTime(8, 30, 15)));
    // N1 is the only printed note; N2, N3 and N4 each meet one refusal case, and N9 is never
    // built.
    build::note(t.db(), "N1", {{"状态", "已打印"}});
    build::note(t.db(), "N2", {{"状态", "已作废"}});
    build::note(t.db(), "N3",
                {{"状态", "已签回"}, {"签回人员", "小王"}, {"签回时间", "2024-03-01 09:00:00"}});
    build::note(t.db(), "N4", {{"状态", "已收款"}});

    NoteStatusService service(t.ctx());
    // The scanned text goes in as read; the blanks row shows that a leading blank and a trailing
    // carriage return are trimmed before the lookup.
    const Result<QString> r = service.signBackScanned(scanned);
    QCOMPARE(r.ok(), ok);
    QCOMPARE(ok ? r.value() : r.error(), reply);
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N1'").toString(), status);
    QCOMPARE(t.value("SELECT 签回人员 FROM shd WHERE 送货单号 = 'N1'").toString(), signer);
    if (ok)
        QCOMPARE(t.value("SELECT 签回时间 FROM shd WHERE 送货单号 = 'N1'").toString(),
                 QString("2024-03-06 08:30:15"));
    // The refused notes keep what they had.
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N2'").toString(), QString("已作废"));
    QCOMPARE(t.value("SELECT 签回人员 FROM shd WHERE 送货单号 = 'N3'").toString(), QString("小王"));
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N4'").toString(), QString("已收款"));
    // Scanning the same sheet again is refused, whoever marked it.
    if (ok)
        QVERIFY(!service.signBackScanned("N1").ok());
}

void TestNoteStatus::deleteTakesTheLinesWithoutAsking()
{
    TestDb t;
    build::note(t.db(), "N1");
    build::noteLine(t.db(), "N1", 1);
    build::noteLine(t.db(), "N1", 2);
    build::noteLine(t.db(), "N2", 1);
    NoteStatusService service(t.ctx());

    // For a 未打印 note, Delete needs a question, and asking it deletes nothing.
    const Result<Question> question = service.confirmationFor("N1", Command::Delete);
    QVERIFY(question.ok());
    QCOMPARE(question.value().caption, QString("提示信息"));
    QCOMPARE(question.value().text, QString("您是否真的要删除这笔送货单记录吗?"));
    QCOMPARE(t.count("shd"), 1);

    // apply deletes the note and its shdsp lines without showing any message, and leaves N2's
    // line.
    QVERIFY(service.apply("N1", Command::Delete).ok());
    QCOMPARE(t.count("shd"), 0);
    QCOMPARE(t.count("shdsp"), 1); // the other note's line stays
    QVERIFY(t.messages().shown().isEmpty());

    // Gone already (another workstation): nothing to ask, nothing to do.
    QVERIFY(service.confirmationFor("N1", Command::Delete).value().isEmpty());
    QVERIFY(service.apply("N1", Command::Delete).ok());

    // Printed between the question and the answer: the delete is still refused.
    build::note(t.db(), "N3");
    QVERIFY(!service.confirmationFor("N3", Command::Delete).value().isEmpty());
    // The status changes behind the service between the question and apply; apply checks it again
    // and refuses, so N3 stays.
    t.exec("UPDATE shd SET 状态 = '已打印' WHERE 送货单号 = 'N3'");
    QCOMPARE(service.apply("N3", Command::Delete).error(), QString("送货单不是未打印状态，不能删除送货单!"));
    QCOMPARE(t.count("shd"), 1);
}

void TestNoteStatus::batchDeleteSkipsPrinted()
{
    TestDb t;
    build::note(t.db(), "N1");
    build::note(t.db(), "N2", {{"状态", "已打印"}});
    build::note(t.db(), "N3");
    build::note(t.db(), "N4"); // unmarked
    // Marks every note but N4 for the current clerk; the lines built afterwards carry no marks.
    QVERIFY(clerkmarks::markNotes(t, "送货单号 <> 'N4'"));
    for (const char *no : {"N1", "N2", "N3", "N4"})
        build::noteLine(t.db(), no, 1);
    t.loginAs("小李", "操作");

    // Of the marked N1, N2 and N3, only the 未打印 notes are deleted, with their lines. Printed N2
    // and unmarked N4 stay, and all marks are cleared.
    auto r = NoteStatusService(t.ctx()).runBatch(NoteStatusService::BatchDelete);
    QVERIFY(r.ok());
    QCOMPARE(r.value(), QString("所选未打印送货单已删除！"));
    QCOMPARE(rowText(t.db(), "SELECT 送货单号 FROM shd ORDER BY 1"), QString("N2,N4"));
    QCOMPARE(rowText(t.db(), "SELECT 送货单号 FROM shdsp ORDER BY 1"), QString("N2,N4"));
    QCOMPARE(clerkmarks::count(t, "shd"), 0);
}

void TestNoteStatus::batchPaidTakesOwnTotals()
{
    TestDb t;
    build::note(t.db(), "N1", {{"总金额", 100.0}, {"欠款金额", 100.0}});
    build::note(t.db(), "N2", {{"总金额", 250.0}, {"欠款金额", 50.0}, {"已收金额", 200.0}});
    build::note(t.db(), "N3", {{"总金额", 7.0}, {"欠款金额", 7.0}});
    QVERIFY(clerkmarks::markNotes(t, "送货单号 <> 'N3'"));
    t.loginAs("会计", "财务");

    // Each marked note gets its own 总金额 as 已收金额: N1 gets 100 and N2 goes from 200 to 250. Both
    // have 欠款金额 emptied and become 已收款, while unmarked N3 keeps 未打印 and its 7.00 owed.
    auto r = NoteStatusService(t.ctx()).runBatch(NoteStatusService::BatchPaid);
    QVERIFY(r.ok());
    QCOMPARE(r.value(), QString("所选送货单已设置为已收款！"));
    QCOMPARE(t.value("SELECT 已收金额 FROM shd WHERE 送货单号 = 'N1'").toDouble(), 100.0);
    QCOMPARE(t.value("SELECT 已收金额 FROM shd WHERE 送货单号 = 'N2'").toDouble(), 250.0);
    QCOMPARE(t.value("SELECT COUNT(*) FROM shd WHERE 欠款金额 IS NULL AND 状态 = '已收款'").toInt(), 2);
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N3'").toString(), QString("未打印"));
    const QVariant owed = t.value("SELECT 欠款金额 FROM shd WHERE 送货单号 = 'N3'");
    QVERIFY(!owed.isNull());
    QCOMPARE(owed.toDouble(), 7.0);
}

void TestNoteStatus::batchRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("status");  // of the marked note afterwards
    QTest::addColumn<QString>("message"); // success text, or the refusal when refused
    QTest::addColumn<bool>("refused");
    // item is the index chosen in the batch form; as these rows show, 0 is 未打印, 4 is 已作废, 5 is 已过账
    // and 6 is 外发单. The batch refusals are worded differently from the menu's, for example 管理、财务
    // for 已过账.
    QTest::newRow("操作 未打印") << "操作" << 0 << "已签回"
                                 << "管理权限用户才能将送货单改为未打印状态,!" << true;
    QTest::newRow("财务 已作废") << "财务" << 4 << "已签回"
                                 << "管理权限用户才能将送货单改为已作废状态,!" << true;
    QTest::newRow("操作 已过账") << "操作" << 5 << "已签回"
                                 << "管理、财务权限用户才能将送货单改为已过账状态,!" << true;
    QTest::newRow("管理 已作废 (index 4)") << "管理" << 4 << "已作废"
                                           << "所选送货单已设置为已作废！" << false;
    QTest::newRow("财务 已过账 (index 5)") << "财务" << 5 << "已过账"
                                           << "所选送货单已设置为已过账！" << false;
    QTest::newRow("操作 外发单") << "操作" << 6 << "外发单"
                                 << "所选送货单已设置为外发单！" << false;
    // An index of -1 succeeds with an empty message and changes nothing.
    QTest::newRow("nothing chosen") << "管理" << -1 << "已签回"
                                    << "" << false;
}

void TestNoteStatus::batchRights()
{
    QFETCH(QString, right);
    QFETCH(int, item);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(bool, refused);
    TestDb t;
    t.loginAs("某人", right);
    build::note(t.db(), "N1", {{"状态", "已签回"}});
    build::note(t.db(), "N2", {{"状态", "已签回"}});
    // Marks both notes, so a status set by the batch shows on exactly two rows, and a refusal
    // leaves both at 已签回.
    QVERIFY(clerkmarks::markNotes(t));

    auto r = NoteStatusService(t.ctx()).runBatch(item);
    QCOMPARE(r.ok(), !refused);
    QCOMPARE(refused ? r.error() : r.value(), message);
    QCOMPARE(t.value("SELECT COUNT(*) FROM shd WHERE 状态 = :s", {{":s", status}}).toInt(), 2);
    // Marks go in every case, a refusal included.
    QCOMPARE(clerkmarks::count(t, "shd"), 0);
}

void TestNoteStatus::markAllScopes()
{
    TestDb t;
    build::note(t.db(), "N1", {{"开票方式", "增值税发票"}});
    build::note(t.db(), "N2", {{"开票方式", "增值税发票"}, {"收款方式", "月结"}});
    build::note(t.db(), "N3", {{"备注", "增值税发票随货"}, {"日期2", "2024-01-10"}});
    NoteStatusService service(t.ctx());
    // Reads the keys marked for shd in xzbj, sorted and joined by rowText.
    auto marked = [&] { return rowText(t.db(), "SELECT 键 FROM xzbj WHERE 表名 = 'shd' ORDER BY 1"); };

    // The tab's 全选 does not look into 开票方式; the batch form does.
    RecordsFilter filter;
    filter.smart = "增值税";
    // markAll does not search 开票方式, so only N3 (through its 备注) is marked; batchMark with true
    // also searches 开票方式 and adds N1 and N2.
    QVERIFY(service.markAll(filter).ok());
    QCOMPARE(marked(), QString("N3"));
    QVERIFY(service.batchMark(filter, true).ok());
    QCOMPARE(marked(), QString("N1,N2,N3"));

    // The tab's 反选 ignores filters and the date range; the batch form's keeps them.
    filter.dateFrom = "2024-03-01";
    filter.dateTo = "2024-03-31";
    // Unmarking within March drops N1 and N2 but keeps N3, whose 日期2 of 2024-01-10 lies outside
    // the range. unmarkAll then clears N3 as well.
    QVERIFY(service.batchMark(filter, false).ok());
    QCOMPARE(marked(), QString("N3"));
    QVERIFY(service.unmarkAll("增值税").ok());
    QCOMPARE(marked(), QString());

    // The batch form's fifteen columns include 收款方式.
    filter = {};
    filter.smart = "月结";
    // 月结 appears only in N2's 收款方式.
    QVERIFY(service.batchMark(filter, true).ok());
    QCOMPARE(marked(), QString("N2"));

    // A range box that holds no date is refused and marks nothing.
    filter.smart.clear();
    filter.dateFrom = "2024-03-01";
    // 2024-3- holds no date, so markAll fails with an error naming the 日期到 box, and N2's mark
    // stays the only one.
    filter.dateTo = "2024-3-";
    QVERIFY(service.markAll(filter).error().contains("日期到"));
    QCOMPARE(marked(), QString("N2"));
}

// Two clerks mark notes at the same time: each batch takes the marks of its own clerk only.
void TestNoteStatus::marksOfTwoClerksStayApart()
{
    TestDb t;
    // A second clerk with its own context on the same database; opened() reports whether it came
    // up.
    SecondClerk b(t);
    QVERIFY2(b.opened().ok(), qPrintable(b.opened().error()));
    for (const char *no : {"N1", "N2", "N3"})
        build::note(t.db(), no, {{"状态", "已打印"}});
    NoteStatusService a(t.ctx());
    NoteStatusService other(b.ctx());
    QVERIFY(a.setMark("N1", true).ok());
    QVERIFY(a.setMark("N2", true).ok());
    RecordsFilter all;
    // b marks every note and then clears its own marks; a's marks on N1 and N2 survive both steps.
    QVERIFY(other.batchMark(all, true).ok());
    QVERIFY(other.clearMarks().ok());
    QVERIFY(other.setMark("N2", true).ok());
    QVERIFY(other.setMark("N3", true).ok());
    // tickedNotes lists only the calling clerk's marks, so N2, marked by both clerks, appears in
    // each list.
    QCOMPARE(BatchPrintService(t.ctx()).tickedNotes().value(), QStringList({"N1", "N2"}));
    QCOMPARE(BatchPrintService(b.ctx()).tickedNotes().value(), QStringList({"N2", "N3"}));

    // b's batch signs back only N2 and N3 and clears b's marks. N1 stays printed, and a's marks,
    // N2 included, remain even though N2 changed.
    QVERIFY(other.runBatch(NoteStatusService::BatchSignedBack).ok());
    QCOMPARE(rowText(t.db(), "SELECT 送货单号, 状态 FROM shd ORDER BY 1"),
             QString("N1|已打印,N2|已签回,N3|已签回"));
    QCOMPARE(BatchPrintService(b.ctx()).tickedNotes().value(), QStringList());
    QCOMPARE(BatchPrintService(t.ctx()).tickedNotes().value(), QStringList({"N1", "N2"}));
}

QTEST_GUILESS_MAIN(TestNoteStatus)
#include "tst_notestatus.moc"
