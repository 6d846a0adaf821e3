/*
 * Exercises the services behind editing a stored note: NoteEditService refuses changes to anything
 * not 未打印, recomputes totals and the amount in words when saving, writes header fields and lines
 * (carton lines through a formula hook that can be replaced), and copies notes under the next
 * counter number. ReprintService moves stock and the source order line only on a note's first
 * print. Each write also checks the version stamp the caller read with storedVersion, so a form
 * holding an old stamp is refused after another clerk's write.
 */
#include "entry/orderpicker.h"
#include "issue/issueservice.h"
#include "records/noteeditservice.h"
#include "records/notestatusservice.h"
#include "records/reprintservice.h"
#include "support/builders.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QtTest>

class TestNoteEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modifyOnlyUnprinted_data();
    void modifyOnlyUnprinted();
    void saveTotals_data();
    void saveTotals();
    void saveRefusesBadReceived();
    void saveWritesHeaderAndDate();
    void lineWrites();
    void copyCarriesAmountsAndAdvances();
    void reprintMovesStockOnce();
    void noteForLaterMovesItsOrderAtFirstPrint();
    void anotherClerksWriteRefusesMine_data();
    void anotherClerksWriteRefusesMine();
    void ownWritesFollowEachOther();
};

void TestNoteEdit::modifyOnlyUnprinted_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("未打印") << "未打印" << true;
    QTest::newRow("已打印") << "已打印" << false;
    QTest::newRow("已收款") << "已收款" << false;
}

void TestNoteEdit::modifyOnlyUnprinted()
{
    QFETCH(QString, status);
    QFETCH(bool, allowed);
    TestDb t;
    build::note(t.db(), "N1", {{"状态", status}});
    build::noteLine(t.db(), "N1", 1);
    // Every check is read-only except deleteLine, so the same note serves all of them.
    NoteEditService service(t.ctx());

    const Status modify = service.beginModify("N1");
    QCOMPARE(modify.ok(), allowed);
    QCOMPARE(service.canAddLine("N1").ok(), allowed);
    QCOMPARE(service.canEditLine("N1").ok(), allowed);
    const Result<Question> question = service.confirmationForDeleteLine("N1");
    QCOMPARE(question.ok(), allowed);
    // Asking for the delete confirmation removes nothing.
    QCOMPARE(t.count("shdsp"), 1);
    const Status del = service.deleteLine("N1", 1);
    QCOMPARE(del.ok(), allowed);
    QCOMPARE(t.count("shdsp"), allowed ? 0 : 1);
    // Refusals come back as errors, and nothing is shown as a message.
    QVERIFY(t.messages().shown().isEmpty());
    if (allowed) {
        QCOMPARE(question.value().caption, QString("信息"));
        QCOMPARE(question.value().text, QString("您真的要删除这个记录吗?"));
    } else {
        QCOMPARE(question.error(), QString("送货单记录不是未打印状态，不能删除资料!"));
        QCOMPARE(modify.error(), QString("送货单记录不是未打印状态，不能修改资料!"));
        QCOMPARE(service.canAddLine("N1").error(), QString("送货单记录不是未打印状态，不能增加资料!"));
        QCOMPARE(service.canEditLine("N1").error(), QString("送货单不是未打印状态，不能再修改!"));
        QCOMPARE(del.error(), QString("送货单记录不是未打印状态，不能删除资料!"));
    }
}

void TestNoteEdit::saveTotals_data()
{
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QString>("received");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("owed");
    // Halfway amounts go to the even cent: 10.125 to 10.12 and 10.135 to 10.14.
    QTest::newRow("10.125 to even cent") << QList<double>{10.125} << "" << 10.12 << 10.12;
    QTest::newRow("10.135 to even cent") << QList<double>{10.135} << "" << 10.14 << 10.14;
    // 0.1 + 0.2 + 100 is stored as exactly 100.3, and the received " 50 " is read with its spaces,
    // so 50.3 is owed.
    QTest::newRow("lines summed, received taken off")
        << QList<double>{0.1, 0.2, 100.0} << " 50 " << 100.3 << 50.3;
    // With no lines the total is 0, so receiving 30 leaves -30 owed.
    QTest::newRow("no lines left") << QList<double>{} << "30" << 0.0 << -30.0;
}

void TestNoteEdit::saveTotals()
{
    QFETCH(QList<double>, amounts);
    QFETCH(QString, received);
    QFETCH(double, total);
    QFETCH(double, owed);
    TestDb t;
    // The stored 999 is replaced by the sum of the lines.
    build::note(t.db(), "N1", {{"总金额", 999.0}});
    for (int i = 0; i < amounts.size(); ++i)
        build::noteLine(t.db(), "N1", i + 1, {{"金额", amounts[i]}});
    // A line of another note, which must not count toward N1.
    build::noteLine(t.db(), "N2", 1, {{"金额", 1000.0}});

    auto r = NoteEditService(t.ctx()).save("N1", {{}, std::nullopt, received});
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(t.value("SELECT 总金额 FROM shd").toDouble(), total);
    QCOMPARE(t.value("SELECT 欠款金额 FROM shd").toDouble(), owed);
    QVERIFY(t.value("SELECT 大写金额 FROM shd").toString().startsWith("人民币"));
    if (amounts.isEmpty())
        QCOMPARE(t.value("SELECT 大写金额 FROM shd").toString(), QString("人民币零圆整"));
    if (received.trimmed().isEmpty())
        QVERIFY(t.value("SELECT 已收金额 FROM shd").isNull());
    else
        QCOMPARE(t.value("SELECT 已收金额 FROM shd").toDouble(), received.toDouble());
}

void TestNoteEdit::saveRefusesBadReceived()
{
    TestDb t;
    build::note(t.db(), "N1", {{"总金额", 5.0}, {"备注", "旧"}});
    build::noteLine(t.db(), "N1", 1, {{"金额", 12.0}});
    NoteEditService service(t.ctx());

    // Text that is not a number is refused; an empty amount leaves the whole total owed.
    QVERIFY(!NoteEditService::owed(12, "十元").ok());
    QCOMPARE(NoteEditService::owed(12, "").value(), 12.0);

    // The valid 备注 and date are refused together with the bad amount, so the note keeps 5.0, 旧 and
    // its old date.
    auto r = service.save("N1", {{{"备注", "新"}}, QDate(2024, 4, 1), "12元"});
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains("12元"), qPrintable(r.error()));
    QCOMPARE(rowText(t.db(), "SELECT 总金额, 备注, 日期2 FROM shd"), QString("5.0|旧|2024-03-05"));
}

void TestNoteEdit::saveWritesHeaderAndDate()
{
    TestDb t;
    build::note(t.db(), "N1");
    NoteEditService service(t.ctx());
    auto r = service.save("N1", {{{"备注", "改过"}, {"送货车牌", "粤B9"}}, QDate(2024, 4, 1), ""});
    QVERIFY2(r.ok(), qPrintable(r.error()));
    // The date is written twice: in words to 日期 and as ISO text to 日期2.
    QCOMPARE(rowText(t.db(), "SELECT 日期, 日期2, 备注, 送货车牌 FROM shd"),
             QString("2024年04月01日|2024-04-01|改过|粤B9"));
    // The number is not an editable field: the lines stay with it.
    QVERIFY(!service.save("N1", {{{"送货单号", "N9"}}, std::nullopt, ""}).ok());
    QCOMPARE(t.value("SELECT 送货单号 FROM shd").toString(), QString("N1"));
}

void TestNoteEdit::lineWrites()
{
    TestDb t;
    build::note(t.db(), "N1");
    build::noteLine(t.db(), "N1", 7, {{"金额", 3.0}});
    NoteEditService service(t.ctx());

    // A line without an id is added and gets the next id after the note's highest, 7 + 1 = 8.
    auto added = service.saveLine("N1", {{"商品编号", "P2"}, {"数量", 2.0}, {"金额", 4.0}});
    QVERIFY2(added.ok(), qPrintable(added.error()));
    QCOMPARE(added.value().value("id").toInt(), 8);
    QVERIFY(service.saveLine("N1", {{"id", 7}, {"金额", 5.5}}).ok());
    QCOMPARE(service.linesSum("N1").value(), 9.5);
    // A key that is not a plain column name is refused.
    QVERIFY(!service.saveLine("N1", {{"id", 7}, {"金额 = 0; --", 1}}).ok());
    // A line without 类别 follows the amount rule once it has a price and a quantity.
    QVERIFY(service.saveLine("N1", {{"id", 7}, {"平方价", 1.25}, {"数量", 3.0}}).ok());
    QCOMPARE(service.linesSum("N1").value(), 7.75);
    QVERIFY(service.saveLine("N1", {{"id", 7}, {"金额", 5.5}, {"数量", 0.0}}).ok());

    // A carton line goes through the entry screen's formula before it is stored: the seeded
    // 普通纸箱 with the worked example of the formula window, 参数1 4 and 参数2 2 of the line.
    QVERIFY(service
                .saveLine("N1", {{"id", 8},
                                 {"类别", "普通纸箱"},
                                 {"长", 40.0},
                                 {"宽", 30.0},
                                 {"高", 25.0},
                                 {"参数1", 4.0},
                                 {"参数2", 2.0},
                                 {"售价", 3.5},
                                 {"数量", 100.0},
                                 {"单位数量", 50.0},
                                 {"客户名称", "老客户"}})
                .ok());
    // The formula's area and amount are stored along with the 客户名称 that was passed in.
    QCOMPARE(rowText(t.db(), "SELECT 面积, 金额, 客户名称 FROM shdsp WHERE id = 8"),
             QString("0.8436|345.0|老客户"));

    // The recompute hook is replaced: whatever 金额 it sets is the one stored.
    service.setCartonRecompute([](QVariantMap &line) {
        line["金额"] = 42.0;
        return Status::success();
    });
    QVERIFY(service.saveLine("N1", {{"id", 8}, {"类别", "普通纸箱"}}).ok());
    QCOMPARE(t.value("SELECT 金额 FROM shdsp WHERE id = 8").toDouble(), 42.0);
    service.setCartonRecompute([](QVariantMap &) { return Status::failure("公式有误"); });
    // A failing hook's error is returned as it is and the line is not written, so 数量 stays 100.
    QCOMPARE(service.saveLine("N1", {{"id", 8}, {"类别", "普通纸箱"}, {"数量", 9.0}}).error(),
             QString("公式有误"));
    QCOMPARE(t.value("SELECT 数量 FROM shdsp WHERE id = 8").toDouble(), 100.0);
}

void TestNoteEdit::copyCarriesAmountsAndAdvances()
{
    TestDb t;
    // The source is paid and signed back, with 选择 set, to show which fields a copy resets.
    build::note(t.db(), "2024030001",
                {{"状态", "已收款"},
                 {"总金额", 300.0},
                 {"已收金额", 300.0},
                 {"签回人员", "王五"},
                 {"签回时间", "2024-03-04 16:00:00"},
                 {"选择", 1}});
    build::noteLine(t.db(), "2024030001", 11, {{"数量", 5.0}, {"金额", 100.0}});
    build::noteLine(t.db(), "2024030001", 12, {{"数量", 8.0}, {"金额", 200.0}});
    t.exec("UPDATE djno SET 送货单号 = 2");
    // What the entry tab's number box shows: prefix plus the counter.
    auto next = [&] {
        // The counter padded to two digits: 2 gives 2024030002.
        return QString("20240300%1").arg(t.value("SELECT 送货单号 FROM djno").toInt(), 2, 10, QChar('0'));
    };
    NoteEditService service(t.ctx());

    auto first = service.copy("2024030001", next());
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QCOMPARE(first.value(), QString("送货单记录已复制"));
    // The first copy moved the counter to 3, so the second copy gets 2024030003 and the counter
    // ends at 4.
    auto second = service.copy("2024030001", next());
    QVERIFY2(second.ok(), qPrintable(second.error()));
    QCOMPARE(rowText(t.db(), "SELECT 送货单号 FROM shd ORDER BY 1"),
             QString("2024030001,2024030002,2024030003"));
    QCOMPARE(t.value("SELECT 送货单号 FROM djno").toInt(), 4);
    // A copy starts as 未打印 and unticked but keeps the received amount and the sign-back fields.
    QCOMPARE(
        rowText(t.db(),
                "SELECT 状态, 已收金额, 签回人员, 签回时间, 选择 FROM shd WHERE 送货单号 = '2024030003'"),
        QString("未打印|300.0|王五|2024-03-04 16:00:00|0"));
    // The copied lines keep their ids, 11 and 12, under the new number.
    QCOMPARE(rowText(t.db(), "SELECT id, 金额 FROM shdsp WHERE 送货单号 = '2024030002' ORDER BY id", ":"),
             QString("11:100.0,12:200.0"));

    // A number already in use, or none at all, is refused whole.
    QCOMPARE(service.copy("2024030001", "2024030002").error(),
             QString("送货单号“2024030002”已经被使用，不能复制。请检查送货单号设置。"));
    QCOMPARE(service.copy("2024030001", " ").error(), QString("没有新的送货单号，不能复制送货单。"));
    QVERIFY(t.messages().shown().isEmpty());
    QCOMPARE(t.count("shd"), 3);
    QCOMPARE(t.count("shdsp"), 6);
    QCOMPARE(t.value("SELECT 送货单号 FROM djno").toInt(), 4);
}

void TestNoteEdit::reprintMovesStockOnce()
{
    TestDb t;
    build::product(t.db(), "P1", {{"库存", 100.0}});
    // No stock given; the test shows it counts as 0.
    build::product(t.db(), "P2"); // empty stock counts as 0
    build::row(t.db(), "ddM", {{"单据编号", "D1"}});
    const int ordered = build::row(t.db(), "ddd", {{"单据编号", "D1"}, {"商品编号", "P1"}, {"数量", 30.0}});
    const int other = build::row(t.db(), "ddd", {{"单据编号", "D1"}, {"商品编号", "P1"}, {"数量", 8.0}});
    build::note(t.db(), "N1");
    build::noteLine(t.db(), "N1", 1,
                    {{"商品编号", "P1"}, {"数量", 10.0}, {"单据编号", "D1"}, {"订单行号", ordered}});
    build::noteLine(t.db(), "N1", 2, {{"商品编号", "P1"}, {"数量", 5.0}});
    build::noteLine(t.db(), "N1", 3, {{"商品编号", "P2"}, {"数量", 4.0}});
    build::note(t.db(), "N2", {{"状态", "已打印"}});
    build::noteLine(t.db(), "N2", 1,
                    {{"商品编号", "P1"}, {"数量", 50.0}, {"单据编号", "D1"}, {"订单行号", ordered}});
    ReprintService service(t.ctx());

    // Only the first print of an unprinted note reports true; asking again for N1, or for the
    // already printed N2, moves nothing.
    QCOMPARE(service.prepare("N1").value(), true);
    QCOMPARE(service.prepare("N1").value(), false);
    QCOMPARE(service.prepare("N2").value(), false);
    // P1 is 100 - 10 - 5 = 85, and N2's 50 is not taken; P2 is 0 - 4 = -4.
    QCOMPARE(t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'P1'").toDouble(), 85.0);
    QCOMPARE(t.value("SELECT 库存 FROM sp WHERE 商品编号 = 'P2'").toDouble(), -4.0);
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N1'").toString(), QString("已打印"));
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = 'N2'").toString(), QString("已打印"));
    // Only the order line the note line came from, and only once.
    QCOMPARE(rowText(t.db(), "SELECT ID, 送货数量, 剩余数量 FROM ddd ORDER BY ID"),
             QStringLiteral("%1|10.0|20.0,%2|NULL|NULL").arg(ordered).arg(other));
}

// The road the orders were lost on: a note stored for later moves its order when it is printed
// from the records, together with its stock; a copy of it is a delivery of its own.
void TestNoteEdit::noteForLaterMovesItsOrderAtFirstPrint()
{
    TestDb t;
    const int psid = build::customer(t.db(), "甲");
    build::product(t.db(), "P1", {{"库存", 100.0}});
    build::row(t.db(), "ddM", {{"单据编号", "D1"}, {"客户名称", "甲"}});
    const int line = build::row(t.db(), "ddd", {{"单据编号", "D1"}, {"商品编号", "P1"}, {"数量", 30.0}});
    // Ticks the order line and confirms it into 甲's working list, one line.
    OrderPicker picker(t.db(), t.ctx().session);
    QVERIFY(picker.setTicked(line, true).ok());
    QCOMPARE(picker.confirm(psid, "D1").value(), 1);
    // The working-list quantity becomes 12, the amount the order will be delivered by.
    t.exec("UPDATE cust_sp SET 数量 = 12");
    t.exec("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'");
    IssueRequest r;
    r.customerId = psid;
    r.customerName = "甲";
    r.shownNumber = "2024030001";
    r.noteDate = QDate(2024, 3, 5);
    auto saved = IssueService(t.ctx()).printLater(r);
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    const QString order = "SELECT 送货数量, 剩余数量 FROM ddd";
    const QString stock = "SELECT 库存 FROM sp";
    // Storing for later moves nothing, but the note line keeps its order and order line.
    QCOMPARE(rowText(t.db(), order), QString("NULL|NULL"));
    QCOMPARE(rowText(t.db(), "SELECT 单据编号, 订单行号 FROM shdsp"), QStringLiteral("D1|%1").arg(line));

    ReprintService reprint(t.ctx());
    QCOMPARE(reprint.prepare("2024030001").value(), true);
    // The first print delivers 12, leaving 30 - 12 = 18, and stock drops to 100 - 12 = 88.
    QCOMPARE(rowText(t.db(), order), QString("12.0|18.0"));
    QCOMPARE(t.value(stock).toDouble(), 88.0);
    QCOMPARE(reprint.prepare("2024030001").value(), false);
    QCOMPARE(rowText(t.db(), order), QString("12.0|18.0"));
    QCOMPARE(t.value(stock).toDouble(), 88.0);

    // Copying moves nothing; printing the copy delivers another 12: 24 delivered, 6 left, stock
    // 76.
    QVERIFY(NoteEditService(t.ctx()).copy("2024030001", "2024030002").ok());
    QCOMPARE(rowText(t.db(), order), QString("12.0|18.0"));
    QCOMPARE(reprint.prepare("2024030002").value(), true);
    QCOMPARE(rowText(t.db(), order), QString("24.0|6.0"));
    QCOMPARE(t.value(stock).toDouble(), 76.0);
}

void TestNoteEdit::anotherClerksWriteRefusesMine_data()
{
    // What the other clerk does to the note after both opened it; every writer moves the stamp.
    QTest::addColumn<int>("write");
    QTest::newRow("修改保存") << 0;
    QTest::newRow("修改明细") << 1;
    QTest::newRow("删除明细") << 2;
    QTest::newRow("签回") << 3;
    QTest::newRow("批量已收款") << 4;
    QTest::newRow("打印") << 5;
}

void TestNoteEdit::anotherClerksWriteRefusesMine()
{
    QFETCH(int, write);
    TestDb t;
    build::note(t.db(), "N1", {{"备注", "原来的"}});
    build::noteLine(t.db(), "N1", 1, {{"数量", 2.0}, {"金额", 10.0}});
    build::noteLine(t.db(), "N1", 2, {{"数量", 3.0}, {"金额", 20.0}});
    // A second clerk whose clock reads 11:30; the refusal text names this name and time.
    AppContext other = t.ctx();
    other.account = {QStringLiteral("李四"), QStringLiteral("管理")};
    other.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(11, 30)); };
    NoteEditService mine(t.ctx());
    NoteEditService theirs(other);
    // Both forms start from this stamp, read before either one writes.
    const qint64 seen = mine.storedVersion("N1").value();

    Status done = Status::success();
    switch (write) {
    case 0:
        // The other clerk passes the current stamp, so their write goes through and moves it.
        done = theirs.save("N1", {{{"备注", "李四改的"}}, std::nullopt, "", seen}).status();
        break;
    case 1:
        done = theirs.saveLine("N1", {{"id", 1}, {"金额", 11.0}}, seen).status();
        break;
    case 2:
        done = theirs.deleteLine("N1", 2, seen);
        break;
    case 3:
        done = NoteStatusService(other).apply("N1", NoteStatusService::Command::SignedBack);
        break;
    case 4:
        done = NoteStatusService(other).setMark("N1", true);
        // The batch runs only if the mark was set.
        if (done)
            done = NoteStatusService(other).runBatch(NoteStatusService::BatchPaid).status();
        break;
    case 5:
        done = ReprintService(other).prepare("N1").status();
        break;
    }
    QVERIFY2(done.ok(), qPrintable(done.error()));
    const QString before = rowText(t.db(), "SELECT 备注, 总金额, 已收金额, 状态 FROM shd");
    const int lines = t.count("shdsp");
    const double sum = mine.linesSum("N1").value();

    const QString expected =
        QStringLiteral("送货单“N1”在您打开之后已被“李四”于 2024-03-05 11:30:00 修改，"
                       "您的修改没有保存。\n已重新读取这张送货单，请在最新的资料上重新修改。");
    // Each of my writes carries the stale stamp and is refused with the same text.
    auto saved = mine.save("N1", {{{"备注", "我的"}}, QDate(2024, 4, 1), "5", seen});
    QCOMPARE(saved.error(), expected);
    QCOMPARE(mine.saveLine("N1", {{"商品编号", "P9"}, {"金额", 99.0}}, seen).error(), expected);
    QCOMPARE(mine.deleteLine("N1", 1, seen).error(), expected);
    // Nothing of mine is stored.
    QCOMPARE(rowText(t.db(), "SELECT 备注, 总金额, 已收金额, 状态 FROM shd"), before);
    QCOMPARE(t.count("shdsp"), lines);
    QCOMPARE(mine.linesSum("N1").value(), sum);
    // The last editor on record is still the other clerk.
    QCOMPARE(t.value("SELECT 修改人员 FROM shd").toString(), QString("李四"));
}

void TestNoteEdit::ownWritesFollowEachOther()
{
    TestDb t;
    build::note(t.db(), "N1");
    build::noteLine(t.db(), "N1", 1, {{"金额", 10.0}});
    NoteEditService mine(t.ctx());
    qint64 seen = mine.storedVersion("N1").value();
    // Each write of the form moves the stamp by one, so the form's next write passes.
    QVERIFY(mine.saveLine("N1", {{"商品编号", "P1"}, {"金额", 5.0}}, seen++).ok());
    QVERIFY(mine.deleteLine("N1", 1, seen++).ok());
    auto saved = mine.save("N1", {{{"备注", "改过"}}, std::nullopt, "", seen++});
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QCOMPARE(mine.storedVersion("N1").value(), seen);
    QCOMPARE(t.value("SELECT 总金额 FROM shd").toDouble(), 5.0);
    QCOMPARE(rowText(t.db(), "SELECT 备注, 修改人员, 修改时间 FROM shd"),
             QString("改过|%1|2024-03-05 10:00:00").arg(t.ctx().account.name));
    // A note that does not exist reads as stamp -1.
    QCOMPARE(mine.storedVersion("N9").value(), qint64(-1));
}

// Only services are used here, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestNoteEdit)
#include "tst_noteedit.moc"
