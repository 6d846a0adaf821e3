/*
 * Checks how delivery notes are filled into their print templates. Each template is loaded by
 * format name, filled, built into pages, and then the texts of named objects are read back. A
 * Fixture seeds a TestDb with one company, one customer and eight working lines. New notes are
 * filled from a NotePrintJob through NotePrintData::newNote. Saved notes come from
 * IssueService::previewPrint, printed through a CapturingPrinter that keeps the built page. Stored
 * notes are refilled by number with fillStored, and the expected texts, row lists and digit boxes
 * are all derived from the fixture's values.
 */
#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "issue/issueservice.h"
#include "issue/noteformatfiller.h"
#include "issue/noteprintdata.h"
#include "platform/core/capitals.h"
#include "platform/report/report.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QtTest>

namespace
{

// The one customer name ties the customer record, every working line, the jobs and the requests
// together.
const QString Customer = QStringLiteral("华联超市");

// A customer whose working list has eight lines; the second has only loose pieces, the third no
// specification, and only the first an amount (56.70, which is also the note total).
struct Fixture {
    TestDb t;
    // Customer id returned by build::customer; both job() and request() pass it on, so fills read
    // this customer's lines.
    int psid = 0;

    Fixture()
    {
        // The Chinese name is expected as gsmc, the English name as ywmc, the contact as gslxr and
        // the website as wz. With three decimal places set here, the 2.835 prices are expected in
        // full in memo22.
        t.exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '本公司纸品包装厂',"
                              " 英文名称 = 'BENGONGSI PAPER CO.', 联系人 = '刘小姐',"
                              " 公司网址 = 'www.bgs.cn', 小数位数 = '3'"));
        // Counter 1 under prefix 202403 is the counter row the note saved by previewPrint draws
        // its number from.
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
        // The 备注 text prints as Korvex's rem, and 订单号码 prints as Tessil's ddno.
        psid = build::customer(t.db(), Customer, 0,
                               {{QStringLiteral("送货地址"), QStringLiteral("广州天河")},
                                {QStringLiteral("联系人"), QStringLiteral("王经理")},
                                {QStringLiteral("联系电话"), QStringLiteral("020-8888")},
                                {QStringLiteral("订单号码"), QStringLiteral("DD-1")},
                                {QStringLiteral("业务员"), QStringLiteral("张三")},
                                {QStringLiteral("备注"), QStringLiteral("下午送")}});
        for (int i = 1; i <= 8; ++i) {
            QVariantMap v{{QStringLiteral("商品编号"), QStringLiteral("ZX%1").arg(i)},
                          {QStringLiteral("名称"), QStringLiteral("品名%1").arg(i)},
                          {QStringLiteral("规格型号"), i == 3 ? QString() : QStringLiteral("规格%1").arg(i)},
                          {QStringLiteral("单位"), QStringLiteral("个")},
                          {QStringLiteral("采购单号"), QStringLiteral("PO%1").arg(i)},
                          {QStringLiteral("售价"), 2.835},
                          {QStringLiteral("平方价"), 2.835},
                          {QStringLiteral("数量"), i == 2 ? QVariant() : QVariant(i * 10)}};
            if (i == 2)
                v.insert(QStringLiteral("散数"), 5);
            if (i == 1)
                v.insert(QStringLiteral("金额"), 56.7);
            build::workingLine(t.db(), psid, Customer, v);
        }
    }

    // Preview is the default. Direct changes which lines and which contact and box texts print, as
    // the ordinaryTemplateObjects and fixedLayoutRows rows expect.
    NotePrintJob job(NotePrintJob::Kind kind = NotePrintJob::Kind::Preview) const
    {
        NotePrintJob j;
        j.kind = kind;
        // This number is what shdno and the Pavrin barcode must carry. The date 2024-03-05 prints
        // on Korvex as yy, mm and dd 24, 03 and 05.
        j.number = QStringLiteral("2024030007");
        j.date = QDate(2024, 3, 5);
        j.dateText = QStringLiteral("2024年03月05日");
        j.customerId = psid;
        j.customerName = Customer;
        j.capitals = QStringLiteral("人民币伍拾陆圆柒角");
        j.total = 56.7;
        return j;
    }

    IssueRequest request(const QDate &date) const
    {
        IssueRequest r;
        r.customerId = psid;
        r.customerName = Customer;
        // This is the number offered to the service; the tests read the saved number from the
        // outcome rather than assuming this one.
        r.shownNumber = QStringLiteral("2024030001");
        r.noteDate = date;
        return r;
    }

    // A new note's fill, from what a save reads of the entry tab.
    bool fillNew(Report &report, const QString &format, const NotePrintJob &job)
    {
        const Result<NotePrintData> data = NotePrintData::newNote(t.ctx(), job);
        // On a read failure it warns and returns false, so the caller's QVERIFY fails instead of
        // checking an unfilled report.
        if (!data.ok()) {
            qWarning() << "not read" << data.error();
            return false;
        }
        NoteFormatFiller(t.ctx()).fill(report, format, data.value());
        return true;
    }

    std::unique_ptr<Report> load(const QString &format)
    {
        auto report = NoteReportFactory::create();
        const Result<bool> loaded = TemplateStore(t.db()).loadInto(*report, format);
        // It only warns and still returns the report, so later checks such as isLoaded or
        // hasObject show the failure.
        if (!loaded.ok() || !loaded.value())
            qWarning() << "not loaded" << format << loaded.error();
        return report;
    }
};

// Every page's items as one page: a note's summary may fall on a page of its own.
RenderedPage printed(const Report &report)
{
    // A failed build or one with no pages yields an empty page, so every textOf on it reads
    // "<absent>".
    const Result<RenderedDocument> doc = report.build();
    if (!doc.ok() || doc.value().pages.isEmpty()) {
        qWarning() << "not built" << doc.error();
        return {};
    }
    RenderedPage all;
    for (const RenderedPage &page : doc.value().pages)
        all.items += page.items;
    return all;
}

QString textOf(const RenderedPage &page, const QString &name)
{
    const QStringList texts = page.texts(name);
    // "<absent>" tells a missing object apart from one whose text is empty. The direct row's ""
    // and Ondrak's "<absent>" rely on that difference.
    return texts.isEmpty() ? QStringLiteral("<absent>") : texts.first();
}

// Prints the new note once it is saved, as the entry tab's printer does, and keeps the page.
class CapturingPrinter : public NotePrinter
{
public:
    CapturingPrinter(Fixture &f, QString format) : m_f(f), m_format(std::move(format)) {}
    // The job argument is ignored. The fill uses the data the service hands over, i.e. what the
    // save read, and the printer reports Printed with no message.
    Reply print(const NotePrintJob &, const NotePrintData &data) override
    {
        auto report = m_f.load(m_format);
        NoteFormatFiller(m_f.t.ctx()).fill(*report, m_format, data);
        // The page is kept so the test can read it after previewPrint returns.
        page = printed(*report);
        return {Outcome::Printed, QString()};
    }
    RenderedPage page;

private:
    Fixture &m_f;
    QString m_format;
};

} // namespace

class TestNoteFormatFiller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newAndStoredNoteShowTheirOwnValues();
    void ordinaryTemplateObjects_data();
    void ordinaryTemplateObjects();
    void fixedLayoutRows_data();
    void fixedLayoutRows();
    void korvexAmounts();
    void tessilNameAndSpecification();
    void pavrinBarcodeCarriesTheNumber();
    void capitalsFunction();
};

void TestNoteFormatFiller::newAndStoredNoteShowTheirOwnValues()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    // A stored February note with its own date, capitals and total 100. Spread over m1..m8, 100.00
    // is 00010000, which puts 壹 in m4.
    build::note(f.t.db(), QStringLiteral("2024020003"),
                {{QStringLiteral("日期"), QStringLiteral("2024年02月01日")},
                 {QStringLiteral("大写金额"), QStringLiteral("人民币壹佰圆整")},
                 {QStringLiteral("总金额"), 100.0}});

    CapturingPrinter printer(f, QStringLiteral("送货单"));
    IssueService service(f.t.ctx(), &printer);
    // The request date 03-06 differs from the fixture job's 03-05, so shrq shows that the saved
    // note's date comes from the request.
    const Result<IssueOutcome> saved = service.previewPrint(f.request(QDate(2024, 3, 6)));
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    const QString number = saved.value().number;
    QCOMPARE(textOf(printer.page, QStringLiteral("shdno")), number);
    QCOMPARE(textOf(printer.page, QStringLiteral("shrq")), QStringLiteral("2024年03月06日"));
    // Here the service's capitals end in 整. Spread over eight boxes, 56.70 becomes 00005670, which
    // puts 陆 in m6.
    QCOMPARE(textOf(printer.page, QStringLiteral("dxje")), QStringLiteral("人民币伍拾陆圆柒角整"));
    QCOMPARE(textOf(printer.page, QStringLiteral("m6")), QStringLiteral("陆"));
    QCOMPARE(printer.page.texts(QStringLiteral("memo22")).size(), 7); // delivered lines only

    // The stored note prints from its own row, whatever the entry tab shows by now.
    for (const QString &no : {number, QStringLiteral("2024020003")}) {
        // A fresh report for each note keeps one fill's texts out of the other note's checks.
        auto report = f.load(QStringLiteral("送货单"));
        QVERIFY(NoteFormatFiller(f.t.ctx()).fillStored(*report, QStringLiteral("送货单"), no).ok());
        const RenderedPage page = printed(*report);
        QCOMPARE(textOf(page, QStringLiteral("shdno")), no);
        if (no == number) {
            QCOMPARE(textOf(page, QStringLiteral("shrq")), QStringLiteral("2024年03月06日"));
            QCOMPARE(textOf(page, QStringLiteral("dxje")), QStringLiteral("人民币伍拾陆圆柒角整"));
            QCOMPARE(page.texts(QStringLiteral("memo22")).size(), 7);
        } else {
            QCOMPARE(textOf(page, QStringLiteral("shrq")), QStringLiteral("2024年02月01日"));
            QCOMPARE(textOf(page, QStringLiteral("dxje")), QStringLiteral("人民币壹佰圆整"));
            QCOMPARE(textOf(page, QStringLiteral("m4")), QStringLiteral("壹"));
        }
    }
    // A number with no stored note must make fillStored fail.
    QVERIFY(
        !NoteFormatFiller(f.t.ctx())
             .fillStored(*f.load(QStringLiteral("送货单")), QStringLiteral("送货单"), QStringLiteral("2099"))
             .ok());
}

void TestNoteFormatFiller::ordinaryTemplateObjects_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("ywmc");
    QTest::addColumn<QString>("gslxr");
    QTest::addColumn<QString>("m8");
    // The number of memo22 texts, i.e. the price cells printed; it is 0 for the format that leaves
    // prices out.
    QTest::addColumn<int>("priceColumns");

    // Marks objects the format does not have at all, as opposed to ones printed empty.
    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("送货单, preview") << "送货单" << false << absent << "刘小姐"
                                     << "零" << 7;
    // Direct print: no contact, and the boxes keep the template's (empty) texts.
    QTest::newRow("送货单, direct") << "送货单" << true << absent << ""
                                    << "" << 7;
    // Ondrak prints the English name, and it has neither a contact object nor digit boxes.
    QTest::newRow("Ondrak") << "Ondrak格式" << false << "BENGONGSI PAPER CO." << absent << absent << 7;
    QTest::newRow("Ondrak without prices")
        << "Ondrak格式(不打单价)" << false << "BENGONGSI PAPER CO." << absent << absent << 0;
}

void TestNoteFormatFiller::ordinaryTemplateObjects()
{
    QFETCH(QString, format);
    QFETCH(bool, direct);
    Fixture f;
    auto report = f.load(format);
    const NotePrintJob job = f.job(direct ? NotePrintJob::Kind::Direct : NotePrintJob::Kind::Preview);
    QVERIFY(f.fillNew(*report, format, job));
    // When memo22 is missing, the expression falls back to the expected format, so the format is
    // checked only on templates that have the object.
    QCOMPARE(report->findObject(QStringLiteral("memo22"))
                 ? report->findObject(QStringLiteral("memo22"))->format
                 : QStringLiteral("%2.3n"),
             QStringLiteral("%2.3n"));
    const RenderedPage page = printed(*report);
    QCOMPARE(textOf(page, QStringLiteral("shdno")), job.number);
    QCOMPARE(textOf(page, QStringLiteral("gsmc")), QStringLiteral("本公司纸品包装厂"));
    QTEST(textOf(page, QStringLiteral("ywmc")), "ywmc");
    QTEST(textOf(page, QStringLiteral("gslxr")), "gslxr");
    QTEST(textOf(page, QStringLiteral("m8")), "m8");
    QTEST(int(page.texts(QStringLiteral("memo22")).size()), "priceColumns");
    // The first price is checked only when the format prints any.
    if (!page.texts(QStringLiteral("memo22")).isEmpty())
        QCOMPARE(page.texts(QStringLiteral("memo22")).first(), QStringLiteral("2.835"));
}

void TestNoteFormatFiller::fixedLayoutRows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("kind"); // 0 preview, 1 direct, 2 stored
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("lastRowObject");

    // Builds the expected 品名n names for the given line numbers, in row order.
    auto names = [](std::initializer_list<int> rows) {
        QStringList out;
        for (int r : rows)
            out << QStringLiteral("品名%1").arg(r);
        return out;
    };
    // A new note from the dialog prints the loose-pieces line 2; direct print and the stored note
    // have only the delivered lines.
    QTest::newRow("Korvex new") << "Korvex格式(套打)" << 0 << names({1, 2, 3, 4, 5, 6}) << "p6";
    QTest::newRow("Korvex direct") << "Korvex格式(套打)" << 1 << names({1, 3, 4, 5, 6, 7}) << "p6";
    QTest::newRow("Korvex stored") << "Korvex格式(套打)" << 2 << names({1, 3, 4, 5, 6, 7}) << "p6";
    QTest::newRow("Lumbra new") << "Lumbra格式(套打)" << 0 << names({1, 2, 3, 4}) << "p4";
    QTest::newRow("Lumbra stored") << "Lumbra格式(套打)" << 2 << names({1, 3, 4, 5}) << "p4";
    QTest::newRow("Tessil receipt stored") << "Tessil收据格式" << 2 << names({1, 3, 4, 5, 6, 7}) << "p6";
}

void TestNoteFormatFiller::fixedLayoutRows()
{
    QFETCH(QString, format);
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    QFETCH(QString, lastRowObject);
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    auto report = f.load(format);
    QVERIFY(report->isLoaded());
    // Having the last expected row but not the next one means the template has exactly as many
    // rows as names, so the loop below checks them all.
    QVERIFY(report->hasObject(lastRowObject));
    QVERIFY(!report->hasObject(QStringLiteral("p%1").arg(names.size() + 1)));

    const NoteFormatFiller filler(f.t.ctx());
    // The stored kind first saves a note through previewPrint, then refills this report by the
    // saved number.
    if (kind == 2) {
        CapturingPrinter store(f, format);
        const Result<IssueOutcome> saved =
            IssueService(f.t.ctx(), &store).previewPrint(f.request(QDate(2024, 3, 5)));
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QVERIFY(filler.fillStored(*report, format, saved.value().number).ok());
    } else {
        const auto job = f.job(kind == 1 ? NotePrintJob::Kind::Direct : NotePrintJob::Kind::Preview);
        QVERIFY(f.fillNew(*report, format, job));
    }
    const RenderedPage page = printed(*report);
    QStringList printed;
    for (int r = 1; r <= names.size(); ++r)
        printed << textOf(page, QStringLiteral("p%1").arg(r)).section(QStringLiteral(" / "), 0, 0);
    QCOMPARE(printed, names);
    QCOMPARE(textOf(page, QStringLiteral("mxx")), QStringLiteral("￥56.70"));
}

void TestNoteFormatFiller::korvexAmounts()
{
    Fixture f;
    const QString format = QStringLiteral("Korvex格式(套打)");
    auto report = f.load(format);
    QVERIFY(f.fillNew(*report, format, f.job()));
    const RenderedPage page = printed(*report);
    // The amount prints as digits without a point: 56.70 gives 5670.
    QCOMPARE(textOf(page, QStringLiteral("je1")), QStringLiteral("5670"));
    QCOMPARE(textOf(page, QStringLiteral("je3")), QString());
    QCOMPARE(textOf(page, QStringLiteral("mxx")), QStringLiteral("￥56.70"));
    // Korvex's d1 holds the purchase order number, whereas Tessil's d1 holds the product code.
    QCOMPARE(textOf(page, QStringLiteral("d1")), QStringLiteral("PO1"));
    // The date is split into two-digit fields: 2024-03-05 gives 24, 03 and 05.
    QCOMPARE(textOf(page, QStringLiteral("yy")) + textOf(page, QStringLiteral("mm")) +
                 textOf(page, QStringLiteral("dd")),
             QStringLiteral("240305"));
    QCOMPARE(textOf(page, QStringLiteral("rem")), QStringLiteral("下午送"));
    QCOMPARE(textOf(page, QStringLiteral("zzs")), QStringLiteral("√"));
    QStringList boxes;
    // Eight boxes hold 56.70 as 00005670, which reads 零零零零伍陆柒零.
    for (int i = 1; i <= 8; ++i)
        boxes << textOf(page, QStringLiteral("m%1").arg(i));
    QCOMPARE(boxes.join(QString()), QStringLiteral("零零零零伍陆柒零"));
    // Neither company block nor number on this pre-printed form.
    QVERIFY(!report->hasObject(QStringLiteral("gsmc")));
}

void TestNoteFormatFiller::tessilNameAndSpecification()
{
    Fixture f;
    const QString format = QStringLiteral("Tessil送货格式");
    auto report = f.load(format);
    QVERIFY(f.fillNew(*report, format, f.job()));
    const RenderedPage page = printed(*report);
    QCOMPARE(textOf(page, QStringLiteral("p1")), QStringLiteral("品名1 / 规格1"));
    QCOMPARE(textOf(page, QStringLiteral("p3")), QStringLiteral("品名3"));
    QCOMPARE(textOf(page, QStringLiteral("d1")), QStringLiteral("ZX1"));
    QCOMPARE(textOf(page, QStringLiteral("ddno")), QStringLiteral("DD-1"));
    QCOMPARE(textOf(page, QStringLiteral("wz")), QStringLiteral("www.bgs.cn"));
    QCOMPARE(textOf(page, QStringLiteral("gslxr")), QString()); // a new note leaves the contact out
    // From 00005670 across m1..m8, the fifth box holds 伍.
    QCOMPARE(textOf(page, QStringLiteral("m5")), QStringLiteral("伍"));
}

void TestNoteFormatFiller::pavrinBarcodeCarriesTheNumber()
{
    Fixture f;
    const QString format = QStringLiteral("Pavrin格式");
    auto report = f.load(format);
    // The template itself declares shdbc as a Code128 barcode before any fill.
    QCOMPARE(report->findObject(QStringLiteral("shdbc"))->kind, ReportObject::Kind::Barcode);
    QCOMPARE(report->findObject(QStringLiteral("shdbc"))->barcodeType, BarcodeType::Code128);
    QVERIFY(f.fillNew(*report, format, f.job()));
    const RenderedPage page = printed(*report);
    const QList<const PageItem *> codes = page.find(QStringLiteral("shdbc"));
    QCOMPARE(codes.size(), 1);
    QCOMPARE(codes.first()->text(), QStringLiteral("2024030007"));
    // Non-null modules show that the bar pattern was built, not only the text.
    QVERIFY(!codes.first()->modules.isNull());
    QCOMPARE(textOf(page, QStringLiteral("shdno")), QStringLiteral("2024030007"));
}

void TestNoteFormatFiller::capitalsFunction()
{
    auto report = NoteReportFactory::create();
    // The template is given inline: one call with 56.7 and one lower-case call with no argument.
    QVERIFY(report
                ->load("<report version=\"1\"><band type=\"summary\" height=\"10\">"
                       "<text name=\"a\" x=\"0\" y=\"0\" w=\"80\" h=\"10\">[XiaoToDaMoney(56.7)]</text>"
                       "<text name=\"b\" x=\"0\" y=\"0\" w=\"80\" h=\"10\">[xiaotodamoney()]</text>"
                       "</band></report>")
                .ok());
    const RenderedPage page = printed(*report);
    // Compared with AmountToCapitals, so the template function and the library function must
    // agree.
    QCOMPARE(textOf(page, QStringLiteral("a")), AmountToCapitals(56.7));
    // The call without an argument prints an empty text.
    QCOMPARE(textOf(page, QStringLiteral("b")), QString());
}

QTEST_GUILESS_MAIN(TestNoteFormatFiller)
#include "tst_noteformatfiller.moc"
