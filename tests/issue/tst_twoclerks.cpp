#include "entry/orderpicker.h"
#include "entry/productpicker.h"
#include "entry/workinglinesservice.h"
#include "issue/issueservice.h"
#include "store/database.h"
#include "store/workinglisthold.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace
{

const QString Customer = QStringLiteral("甲公司");

class QuietPrinter : public NotePrinter
{
public:
    Reply print(const NotePrintJob &, const NotePrintData &) override
    {
        return {NotePrinter::Outcome::Printed, {}};
    }
};

// Two clerks on one database: 张三 in the test's own context, 李四 in a second one on the same
// connection with a clock of his own. Customer 甲公司 has one line of P1.
struct Fixture {
    TestDb t;
    AppContext other;
    QDateTime otherNow;
    int psid = 0;
    int line = 0;
    QuietPrinter printer;

    Fixture()
    {
        t.loginAs(QStringLiteral("张三"), QStringLiteral("操作"));
        otherNow = t.ctx().now();
        other.connectionName = t.ctx().connectionName;
        other.clock = [this] { return otherNow; };
        other.account = {QStringLiteral("李四"), QStringLiteral("操作")};
        build::product(t.db(), QStringLiteral("P1"), {{QStringLiteral("库存"), 100.0}});
        psid = build::customer(t.db(), Customer);
        line = build::workingLine(
            t.db(), psid, Customer,
            {{QStringLiteral("商品编号"), QStringLiteral("P1")}, {QStringLiteral("售价"), 2.0}});
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
    }

    QVariantMap quantity(double n) const
    {
        return {{QStringLiteral("id"), line}, {QStringLiteral("数量"), n}, {QStringLiteral("金额"), 2.0 * n}};
    }
    QVariant stored(const char *column)
    {
        return t.value(
            QStringLiteral("SELECT %1 FROM cust_sp WHERE id = %2").arg(QString::fromUtf8(column)).arg(line));
    }
    IssueRequest request(const QString &number = QStringLiteral("2024030001")) const
    {
        return {psid, Customer, number, QDate(2024, 3, 5), QString()};
    }
};

} // namespace

class TestTwoClerks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondClerkOnlyLooks();
    void takeoverStopsTheFirstClerksWrites();
    void saveRefusedToTheClerkWithoutTheList_data();
    void saveRefusedToTheClerkWithoutTheList();
    void goneClerksListIsTakenWithoutAsking();
    void releasedListIsFree();
    void savedMessageNamesTheNumberUsed_data();
    void savedMessageNamesTheNumberUsed();
    void twoConnectionsTypingAtOnce();
    void pickersAddOnlyToTheClerksOwnList();
};

// The user's case: both clerks open the customer, both type a quantity. Only the first one's goes
// in; the second is told who has the list and since when.
void TestTwoClerks::secondClerkOnlyLooks()
{
    Fixture f;
    WorkingListHold mine(f.t.ctx()), his(f.other);
    const auto first = mine.take(f.psid);
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QVERIFY(first.value().mine);

    f.otherNow = f.otherNow.addSecs(60);
    const auto second = his.take(f.psid);
    QVERIFY2(second.ok(), qPrintable(second.error()));
    QVERIFY(!second.value().mine);
    QVERIFY(second.value().holder);
    QCOMPARE(WorkingListHold::holderText(*second.value().holder),
             QStringLiteral("张三 正在为该客户开单（10:00 起）"));

    QVERIFY(WorkingLinesService(f.t.ctx()).writeLine(f.quantity(3), false).ok());
    const auto refused = WorkingLinesService(f.other).writeLine(f.quantity(7), false);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().startsWith(QStringLiteral("张三 正在为该客户开单（10:00 起）")),
             qPrintable(refused.error()));
    QCOMPARE(f.stored("数量").toDouble(), 3.0);
    // His page only shows: the poll says so too, every time.
    const auto polled = his.poll(f.psid, true);
    QVERIFY(polled.ok() && !polled.value().mine && polled.value().holder);
}

void TestTwoClerks::takeoverStopsTheFirstClerksWrites()
{
    Fixture f;
    WorkingListHold mine(f.t.ctx()), his(f.other);
    QVERIFY(mine.take(f.psid).value().mine);
    const auto seen = his.take(f.psid);
    QVERIFY(seen.ok() && seen.value().holder);

    f.otherNow = f.otherNow.addSecs(20 * 60);
    const auto taken = his.takeOver(f.psid, seen.value().holder->session);
    QVERIFY2(taken.ok(), qPrintable(taken.error()));
    QVERIFY(taken.value().mine);
    QCOMPARE(f.t.value(
                 QStringLiteral("SELECT 内容 FROM 操作日志 WHERE 类别 = '接手送货清单' AND 单据 = '甲公司'")),
             QVariant(QStringLiteral("送货清单: 张三 → 李四")));

    // The first clerk's window notices at its next poll; any write before that is refused.
    const auto polled = mine.poll(f.psid, true);
    QVERIFY(polled.ok());
    QVERIFY(!polled.value().mine);
    QCOMPARE(WorkingListHold::holderText(*polled.value().holder),
             QStringLiteral("李四 正在为该客户开单（10:20 起）"));

    WorkingLinesService lines(f.t.ctx());
    const auto write = lines.writeLine(f.quantity(5), false);
    QVERIFY(!write.ok());
    QVERIFY2(write.error().contains(QStringLiteral("李四")), qPrintable(write.error()));
    QVERIFY(!lines.writeHeader(f.psid, {{QStringLiteral("备注"), QStringLiteral("急")}}).ok());
    QVERIFY(!lines.addEmptyLine(f.psid, Customer).ok());
    QVERIFY(!lines.deleteLine(f.line).ok());
    QVERIFY(!lines.deleteAll(Customer).ok());
    QVERIFY(!lines.setReceived(f.psid, QStringLiteral("9")).ok());
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 1);
    QVERIFY(f.stored("数量").isNull());
    QVERIFY(f.t.value(QStringLiteral("SELECT 备注 FROM cust WHERE psid = %1").arg(f.psid)).isNull());

    // A takeover from a clerk who no longer has the list takes nothing from the one who has.
    const auto late = mine.takeOver(f.psid, f.t.ctx().session);
    QVERIFY(late.ok() && !late.value().mine);
    QVERIFY(WorkingLinesService(f.other).writeLine(f.quantity(4), false).ok());
    QCOMPARE(f.stored("数量").toDouble(), 4.0);
}

void TestTwoClerks::saveRefusedToTheClerkWithoutTheList_data()
{
    QTest::addColumn<int>("road");
    QTest::newRow("以后打印") << 0;
    QTest::newRow("预览打印") << 1;
}

// The case the user met: the note stored with one clerk's header and the other's quantities.
void TestTwoClerks::saveRefusedToTheClerkWithoutTheList()
{
    QFETCH(int, road);
    Fixture f;
    QVERIFY(WorkingListHold(f.t.ctx()).take(f.psid).value().mine);
    QVERIFY(WorkingLinesService(f.t.ctx()).writeLine(f.quantity(3), false).ok());

    IssueService his(f.other, &f.printer);
    const auto refused = road == 0 ? his.printLater(f.request()) : his.previewPrint(f.request());
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().startsWith(QStringLiteral("张三 正在为该客户开单（10:00 起）")),
             qPrintable(refused.error()));
    QVERIFY2(refused.error().contains(QStringLiteral("送货单没有保存")), qPrintable(refused.error()));
    QCOMPARE(f.t.count(QStringLiteral("shd")), 0);
    QCOMPARE(f.stored("数量").toDouble(), 3.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = 'P1'")).toDouble(), 100.0);

    // The clerk who has the list saves his own quantity.
    IssueService mine(f.t.ctx(), &f.printer);
    const auto saved = road == 0 ? mine.printLater(f.request()) : mine.previewPrint(f.request());
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 数量 FROM shdsp")).toDouble(), 3.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 录入人员 FROM shd")).toString(), QStringLiteral("张三"));
}

void TestTwoClerks::goneClerksListIsTakenWithoutAsking()
{
    Fixture f;
    WorkingListHold mine(f.t.ctx()), his(f.other);
    QVERIFY(mine.take(f.psid).value().mine);

    // Still within the heartbeat's grace: his.
    f.otherNow = f.otherNow.addSecs(WorkingListHold::StaleSeconds - 1);
    QVERIFY(!his.take(f.psid).value().mine);
    // Not heard of for longer (the program crashed): free to take, and to save.
    f.otherNow = f.otherNow.addSecs(2);
    const auto taken = his.take(f.psid);
    QVERIFY(taken.ok() && taken.value().mine);
    QVERIFY(WorkingLinesService(f.other).writeLine(f.quantity(2), false).ok());
    // A heartbeat keeps the list: after a beat at 10:01 the list is not free at 10:02.
    const auto beat = his.poll(f.psid, true);
    QVERIFY(beat.ok() && beat.value().mine);
    f.otherNow = f.otherNow.addSecs(60);
    f.t.setNow(f.otherNow);
    QVERIFY(!mine.take(f.psid).value().mine);
    // A list nobody has is taken by the first write or save that needs it.
    f.t.exec(QStringLiteral("DELETE FROM cust_hold"));
    IssueService service(f.t.ctx(), &f.printer);
    QVERIFY(service.printLater(f.request()).ok());
}

void TestTwoClerks::releasedListIsFree()
{
    Fixture f;
    const int second = build::customer(f.t.db(), QStringLiteral("乙公司"));
    WorkingListHold mine(f.t.ctx()), his(f.other);
    QVERIFY(mine.take(f.psid).value().mine);
    // Switching customer lets go of the first one.
    QVERIFY(mine.take(second).value().mine);
    QVERIFY(his.take(f.psid).value().mine);
    QVERIFY(!his.take(second).value().mine);
    // Closing the program lets go of all.
    QVERIFY(mine.release().ok());
    QVERIFY(his.take(second).value().mine);
    QCOMPARE(f.t.count(QStringLiteral("cust_hold")), 1);
}

void TestTwoClerks::savedMessageNamesTheNumberUsed_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    const QString changed =
        QStringLiteral("送货单已经保存，单号 2024030002（原显示的 2024030001 已被另一张送货单使用）。");
    QTest::newRow("以后打印, number as shown") << 0 << "2024030002"
                                               << "送货单已经保存，单号 2024030002。";
    QTest::newRow("以后打印, number taken meanwhile") << 0 << "2024030001" << changed;
    QTest::newRow("预览打印, number as shown") << 1 << "2024030002"
                                               << "";
    QTest::newRow("预览打印, number taken meanwhile") << 1 << "2024030001" << changed;
    QTest::newRow("直接打印, number taken meanwhile") << 2 << "2024030001" << changed;
}

// The other clerk saved a note for another customer under the number both screens showed.
void TestTwoClerks::savedMessageNamesTheNumberUsed()
{
    QFETCH(int, road);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    Fixture f;
    f.t.exec(QStringLiteral("INSERT INTO bbmc (报表名称, 排序, bc) VALUES ('送货单', '01', :bc)"),
             {{QStringLiteral(":bc"), QByteArray("<r>")}});
    const int second = build::customer(f.t.db(), QStringLiteral("乙公司"));
    build::workingLine(f.t.db(), second, QStringLiteral("乙公司"),
                       {{QStringLiteral("商品编号"), QStringLiteral("P1")}, {QStringLiteral("数量"), 1.0}});
    IssueService his(f.other, &f.printer);
    const auto first = his.printLater(
        {second, QStringLiteral("乙公司"), QStringLiteral("2024030001"), QDate(2024, 3, 5), {}});
    QVERIFY2(first.ok(), qPrintable(first.error()));

    QVERIFY(f.t.exec(QStringLiteral("UPDATE cust_sp SET 数量 = 3 WHERE id = %1").arg(f.line)));
    IssueService mine(f.t.ctx(), &f.printer);
    const auto saved = road == 0   ? mine.printLater(f.request(shown))
                       : road == 1 ? mine.previewPrint(f.request(shown))
                                   : mine.directPrint(f.request(shown));
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QCOMPARE(saved.value().number, QStringLiteral("2024030002"));
    QCOMPARE(saved.value().message, message);
}

// Two programs on their own connections type into the same customer's lines at once; halfway the
// second takes the list over. No write of the first lands after the takeover, and the first is
// refused from then on.
void TestTwoClerks::twoConnectionsTypingAtOnce()
{
    Fixture f;
    const QDateTime now = f.t.ctx().now();
    std::atomic<bool> takenOver{false};
    std::atomic<bool> firstReady{false};

    struct Clerk {
        QString connection;
        QString user;
        QList<bool> accepted; // per write, in order
        QStringList errors;
    };
    Clerk a{QStringLiteral("clerk-a"), QStringLiteral("张三"), {}, {}};
    Clerk b{QStringLiteral("clerk-b"), QStringLiteral("李四"), {}, {}};
    const int writes = 60;

    auto run = [&](Clerk &c, bool taker) {
        if (Status s = f.t.openAnother(c.connection); !s) {
            c.errors << s.error();
            firstReady = true;
            return;
        }
        {
            AppContext ctx;
            ctx.connectionName = c.connection;
            ctx.clock = [now] { return now; };
            ctx.account = {c.user, QStringLiteral("操作")};
            WorkingListHold hold(ctx);
            WorkingLinesService lines(ctx);
            if (!taker) {
                const auto taken = hold.take(f.psid);
                if (!taken || !taken.value().mine)
                    c.errors << QStringLiteral("first clerk did not get the list");
                firstReady = true;
            } else {
                while (!firstReady)
                    std::this_thread::yield();
            }
            // The first clerk types on until well after he has been refused; the second types
            // `writes` times and takes the list over a third of the way.
            int refusedSince = -1;
            for (int i = 0; c.errors.isEmpty(); ++i) {
                if (taker ? i == writes : (refusedSince >= 0 && i - refusedSince > 5) || i > 100000)
                    break;
                if (taker && i == writes / 3) {
                    const auto seen = hold.poll(f.psid, false);
                    const auto taken =
                        seen && seen.value().holder
                            ? hold.takeOver(f.psid, seen.value().holder->session)
                            : Result<WorkingListHold::State>(Status::failure(QStringLiteral("no holder")));
                    if (!taken || !taken.value().mine) {
                        c.errors << QStringLiteral("takeover failed: ") + taken.error();
                        break;
                    }
                    takenOver = true;
                }
                const double value = (taker ? 1000 : 0) + i;
                const bool afterTakeover = takenOver;
                const auto w =
                    lines.writeLine({{QStringLiteral("id"), f.line}, {QStringLiteral("数量"), value}}, false);
                if (!w && !w.error().contains(QStringLiteral("正在为该客户开单")))
                    c.errors << w.error();
                if (!taker && afterTakeover && w)
                    c.errors << QStringLiteral("write %1 landed after the takeover").arg(i);
                if (!w && refusedSince < 0)
                    refusedSince = i;
                c.accepted << w.ok();
            }
        }
        Database::close(c.connection);
    };
    std::thread first([&] { run(a, false); });
    std::thread second([&] { run(b, true); });
    first.join();
    second.join();
    QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
    QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join('\n')));

    // The first clerk: accepted up to some write, refused from then on.
    const int firstRefused = a.accepted.indexOf(false);
    QVERIFY(firstRefused >= 0);
    QVERIFY(!a.accepted.mid(firstRefused).contains(true));
    // The second: refused until his takeover, accepted after it.
    QVERIFY(!b.accepted.mid(0, writes / 3).contains(true));
    QVERIFY(!b.accepted.mid(writes / 3).contains(false));
    QCOMPARE(f.stored("数量").toDouble(), 1000.0 + writes - 1);
}

// The product and order pickers stay open while their clerk works: a takeover meanwhile refuses
// their lines too.
void TestTwoClerks::pickersAddOnlyToTheClerksOwnList()
{
    Fixture f;
    QVERIFY(WorkingListHold(f.t.ctx()).take(f.psid).value().mine);
    WorkingListHold his(f.other);

    ProductPicker products(f.t.db(), f.other.session);
    products.setHold(&his);
    QVERIFY(products.refill(Customer).ok());
    QVERIFY(products.tickAll(QString(), true).ok());
    const auto picked = products.confirm(f.psid, Customer);
    QVERIFY(!picked.ok());
    QVERIFY2(picked.error().startsWith(QStringLiteral("张三 正在为该客户开单")), qPrintable(picked.error()));

    build::row(
        f.t.db(), QStringLiteral("ddM"),
        {{QStringLiteral("单据编号"), QStringLiteral("DD001")}, {QStringLiteral("客户名称"), Customer}});
    build::row(f.t.db(), QStringLiteral("ddd"),
               {{QStringLiteral("单据编号"), QStringLiteral("DD001")},
                {QStringLiteral("商品编号"), QStringLiteral("P1")},
                {QStringLiteral("数量"), 10.0}});
    OrderPicker orders(f.t.db(), f.other.session);
    orders.setHold(&his);
    QVERIFY(
        orders
            .setTicked(f.t.value(QStringLiteral("SELECT ID FROM ddd WHERE 单据编号 = 'DD001'")).toInt(), true)
            .ok());
    const auto ordered = orders.confirm(f.psid, QStringLiteral("DD001"));
    QVERIFY(!ordered.ok());
    QVERIFY2(ordered.error().startsWith(QStringLiteral("张三 正在为该客户开单")),
             qPrintable(ordered.error()));
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 1);

    // His own, once he has taken it over.
    QVERIFY(his.takeOver(f.psid, f.t.ctx().session).value().mine);
    const auto added = orders.confirm(f.psid, QStringLiteral("DD001"));
    QVERIFY2(added.ok(), qPrintable(added.error()));
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 2);
}

QTEST_GUILESS_MAIN(TestTwoClerks)
#include "tst_twoclerks.moc"
