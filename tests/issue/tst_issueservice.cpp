/*
 * Drives IssueService through its three save paths against a fresh test database. The service
 * saves a delivery note from a customer's working lines, and FakePrinter stands in for the
 * printer. Each test builds a Fixture, may change settings or rows, and calls one path through
 * save(). It then reads back by SQL the stored note, stock, order quantities, number counter,
 * remembered prices and working set. Refused and failing saves are compared against a snapshot of
 * every table a save writes, so any partial write shows up. FakePrinter records what the database
 * held while printing ran, which shows what had been committed by then.
 */
#include "issue/issueservice.h"
#include "issue/noteprintdata.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/otherprogram.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace
{

const QString Customer = QStringLiteral("甲公司");

// Every table a save writes.
const QStringList SavedTables{QStringLiteral("sp"),    QStringLiteral("ddd"),  QStringLiteral("shd"),
                              QStringLiteral("shdsp"), QStringLiteral("djno"), QStringLiteral("cust_sp"),
                              QStringLiteral("cust"),  QStringLiteral("khdj")};

// Answers like a printer would and notes what it was handed and what the database held then.
class FakePrinter : public NotePrinter
{
public:
    // Holds a reference to the Fixture's database, which must outlive the printer; Fixture
    // declares t before printer, so t is constructed first.
    explicit FakePrinter(TestDb &t) : m_t(t) {}

    // Records the job and data, then probes the database in the middle of the print. The text
    // returned by otherprogram::write lands in blockedWith, and the count of working lines still
    // holding a nonzero quantity lands in deliveredAtPrint; savePaths expects an empty text and 0.
    Reply print(const NotePrintJob &job, const NotePrintData &data) override
    {
        jobs.append(job);
        printed.append(data);
        blockedWith = otherprogram::write(m_t.path());
        deliveredAtPrint = m_t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 数量 <> 0")).toInt();
        return reply;
    }

    // Returned unchanged from every print call; tests set its outcome, or the whole reply, before
    // the save runs.
    Reply reply;
    QList<NotePrintJob> jobs;
    QList<NotePrintData> printed;
    // Stays at this text unless print ran, so a check that it is empty also fails when no print
    // happened.
    QString blockedWith = QStringLiteral("<not printed>");
    // Likewise, -1 is left only when print never ran.
    int deliveredAtPrint = -1;

private:
    TestDb &m_t;
};

// Builds one customer with two products and an open order DD001 for 10 of P001. It adds two
// working lines: P001 with 2 full units, 5 loose pieces at 12 per unit, price 3 and amount 6, tied
// to that order line; and P002 with only a price of 4. Stock starts at 100 for P001 and 50 for
// P002.
struct Fixture {
    TestDb t;
    FakePrinter printer{t};
    int psid = 0;
    // Id of the P001 working line; savePaths reads shdsp by this id, so the stored note line keeps
    // the working line's id.
    int deliveredLine = 0;
    int orderLine = 0;

    Fixture()
    {
        const QSqlDatabase db = t.db();
        psid = build::customer(db, Customer, 0,
                               {{QStringLiteral("客户编号"), QStringLiteral("K01")},
                                {QStringLiteral("送货地址"), QStringLiteral("深圳宝安")},
                                {QStringLiteral("联系人"), QStringLiteral("王五")},
                                {QStringLiteral("业务员"), QStringLiteral("张三")},
                                {QStringLiteral("订单号码"), QStringLiteral("PO-9")},
                                {QStringLiteral("已收金额"), 5.0},
                                {QStringLiteral("欠款金额"), 1.0}});
        build::product(db, QStringLiteral("P001"), {{QStringLiteral("库存"), 100.0}});
        build::product(db, QStringLiteral("P002"), {{QStringLiteral("库存"), 50.0}});
        build::row(
            db, QStringLiteral("ddM"),
            {{QStringLiteral("单据编号"), QStringLiteral("DD001")}, {QStringLiteral("客户名称"), Customer}});
        orderLine = build::row(db, QStringLiteral("ddd"),
                               {{QStringLiteral("单据编号"), QStringLiteral("DD001")},
                                {QStringLiteral("商品编号"), QStringLiteral("P001")},
                                {QStringLiteral("数量"), 10.0}});
        deliveredLine = build::workingLine(db, psid, Customer,
                                           {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                                            {QStringLiteral("数量"), 2.0},
                                            {QStringLiteral("散数"), 5.0},
                                            {QStringLiteral("单位数量"), 12.0},
                                            {QStringLiteral("售价"), 3.0},
                                            {QStringLiteral("金额"), 6.0},
                                            {QStringLiteral("单据编号"), QStringLiteral("DD001")},
                                            {QStringLiteral("订单行号"), orderLine}});
        // In the customer's list but not delivered this time.
        build::workingLine(
            db, psid, Customer,
            {{QStringLiteral("商品编号"), QStringLiteral("P002")}, {QStringLiteral("售价"), 4.0}});
        // Counter 1 under period '202403' matches the shown number 2024030001 that request()
        // sends, and a successful save moves it to 2.
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
        // Registers a non-empty 送货单 report; a direct print's job carries this name as its format,
        // and the refusal cases blank, rename or empty it to provoke errors.
        t.exec(QStringLiteral("INSERT INTO bbmc (报表名称, 排序, bc) VALUES ('送货单', '01', :bc)"),
               {{QStringLiteral(":bc"), QByteArray("<r>")}});
    }

    // The received text defaults to '5'; against the 13.0 total, the stored note then owes 8.0.
    IssueRequest request(const QString &received = QStringLiteral("5"))
    {
        IssueRequest r;
        r.customerId = psid;
        r.customerName = Customer;
        r.shownNumber = QStringLiteral("2024030001");
        r.noteDate = QDate(2024, 3, 5);
        r.receivedText = received;
        return r;
    }

    double stock(const QString &code)
    {
        return t
            .value(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = :c"), {{QStringLiteral(":c"), code}})
            .toDouble();
    }

    QString snapshot() { return fault::snapshot(t.db(), SavedTables); }
};

// Preview, Direct and Later select previewPrint, directPrint and printLater; Later stores the note
// as unprinted and never calls the printer.
enum class Path { Preview, Direct, Later };

// Lets a data-driven test run one body over any of the three paths.
Result<IssueOutcome> save(IssueService &service, Path path, const IssueRequest &r)
{
    switch (path) {
    case Path::Preview:
        return service.previewPrint(r);
    case Path::Direct:
        return service.directPrint(r);
    case Path::Later:
        return service.printLater(r);
    }
    // Reached only for a value outside the enum, and yields a failure with empty text.
    return Status::failure(QString());
}

} // namespace

// Registers both types so QTest data columns and QFETCH can hold them.
Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(NotePrinter::Outcome)

class TestIssueService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stockQuantity_data();
    void stockQuantity();
    void savePaths_data();
    void savePaths();
    void onlyLoosePiecesIsAnEmptyNote_data();
    void onlyLoosePiecesIsAnEmptyNote();
    void orderLinesOfOneProductStayApart_data();
    void orderLinesOfOneProductStayApart();
    void negativeLineRaisesStockAndIsNotStored();
    void deleteWorkingSetAfterSave();
    void takenNumberMovesOnToTheNextFree();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void failureMidwayRollsEverythingBack_data();
    void failureMidwayRollsEverythingBack();
    void printFailsAfterTheNoteIsStored_data();
    void printFailsAfterTheNoteIsStored();
};

void TestIssueService::stockQuantity_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("loose");
    QTest::addColumn<QVariant>("perUnit");
    QTest::addColumn<double>("expected");
    const QVariant none;
    QTest::newRow("full and loose") << QVariant(2.0) << QVariant(5.0) << QVariant(12.0) << 2.42;
    QTest::newRow("loose without unit") << QVariant(2.0) << QVariant(5.0) << none << 2.0;
    QTest::newRow("full only") << QVariant(2.0) << none << QVariant(12.0) << 2.0;
    QTest::newRow("loose only") << none << QVariant(5.0) << QVariant(12.0) << 0.42;
    QTest::newRow("loose only, no unit") << none << QVariant(5.0) << none << 0.0;
    QTest::newRow("unit zero") << QVariant(2.0) << QVariant(5.0) << QVariant(0.0) << 2.0;
    QTest::newRow("half to even down") << QVariant(1.0) << QVariant(1.0) << QVariant(8.0) << 1.12;
    QTest::newRow("half to even up") << QVariant(1.0) << QVariant(3.0) << QVariant(8.0) << 1.38;
    QTest::newRow("negative") << QVariant(-3.0) << none << none << -3.0;
}

void TestIssueService::stockQuantity()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, loose);
    QFETCH(QVariant, perUnit);
    QFETCH(double, expected);
    QCOMPARE(IssueService::stockQuantity(quantity, loose, perUnit), expected);
}

// Preview takes the full stock quantity from P001, 100 − 2.42 = 97.58; direct takes whole units
// only, 100 − 2 = 98; later takes nothing. Both printing paths leave the order line at delivered 2
// and remaining 10 − 2 = 8, while later leaves both null. Only later skips adding the unknown
// product N900, and only later returns a saved-with-number message.
void TestIssueService::savePaths_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<NotePrinter::Outcome>("printerSays");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<QVariant>("deliveredAfter");
    QTest::addColumn<QVariant>("remainingAfter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("newProductAdded");
    QTest::addColumn<QString>("message");

    QTest::newRow("preview, printed") << Path::Preview << NotePrinter::Outcome::Printed << 97.58
                                      << QVariant(2.0) << QVariant(8.0) << "已打印" << true << "";
    // Stored as printed all the same, new products with it.
    QTest::newRow("preview, closed unprinted") << Path::Preview << NotePrinter::Outcome::Closed << 97.58
                                               << QVariant(2.0) << QVariant(8.0) << "已打印" << true << "";
    QTest::newRow("direct") << Path::Direct << NotePrinter::Outcome::Printed << 98.0 << QVariant(2.0)
                            << QVariant(8.0) << "已打印" << true << "";
    QTest::newRow("later") << Path::Later << NotePrinter::Outcome::Printed << 100.0 << QVariant()
                           << QVariant() << "未打印" << false << "送货单已经保存，单号 2024030001。";
}

void TestIssueService::savePaths()
{
    QFETCH(Path, path);
    QFETCH(NotePrinter::Outcome, printerSays);
    QFETCH(double, stockAfter);
    QFETCH(QVariant, deliveredAfter);
    QFETCH(QVariant, remainingAfter);
    QFETCH(QString, status);
    QFETCH(bool, newProductAdded);
    QFETCH(QString, message);

    Fixture f;
    // Turns on adding unknown products, so N900 below is inserted into sp on the printing paths.
    f.t.exec(QStringLiteral("UPDATE 销货单位 SET 是否追加 = 1"));
    // A product typed into the lines that the product list does not know yet.
    build::workingLine(f.t.db(), f.psid, Customer,
                       {{QStringLiteral("商品编号"), QStringLiteral("N900")},
                        {QStringLiteral("数量"), 1.0},
                        {QStringLiteral("售价"), 7.0},
                        {QStringLiteral("金额"), 7.0}});
    f.printer.reply.outcome = printerSays;
    IssueService service(f.t.ctx(), &f.printer);

    const auto result = save(service, path, f.request(QStringLiteral("5")));
    QVERIFY2(result.ok(), qPrintable(result.error()));
    const IssueOutcome &out = result.value();
    QCOMPARE(out.number, QStringLiteral("2024030001"));
    QCOMPARE(out.status, status);
    // The counter ends at 2, so the next number offered is 2024030002 on every path.
    QCOMPARE(out.nextNumber.value_or(QString()), QStringLiteral("2024030002"));
    QCOMPARE(out.message, message);

    // The printer ran after the commit: another program could write meanwhile and the working set
    // was already cleared, so the note printed from what the save read of it.
    if (path == Path::Later) {
        QVERIFY(f.printer.jobs.isEmpty());
    } else {
        QCOMPARE(f.printer.jobs.size(), 1);
        QVERIFY2(f.printer.blockedWith.isEmpty(), qPrintable(f.printer.blockedWith));
        QCOMPARE(f.printer.deliveredAtPrint, 0);
        const NotePrintJob &job = f.printer.jobs.first();
        QCOMPARE(job.number, out.number);
        QCOMPARE(job.kind, path == Path::Direct ? NotePrintJob::Kind::Direct : NotePrintJob::Kind::Preview);
        // Only direct printing names a report format; preview leaves it empty.
        QCOMPARE(job.format, path == Path::Direct ? QStringLiteral("送货单") : QString());
        const NotePrintData &data = f.printer.printed.first();
        QCOMPARE(data.source, QStringLiteral("z"));
        QCOMPARE(data.objects.value(QStringLiteral("shdno")), out.number);
        QCOMPARE(data.objects.value(QStringLiteral("shrq")), QStringLiteral("2024年03月05日"));
        // 13 is P001's amount 6 plus N900's amount 7; P002 carries no amount.
        QCOMPARE(data.objects.value(QStringLiteral("dxje")), QStringLiteral("人民币壹拾叁圆整"));
        QCOMPARE(data.note.total, 13.0);
        QCOMPARE(data.objects.value(QStringLiteral("m5")),
                 path == Path::Direct ? QString() : QStringLiteral("壹"));
        QCOMPARE(data.header.size(), 1);
        QCOMPARE(data.header.first().value(QStringLiteral("已收金额")).toDouble(), 5.0);
        QCOMPARE(data.header.first().value(QStringLiteral("送货地址")).toString(),
                 QStringLiteral("深圳宝安"));
        // P002 has a price but no quantity, so it is left out of the printed lines; the two
        // delivered lines keep the order in which they were built.
        QStringList lines;
        for (const QVariantMap &line : data.lines)
            lines << line.value(QStringLiteral("商品编号")).toString() + QLatin1Char('=') +
                         line.value(QStringLiteral("数量")).toString();
        QCOMPARE(lines, QStringList({QStringLiteral("P001=2"), QStringLiteral("N900=1")}));
    }

    // Stock and orders.
    QCOMPARE(f.stock(QStringLiteral("P001")), stockAfter);
    // P002 had no quantity, so its stock stays 50 on every path.
    QCOMPARE(f.stock(QStringLiteral("P002")), 50.0);
    // Checks nullness and value separately, because later must leave these columns null rather
    // than zero.
    for (const auto &[column, expected] : {std::pair{QStringLiteral("送货数量"), deliveredAfter},
                                           std::pair{QStringLiteral("剩余数量"), remainingAfter}}) {
        const QVariant v = f.t.value(QStringLiteral("SELECT %1 FROM ddd").arg(column));
        QCOMPARE(v.isNull(), expected.isNull());
        QCOMPARE(v.toDouble(), expected.toDouble());
    }

    // The note.
    QSqlQuery note(f.t.db());
    QVERIFY(note.exec(QStringLiteral("SELECT * FROM shd")));
    QVERIFY(note.next());
    QCOMPARE(note.value(QStringLiteral("送货单号")).toString(), out.number);
    QCOMPARE(note.value(QStringLiteral("客户名称")).toString(), Customer);
    QCOMPARE(note.value(QStringLiteral("客户编号")).toString(), QStringLiteral("K01"));
    QCOMPARE(note.value(QStringLiteral("送货地址")).toString(), QStringLiteral("深圳宝安"));
    QCOMPARE(note.value(QStringLiteral("联系人")).toString(), QStringLiteral("王五"));
    QCOMPARE(note.value(QStringLiteral("订单号码")).toString(), QStringLiteral("PO-9"));
    QCOMPARE(note.value(QStringLiteral("录入人员")).toString(), QStringLiteral("管理员"));
    QCOMPARE(note.value(QStringLiteral("录入时间")).toString(), QStringLiteral("2024-03-05 10:00:00"));
    QCOMPARE(note.value(QStringLiteral("日期2")).toString(), QStringLiteral("2024-03-05"));
    QCOMPARE(note.value(QStringLiteral("日期")).toString(), QStringLiteral("2024年03月05日"));
    QCOMPARE(note.value(QStringLiteral("总金额")).toDouble(), 13.0);
    QCOMPARE(note.value(QStringLiteral("大写金额")).toString(), QStringLiteral("人民币壹拾叁圆整"));
    QCOMPARE(note.value(QStringLiteral("已收金额")).toDouble(), 5.0);
    // Owed is the 13.0 total less the 5 received; the customer's stored owed amount of 1 is not
    // carried in.
    QCOMPARE(note.value(QStringLiteral("欠款金额")).toDouble(), 8.0);
    QCOMPARE(note.value(QStringLiteral("状态")).toString(), status);
    QVERIFY(!note.next());
    // Two stored lines, P001 and N900; P002, which has no quantity, is not stored.
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = :n"),
                       {{QStringLiteral(":n"), out.number}})
                 .toInt(),
             2);
    // The stored line takes the working line's id and keeps its 5 loose pieces.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 散数 FROM shdsp WHERE id = :id"),
                       {{QStringLiteral(":id"), f.deliveredLine}})
                 .toDouble(),
             5.0);

    // Counter, remembered prices (lines without quantity too), new products, cleared working set.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 送货单号 FROM djno")).toInt(), 2);
    // P002's price of 4 is remembered for this customer even though its line had no quantity.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 客户价格 FROM khdj WHERE 商品编号 = 'P002' AND 客户名称 = :k"),
                       {{QStringLiteral(":k"), Customer}})
                 .toDouble(),
             4.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM sp WHERE 商品编号 = 'N900'")).toInt(),
             newProductAdded ? 1 : 0);
    // With 是否删除 unset, the working lines stay but lose their quantity, loose pieces and amount;
    // all three remain, N900 included.
    QCOMPARE(
        f.t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 数量 IS NOT NULL OR 散数 IS NOT NULL"
                                 " OR 金额 IS NOT NULL"))
            .toInt(),
        0);
    QCOMPARE(f.t.count(QStringLiteral("cust_sp")), 3);
    // The customer's received and owed amounts are set to null by the save.
    QVERIFY(f.t.value(QStringLiteral("SELECT 已收金额 FROM cust")).isNull());
    QVERIFY(f.t.value(QStringLiteral("SELECT 欠款金额 FROM cust")).isNull());
}

void TestIssueService::onlyLoosePiecesIsAnEmptyNote_data()
{
    QTest::addColumn<Path>("path");
    QTest::newRow("preview") << Path::Preview;
    QTest::newRow("later") << Path::Later;
}

// Every working line has loose pieces but no full quantity. The save refuses this with the
// zero-quantity error, even though 5 loose pieces at 12 per unit would be 0.42, and leaves every
// saved table as it was.
void TestIssueService::onlyLoosePiecesIsAnEmptyNote()
{
    QFETCH(Path, path);
    Fixture f;
    f.t.exec(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = 5"));
    const QString before = f.snapshot();
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = save(service, path, f.request());
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), QStringLiteral("送货数量不能为零!"));
    QCOMPARE(f.snapshot(), before);
    QVERIFY(f.printer.jobs.isEmpty());

    // report turns the failed result into a single warning box captioned 信息.
    IssueService::report(result, f.t.messages());
    QCOMPARE(f.t.messages().shown().size(), 1);
    QCOMPARE(f.t.messages().shown().first().caption, QStringLiteral("信息"));
    QCOMPARE(f.t.messages().shown().first().icon, Messenger::Icon::Warning);
}

// Each entry is order:product=delivered/remaining in ddd id order, with '-' for null. Preview and
// direct move order lines by the same whole units, while later moves none.
void TestIssueService::orderLinesOfOneProductStayApart_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("ordersAfter");
    QTest::newRow("preview") << Path::Preview
                             << "DD001:P001=2/8 DD001:P001=-/- DD001:P001=3/4 DD002:P001=4/16";
    QTest::newRow("direct") << Path::Direct << "DD001:P001=2/8 DD001:P001=-/- DD001:P001=3/4 DD002:P001=4/16";
    QTest::newRow("later") << Path::Later << "DD001:P001=-/- DD001:P001=-/- DD001:P001=-/- DD002:P001=-/-";
}

// One product on three lines of one order and on a second order: each working line moves only the
// order line it was picked from, and the stored line keeps which one that was.
void TestIssueService::orderLinesOfOneProductStayApart()
{
    QFETCH(Path, path);
    QFETCH(QString, ordersAfter);
    Fixture f;
    const QSqlDatabase db = f.t.db();
    build::row(db, QStringLiteral("ddd"),
               {{QStringLiteral("单据编号"), QStringLiteral("DD001")},
                {QStringLiteral("商品编号"), QStringLiteral("P001")},
                {QStringLiteral("数量"), 5.0}});
    const int third = build::row(db, QStringLiteral("ddd"),
                                 {{QStringLiteral("单据编号"), QStringLiteral("DD001")},
                                  {QStringLiteral("商品编号"), QStringLiteral("P001")},
                                  {QStringLiteral("数量"), 7.0}});
    build::row(
        db, QStringLiteral("ddM"),
        {{QStringLiteral("单据编号"), QStringLiteral("DD002")}, {QStringLiteral("客户名称"), Customer}});
    const int other = build::row(db, QStringLiteral("ddd"),
                                 {{QStringLiteral("单据编号"), QStringLiteral("DD002")},
                                  {QStringLiteral("商品编号"), QStringLiteral("P001")},
                                  {QStringLiteral("数量"), 20.0}});
    // Adds a working line of 3 against the third DD001 line (ordered 7) and one of 4 against the
    // DD002 line (ordered 20); the second DD001 line, ordered 5, gets none.
    for (const auto &[order, line, quantity] :
         {std::tuple{QStringLiteral("DD001"), third, 3.0}, std::tuple{QStringLiteral("DD002"), other, 4.0}})
        build::workingLine(db, f.psid, Customer,
                           {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                            {QStringLiteral("数量"), quantity},
                            {QStringLiteral("单据编号"), order},
                            {QStringLiteral("订单行号"), line}});
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = save(service, path, f.request());
    QVERIFY2(result.ok(), qPrintable(result.error()));

    QStringList orders;
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT 单据编号, 商品编号, 送货数量, 剩余数量 FROM ddd ORDER BY ID")));
    const auto number = [](const QVariant &v) { return v.isNull() ? QStringLiteral("-") : v.toString(); };
    while (q.next())
        orders << QStringLiteral("%1:%2=%3/%4")
                      .arg(q.value(0).toString(), q.value(1).toString(), number(q.value(2)),
                           number(q.value(3)));
    // Expected remainders: 10 − 2 = 8, 7 − 3 = 4 and 20 − 4 = 16, with the untouched line left
    // null.
    QCOMPARE(orders.join(QLatin1Char(' ')), ordersAfter);
    // Preview takes 2.42 + 3 + 4 from 100, leaving 90.58; direct takes 2 + 3 + 4, leaving 91.
    QCOMPARE(f.stock(QStringLiteral("P001")), path == Path::Preview  ? 90.58
                                              : path == Path::Direct ? 91.0
                                                                     : 100.0);

    QStringList stored;
    QVERIFY(q.exec(QStringLiteral("SELECT 数量, 单据编号, 订单行号 FROM shdsp ORDER BY id")));
    while (q.next())
        stored << QStringLiteral("%1 %2 %3")
                      .arg(q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toInt()));
    // Each stored line keeps its order line id, so the two DD001 lines of P001 are not merged into
    // one.
    QCOMPARE(stored,
             QStringList({QStringLiteral("2 DD001 %1").arg(f.orderLine),
                          QStringLiteral("3 DD001 %1").arg(third), QStringLiteral("4 DD002 %1").arg(other)}));
}

// A quantity of −3 on P001 raises stock to 103 and its order line's remaining to 10 − (−3) = 13,
// yet it gets no stored note line. P002's single unit is the only line stored, and it takes P002's
// stock to 49.
void TestIssueService::negativeLineRaisesStockAndIsNotStored()
{
    Fixture f;
    f.t.exec(QStringLiteral("UPDATE cust_sp SET 数量 = -3, 散数 = NULL WHERE 商品编号 = 'P001'"));
    f.t.exec(QStringLiteral("UPDATE cust_sp SET 数量 = 1 WHERE 商品编号 = 'P002'"));
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = service.previewPrint(f.request());
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(f.stock(QStringLiteral("P001")), 103.0);
    QCOMPARE(f.stock(QStringLiteral("P002")), 49.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 送货数量 FROM ddd")).toDouble(), -3.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 剩余数量 FROM ddd")).toDouble(), 13.0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 商品编号 FROM shdsp")).toString(), QStringLiteral("P002"));
    QCOMPARE(f.t.count(QStringLiteral("shdsp")), 1);
}

void TestIssueService::deleteWorkingSetAfterSave()
{
    Fixture f;
    // With 是否删除 set, this customer's working lines are deleted outright instead of cleared, while
    // another customer's lines must survive.
    f.t.exec(QStringLiteral("UPDATE 销货单位 SET 是否删除 = 1"));
    const int other = build::customer(f.t.db(), QStringLiteral("乙公司"));
    build::workingLine(f.t.db(), other, QStringLiteral("乙公司"), {{QStringLiteral("数量"), 4.0}});
    IssueService service(f.t.ctx(), &f.printer);
    QVERIFY(service.printLater(f.request()).ok());
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = :k"),
                       {{QStringLiteral(":k"), Customer}})
                 .toInt(),
             0);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 数量 FROM cust_sp WHERE 客户名称 = '乙公司'")).toDouble(), 4.0);
}

// The counter offers 2024030001, which is already stored, and 2024030002 is taken too, so the save
// steps on to 2024030003, the first free number, and offers 2024030004 next.
void TestIssueService::takenNumberMovesOnToTheNextFree()
{
    Fixture f;
    // Stored yesterday under the number the counter would hand out now (rule switched back and
    // forth): today's notes cannot warn the counter of it.
    f.t.exec(QStringLiteral("INSERT INTO shd (送货单号, 日期2) VALUES ('2024030001', '2024-03-04'),"
                            " ('2024030002', '2024-03-04')"));
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = service.printLater(f.request());
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(result.value().number, QStringLiteral("2024030003"));
    QCOMPARE(result.value().nextNumber.value_or(QString()), QStringLiteral("2024030004"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = '2024030003'")).toInt(),
             1);
    QCOMPARE(f.t.count(QStringLiteral("shd")), 3);
}

// Each row sets up one reason to refuse and names a fragment the error must contain. The
// default-format rows use direct printing: the format name is blank, names no report in bbmc, or
// names a report with null content.
void TestIssueService::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("says");

    QTest::newRow("received not a number") << Path::Preview << ""
                                           << "5元"
                                           << "2024030001"
                                           << "本单已收款";
    QTest::newRow("number not a number") << Path::Preview << ""
                                         << ""
                                         << "20240300X1"
                                         << "不是数字";
    QTest::newRow("no default format") << Path::Direct << "UPDATE 销货单位 SET 默认格式 = ''"
                                       << ""
                                       << "2024030001"
                                       << "没有默认";
    QTest::newRow("default format missing") << Path::Direct << "UPDATE 销货单位 SET 默认格式 = '旧格式'"
                                            << ""
                                            << "2024030001"
                                            << "不存在";
    QTest::newRow("default format empty") << Path::Direct << "UPDATE bbmc SET bc = NULL"
                                          << ""
                                          << "2024030001"
                                          << "空的报表";
}

void TestIssueService::refusedBeforeAnythingIsWritten()
{
    QFETCH(Path, path);
    QFETCH(QString, setup);
    QFETCH(QString, received);
    QFETCH(QString, number);
    QFETCH(QString, says);

    Fixture f;
    if (!setup.isEmpty())
        QVERIFY(f.t.exec(setup));
    // Taken after the setup statement, so only the save's own writes can change it.
    const QString before = f.snapshot();
    IssueService service(f.t.ctx(), &f.printer);
    IssueRequest r = f.request(received);
    r.shownNumber = number;
    const auto result = save(service, path, r);
    QVERIFY(!result.ok());
    QVERIFY2(result.error().contains(says), qPrintable(result.error()));
    QVERIFY(f.printer.jobs.isEmpty());
    QCOMPARE(f.snapshot(), before);
}

// One row per table and statement a save issues, spread across the three paths; each row makes
// that single statement fail.
void TestIssueService::failureMidwayRollsEverythingBack_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("operation");

    QTest::newRow("stock") << Path::Preview << "sp"
                           << "UPDATE";
    QTest::newRow("order quantities") << Path::Direct << "ddd"
                                      << "UPDATE";
    QTest::newRow("new products") << Path::Preview << "sp"
                                  << "INSERT";
    QTest::newRow("note header") << Path::Direct << "shd"
                                 << "INSERT";
    QTest::newRow("note lines") << Path::Preview << "shdsp"
                                << "INSERT";
    QTest::newRow("counter") << Path::Direct << "djno"
                             << "UPDATE";
    QTest::newRow("price memory") << Path::Later << "khdj"
                                  << "INSERT";
    QTest::newRow("received and owed cleared") << Path::Preview << "cust"
                                               << "UPDATE";
    QTest::newRow("quantities cleared") << Path::Later << "cust_sp"
                                        << "UPDATE";
    QTest::newRow("working set deleted") << Path::Direct << "cust_sp"
                                         << "DELETE";
}

void TestIssueService::failureMidwayRollsEverythingBack()
{
    QFETCH(Path, path);
    QFETCH(QString, table);
    QFETCH(QString, operation);

    Fixture f;
    // Both options are on, so the save issues the new-product insert and the working-set delete
    // that some rows refuse.
    f.t.exec(QStringLiteral("UPDATE 销货单位 SET 是否追加 = 1, 是否删除 = 1"));
    build::workingLine(f.t.db(), f.psid, Customer,
                       {{QStringLiteral("商品编号"), QStringLiteral("N900")}, {QStringLiteral("数量"), 1.0}});
    const QString before = f.snapshot();
    // Makes the named statement on that table fail with an error carrying fault::DiskFull. Earlier
    // statements of the save have already run by then, so the unchanged snapshot shows they were
    // rolled back.
    fault::refuse(f.t.db(), table, operation);
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = save(service, path, f.request());
    QVERIFY(!result.ok());
    QVERIFY2(result.error().contains(fault::DiskFull), qPrintable(result.error()));
    QVERIFY2(result.error().contains(QStringLiteral("送货单没有保存")), qPrintable(result.error()));
    QVERIFY(f.printer.jobs.isEmpty()); // a note that is not stored is not printed either
    QCOMPARE(f.snapshot(), before);
}

// Preview passes the printer's error text through. Direct's trailing full stop does not appear in
// the message, and a direct print closed with nothing printed gets its own reason. A closed
// preview is absent because savePaths treats it as printed.
void TestIssueService::printFailsAfterTheNoteIsStored_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<NotePrinter::Outcome>("printerSays");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("why");

    QTest::newRow("preview") << Path::Preview << NotePrinter::Outcome::Failed << "打印机缺纸"
                             << "打印机缺纸";
    QTest::newRow("direct") << Path::Direct << NotePrinter::Outcome::Failed << "没有可用的打印机。"
                            << "没有可用的打印机";
    QTest::newRow("direct, nothing came out") << Path::Direct << NotePrinter::Outcome::Closed << ""
                                              << "没有打印出来";
}

void TestIssueService::printFailsAfterTheNoteIsStored()
{
    QFETCH(Path, path);
    QFETCH(NotePrinter::Outcome, printerSays);
    QFETCH(QString, error);
    QFETCH(QString, why);

    Fixture f;
    // The note is committed before printing, so a print failure leaves the result ok, with the
    // note stored as printed, stock moved and the counter at 2, and the failure stated in its
    // message.
    f.printer.reply = {printerSays, error};
    IssueService service(f.t.ctx(), &f.printer);
    const auto result = save(service, path, f.request());
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QCOMPARE(result.value().printed, printerSays);
    QCOMPARE(
        result.value().message,
        QStringLiteral("送货单已保存为 2024030001 号，但打印失败：%1；请在送货单记录中重新打印。").arg(why));
    QCOMPARE(result.value().nextNumber.value_or(QString()), QStringLiteral("2024030002"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = '2024030001'")).toString(),
             QStringLiteral("已打印"));
    QCOMPARE(f.t.count(QStringLiteral("shdsp")), 1);
    // Only P001 has a quantity: direct takes 2 from stock, preview 2.42.
    QCOMPARE(f.stock(QStringLiteral("P001")), path == Path::Direct ? 98.0 : 97.58);
    QCOMPARE(f.t.value(QStringLiteral("SELECT 送货单号 FROM djno")).toInt(), 2);

    // report shows the partial-success message as a warning rather than as an error-free notice.
    IssueService::report(result, f.t.messages());
    QCOMPARE(f.t.messages().lastText(), result.value().message);
    QCOMPARE(f.t.messages().shown().last().icon, Messenger::Icon::Warning);
}

QTEST_GUILESS_MAIN(TestIssueService)
#include "tst_issueservice.moc"
