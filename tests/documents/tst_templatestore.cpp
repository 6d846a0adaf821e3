/*
 * Tests how stored print templates are found, loaded, saved and listed, and whether the shipped
 * ones print correctly. Each test seeds the template table bbmc through TestDb and the builders,
 * then reads it back with TemplateStore, either as raw bytes or loaded into a Report. A loaded
 * Report is filled with bound queries, rows, texts and pictures, and build() renders it into pages
 * whose items the tests inspect by object name. Some tests export the rendered pages to PDF with
 * ReportPrinter and read the file back with pdftotext when it is installed; if it is missing,
 * those checks are skipped rather than failed.
 */
#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "platform/report/pagepainter.h"
#include "platform/report/report.h"
#include "platform/report/reportprinter.h"
#include "store/settingsrecord.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{

// A minimal template whose summary band holds one text object "t"; tests use it as known content
// to compare bytes and to see whether a load replaced a report.
const QByteArray Tiny = "<report version=\"1\"><band type=\"summary\" height=\"10\">"
                        "<text name=\"t\" x=\"0\" y=\"0\" w=\"50\" h=\"10\">小</text></band></report>";

// What the issuing code does for a new note: the customer row as header, the delivered
// working lines as rows, the ordinary objects filled by name.
Report fillDeliveryNote(TestDb &db, int lineCount)
{
    // Seeds the customer whose row becomes the note's header; the name is used again below as the
    // bound filter for both queries.
    const int psid =
        build::customer(db.db(), QStringLiteral("华联超市"), 0,
                        {{QStringLiteral("送货地址"), QStringLiteral("广州市天河区中山大道 88 号")},
                         {QStringLiteral("联系人"), QStringLiteral("王经理")},
                         {QStringLiteral("联系电话"), QStringLiteral("020-88886666")},
                         {QStringLiteral("订单号码"), QStringLiteral("DD240301")}});
    // Each line i gets quantity 100 + i at 3.125, so with three lines the amounts are 315.625,
    // 318.75 and 321.875, totalling 956.25.
    for (int i = 1; i <= lineCount; ++i)
        build::workingLine(
            db.db(), psid, QStringLiteral("华联超市"),
            {{QStringLiteral("商品编号"), QStringLiteral("ZX%1").arg(i, 3, 10, QLatin1Char('0'))},
             {QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
             {QStringLiteral("规格型号"), QStringLiteral("K=K 60x40x30")},
             {QStringLiteral("单位"), QStringLiteral("个")},
             {QStringLiteral("数量"), 100 + i},
             {QStringLiteral("售价"), 3.125},
             {QStringLiteral("平方价"), 3.125},
             {QStringLiteral("金额"), (100 + i) * 3.125}});

    Report report;
    // Loads whichever format the settings name as default; a failure only warns, so callers must
    // check isLoaded() or the build result themselves.
    const Result<bool> loaded =
        TemplateStore(db.db()).loadInto(report, SettingsRecord::load(db.db()).defaultFormat());
    if (!loaded.ok() || !loaded.value())
        qWarning() << "delivery note template not loaded" << loaded.error();

    QSqlQuery head(db.db());
    head.prepare(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = :kmc"));
    head.bindValue(QStringLiteral(":kmc"), QStringLiteral("华联超市"));
    head.exec();
    // Moves the query onto its one row before it is handed to the report as the header dataset.
    head.next();
    report.bindQuery(QStringLiteral("xhbdbst"), head);
    QSqlQuery lines(db.db());
    // Only lines with a nonzero quantity are delivered, in id order, which fixes the row order
    // that memo22 and page splitting are checked against.
    lines.prepare(QStringLiteral("SELECT * FROM cust_sp WHERE ((数量 > 0) OR (数量 < 0)) AND 客户名称 = :kmc "
                                 "ORDER BY id"));
    lines.bindValue(QStringLiteral(":kmc"), QStringLiteral("华联超市"));
    lines.exec();
    report.bindQuery(QStringLiteral("sdbst"), lines);

    report.setText(QStringLiteral("gsmc"), QStringLiteral("本公司纸品包装厂"));
    report.setText(QStringLiteral("gsdz"), QStringLiteral("东莞市长安镇工业路 1 号"));
    report.setText(QStringLiteral("dhcz"), QStringLiteral("电话: 0769-85550000 传真: 0769-85550001"));
    report.setText(QStringLiteral("gslxr"), QStringLiteral("李小姐"));
    report.setText(QStringLiteral("shrq"), QStringLiteral("2024年03月05日"));
    report.setText(QStringLiteral("shdno"), QStringLiteral("2403050001"));
    report.setText(QStringLiteral("dxje"), QStringLiteral("壹仟叁佰伍拾元零壹角贰分"));
    report.setText(QStringLiteral("kdr"), QStringLiteral("管理员"));
    report.setText(QStringLiteral("shr"), QStringLiteral("张师傅"));
    report.setText(QStringLiteral("shdbz"), QStringLiteral("请核对货物数量与规格，如有异议请于三日内提出。"));
    // Shows the unit price with three decimals, so 3.125 prints as "3.125" rather than a rounded
    // value.
    report.setFormat(QStringLiteral("memo22"), QStringLiteral("%2.3n"));
    const QStringList digits = {QStringLiteral("零"), QStringLiteral("零"), QStringLiteral("壹"),
                                QStringLiteral("叁"), QStringLiteral("伍"), QStringLiteral("零"),
                                QStringLiteral("壹"), QStringLiteral("贰")};
    // The digit boxes m1 to m8 are filled only when the template has M1; digits.at(i) goes to
    // m(i+1), so m3 receives 壹.
    if (report.hasObject(QStringLiteral("M1")))
        for (int i = 0; i < 8; ++i)
            report.setText(QStringLiteral("m%1").arg(i + 1), digits.at(i));
    // A plain 60 x 40 image gives the picture object gsbz something to draw without reading a
    // file.
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    report.setPicture(QStringLiteral("gsbz"), logo);
    return report;
}

} // namespace

// Each slot builds its own TestDb, so no test depends on rows left by another.
class TestTemplateStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsTemplatesIgnoringCase();
    void emptyOrMissingLoadsNothing();
    void brokenStoredTemplateIsAnError();
    void namesFollowSortKey();
    void shippedDeliveryNoteHasEveryObject();
    void shippedDeliveryNotePrints();
    void longValuesPrintWhole_data();
    void longValuesPrintWhole();
    void saveWritesTheRowThatIsRead();
};

void TestTemplateStore::findsTemplatesIgnoringCase()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // Only the plain note of the shipped formats stays, so that the names below are the test's own.
    db.exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 <> '送货单'"));
    // Two rows whose names differ only in letter case: the lookups below use a third casing and
    // must still return Tiny, the first one stored.
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("Pavrin格式")}, {QStringLiteral("bc"), Tiny}});
    // A name imported twice: the first stored wins.
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("PAVRIN格式")},
                {QStringLiteral("bc"), QByteArray("other")}});
    TemplateStore store(db.db());
    // bytes() returns a Result whose value is the stored template, matched case-insensitively.
    QCOMPARE(store.bytes(QStringLiteral("pavrin格式")).value(), Tiny);
    Report report;
    const Result<bool> loaded = store.loadInto(report, QStringLiteral("PAVRIN格式"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
    QVERIFY(loaded.value());
    // Object "t" exists only in Tiny, so finding it proves the report now holds that template.
    QVERIFY(report.hasObject(QStringLiteral("t")));
    // The name is bound, never pasted into the statement.
    QCOMPARE(store.bytes(QStringLiteral("x' OR '1'='1")).value(), QByteArray());
}

void TestTemplateStore::saveWritesTheRowThatIsRead()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("Pavrin格式")},
                {QStringLiteral("bc"), QByteArray("old")}});
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("PAVRIN格式")},
                {QStringLiteral("bc"), QByteArray("twin")}});
    // Same pair of case-twins as above; save() must overwrite the row that bytes() returns and
    // leave the other untouched.
    TemplateStore store(db.db());
    const int rows = db.count(QStringLiteral("bbmc"));
    QVERIFY(store.save(QStringLiteral("pavrin格式"), Tiny).ok());
    QCOMPARE(store.bytes(QStringLiteral("Pavrin格式")).value(), Tiny);
    // The uppercase twin still holds "twin", so exactly one row was rewritten.
    QCOMPARE(db.value(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = 'PAVRIN格式'")).toByteArray(),
             QByteArray("twin"));
    // An unknown name adds a row instead of failing.
    QVERIFY(store.save(QStringLiteral("新格式"), Tiny).ok());
    QCOMPARE(db.count(QStringLiteral("bbmc")), rows + 1);
    // Saving empty bytes is refused.
    QVERIFY(!store.save(QStringLiteral("新格式"), QByteArray()).ok());
}

void TestTemplateStore::emptyOrMissingLoadsNothing()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    build::row(db.db(), QStringLiteral("bbmc"), {{QStringLiteral("报表名称"), QStringLiteral("空白")}});
    TemplateStore store(db.db());
    // A row with no template bytes, a name with no row, and an empty name all load successfully
    // with value false.
    for (const QString &name : {QStringLiteral("空白"), QStringLiteral("没有这个格式"), QString()}) {
        Report report;
        // Tiny is preloaded so the later hasObject check shows that a load returning false leaves
        // the report's previous content in place.
        QVERIFY(report.load(Tiny).ok());
        const Result<bool> loaded = store.loadInto(report, name);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
        QVERIFY(!loaded.value());
        QVERIFY(report.hasObject(QStringLiteral("t"))); // left as it was
    }
}

void TestTemplateStore::brokenStoredTemplateIsAnError()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // Bytes that the report cannot load: the load must fail with a message that begins by naming
    // the template.
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("旧格式")},
                {QStringLiteral("bc"), QByteArray("TPF0\x0bTfrxReport", 15)}});
    Report report;
    const Result<bool> loaded = TemplateStore(db.db()).loadInto(report, QStringLiteral("旧格式"));
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error().startsWith(QStringLiteral("打印格式“旧格式”无法使用：")),
             qPrintable(loaded.error()));
}

void TestTemplateStore::namesFollowSortKey()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // Only the shipped 送货单 is kept, so the expected list contains nothing but this test's rows.
    db.exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 <> '送货单'"));
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("客户格式")},
                {QStringLiteral("排序"), QStringLiteral("05")}});
    // Other documents' templates are no delivery-note formats.
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("采购单")},
                {QStringLiteral("排序"), QStringLiteral("04")}});
    build::row(db.db(), QStringLiteral("bbmc"),
               {{QStringLiteral("报表名称"), QStringLiteral("Ondrak格式")},
                {QStringLiteral("排序"), QStringLiteral("02")}});
    build::row(db.db(), QStringLiteral("bbmc"), {{QStringLiteral("报表名称"), QStringLiteral("导入格式")}});
    const Result<QStringList> names = TemplateStore(db.db()).names();
    QVERIFY2(names.ok(), qPrintable(names.error()));
    // The row without a sort key comes first and 02 precedes 05; 采购单 does not appear although it
    // has a key of its own.
    QCOMPARE(names.value(), (QStringList{QStringLiteral("导入格式"), QStringLiteral("送货单"),
                                         QStringLiteral("Ondrak格式"), QStringLiteral("客户格式")}));
}

void TestTemplateStore::shippedDeliveryNoteHasEveryObject()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    Report report = fillDeliveryNote(db, 3);
    // Fails here if the default format did not load, since fillDeliveryNote only warns.
    QVERIFY(report.isLoaded());
    const QStringList names = {"gsbz", "kdr",   "shr",  "shdbz", "memo22", "gsmc", "gsdz",
                               "dhcz", "gslxr", "shrq", "shdno", "dxje",   "M1",   "m1",
                               "m2",   "m3",    "m4",   "m5",    "m6",     "m7",   "m8"};
    for (const QString &name : names)
        QVERIFY2(report.hasObject(name), qPrintable(name));
    // The logo slot must be a picture object, otherwise setPicture would have had nothing to fill.
    QCOMPARE(report.findObject(QStringLiteral("gsbz"))->kind, ReportObject::Kind::Picture);

    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    // Three lines fit on one page, so every named object must appear on that single page.
    QCOMPARE(doc.value().pages.size(), 1);
    const RenderedPage &page = doc.value().pages.first();
    for (const QString &name : names)
        QVERIFY2(!page.find(name).isEmpty(), qPrintable(name));
    // One memo22 text per delivered line, each the unit price formatted with three decimals.
    QCOMPARE(page.texts(QStringLiteral("memo22")),
             (QStringList{QStringLiteral("3.125"), QStringLiteral("3.125"), QStringLiteral("3.125")}));
    // The total is the sum of the three line amounts: 315.625 + 318.75 + 321.875 = 956.25.
    QCOMPARE(page.texts(QStringLiteral("hjje")), QStringList{QStringLiteral("956.25")});
    QCOMPARE(page.texts(QStringLiteral("m3")), QStringList{QStringLiteral("壹")});
    QVERIFY(page.items.size() > 60);
    bool customerPrinted = false;
    for (const PageItem &item : page.items)
        customerPrinted = customerPrinted || item.text() == QStringLiteral("华联超市");
    QVERIFY(customerPrinted);
}

void TestTemplateStore::shippedDeliveryNotePrints()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // With 25 lines the body no longer fits on one page, which exercises repeated headers and a
    // total printed only at the end.
    Report report = fillDeliveryNote(db, 25);
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    const QList<RenderedPage> &pages = doc.value().pages;
    QVERIFY(pages.size() >= 3);
    int rows = 0;
    for (const RenderedPage &page : pages) {
        // Company block, customer block and column header on every page; totals on the last only.
        QCOMPARE(page.texts(QStringLiteral("shdno")), QStringList{QStringLiteral("2403050001")});
        QVERIFY(!page.texts(QStringLiteral("kdr")).isEmpty());
        rows += page.texts(QStringLiteral("memo22")).size();
        // The total belongs to the last page only; comparing addresses identifies that page within
        // the list.
        QCOMPARE(page.texts(QStringLiteral("hjje")).size(), &page == &pages.last() ? 1 : 0);
    }
    QCOMPARE(rows, 25);

    // The PDF goes into the test database's folder unless the TRFP_KEEP_PDF environment variable
    // names another path to keep it.
    const QString pdf = qEnvironmentVariable("TRFP_KEEP_PDF", db.dir() + QStringLiteral("/送货单.pdf"));
    const Status written = ReportPrinter::exportPdf(doc.value(), pdf);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    const QImage first = PagePainter::image(doc.value(), 0, 60);
    // 241 mm / 25.4 × 60 ≈ 569.3 and 140 mm / 25.4 × 60 ≈ 330.7, rounded to 569 × 331 pixels.
    QCOMPARE(first.size(), QSize(569, 331)); // 241 x 140 mm at 60 dpi

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the PDF text is not checked");
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("本公司纸品包装厂")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("华联超市")));
    QVERIFY(text.contains(QStringLiteral("收货人签字")));
    // pdftotext ends every page with a form feed, so the count must equal the number of rendered
    // pages.
    QCOMPARE(text.count(QLatin1Char('\f')), int(pages.size()));
}

namespace
{

// A word of pdftotext's -bbox output, in points from the page's top left.
struct PdfWord {
    int page;
    QRectF box;
    QString text;
};

// Returns an empty list when pdftotext does not finish within 30 s; the caller treats an empty
// list as a failure.
QList<PdfWord> pdfWords(const QString &pdf)
{
    QList<PdfWord> words;
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return words;
    QXmlStreamReader xml(p.readAllStandardOutput());
    // Starts at -1 so the first <page> element becomes page 0, matching the index into the
    // rendered pages.
    int page = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page"))
            ++page;
        if (xml.name() != QLatin1String("word"))
            continue;
        const auto a = xml.attributes();
        const QRectF box(QPointF(a.value("xMin").toDouble(), a.value("yMin").toDouble()),
                         QPointF(a.value("xMax").toDouble(), a.value("yMax").toDouble()));
        // readElementText() consumes the word element, so the loop continues with the element that
        // follows it.
        words.append({page, box, xml.readElementText()});
    }
    return words;
}

} // namespace

void TestTemplateStore::longValuesPrintWhole_data()
{
    QTest::addColumn<QString>("name");
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // Every template the program ships, the other documents' and the labels' too.
    QSqlQuery q(db.db());
    // One data row per stored template, ordered by 编号, named after the template so a failure shows
    // which one.
    QVERIFY(q.exec(QStringLiteral("SELECT 报表名称 FROM bbmc ORDER BY 编号")));
    while (q.next())
        QTest::newRow(qPrintable(q.value(0).toString())) << q.value(0).toString();
}

// Every shipped template prints a 13-digit code, a 40-character product name and a 9-digit amount
// whole: in the PDF each of them lies inside the box the template gives it, nothing past its edge.
void TestTemplateStore::longValuesPrintWhole()
{
    QFETCH(QString, name);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the PDF is not read back");
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    const QString code = QStringLiteral("6901234567892");
    // Ten characters repeated four times, giving the 40-character name that the next check
    // confirms.
    const QString product = QStringLiteral("加厚五层防潮瓦楞纸箱").repeated(4);
    const double amount = 1234567.89;
    QCOMPARE(product.size(), 40);

    Report report;
    const Result<bool> loaded = TemplateStore(db.db()).loadInto(report, name);
    QVERIFY2(loaded.ok() && loaded.value(), qPrintable(loaded.error()));
    // Each dataset the template reads gets one row with the long values in their fields.
    static const QRegularExpression field(QStringLiteral("(\\w+)\\.\"([^\"]+)\""));
    QHash<QString, QVariantMap> rows;
    for (const ReportBand &band : report.layout().bands)
        for (const ReportObject &o : band.objects)
            for (auto m = field.globalMatch(o.text); m.hasNext();) {
                const auto hit = m.next();
                const QString f = hit.captured(2);
                rows[hit.captured(1)][f] = f == u"商品编号"      ? QVariant(code)
                                           : f == u"名称"        ? QVariant(product)
                                           : f.contains(u"金额") ? QVariant(amount)
                                                                 : QVariant();
            }
    // Each dataset receives exactly one row, so each long value is printed at most once per
    // referencing object.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        report.bindRows(it.key(), {it.value()});
    // The fixed layouts and the labels have their rows written by the program.
    report.setText(QStringLiteral("p1"), product);
    report.setText(QStringLiteral("mc1"), product);
    report.setText(QStringLiteral("d1"), code);
    // Templates that have d1 receive nine digits with no decimal point; the others receive the
    // amount with two decimals.
    report.setText(QStringLiteral("je1"), report.hasObject(QStringLiteral("d1"))
                                              ? QStringLiteral("123456789")
                                              : QStringLiteral("1234567.89"));
    // Registers the functions the notes' templates call, so templates that use them build as they
    // would when issuing.
    NoteReportFactory::registerFunctions(report);
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QList<QPair<int, const PageItem *>> shown;
    for (int page = 0; page < doc.value().pages.size(); ++page)
        for (const PageItem &item : doc.value().pages[page].items) {
            QString text = item.text();
            // Commas are stripped before the amount check, so a grouped 1,234,567.89 still
            // matches; the other two values must appear unchanged.
            if (item.object.kind == ReportObject::Kind::Text &&
                (text == code || text == product || text.remove(u',').contains(u"1234567")))
                shown.append({page, &item});
        }
    // Some templates print none of the three values, and there is nothing to measure for them.
    if (shown.isEmpty())
        QSKIP("this template shows no code, name or amount of a line");
    const QString pdf = db.dir() + QStringLiteral("/long.pdf");
    QVERIFY(ReportPrinter::exportPdf(doc.value(), pdf).ok());
    const QList<PdfWord> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());

    // Converts the item's millimetres into the points pdftotext reports: 1 mm ≈ 2.835 pt.
    constexpr double Pt = 72.0 / 25.4;
    for (const auto &[page, shownItem] : shown) {
        {
            const PageItem &item = *shownItem;
            const QRectF box(item.rect().topLeft() * Pt, item.rect().size() * Pt);
            // The words of its value that start in the box end in it too: a cut text would run on.
            QString found;
            for (const PdfWord &w : words) {
                // A word belongs to the item only if its vertical centre lies within the box and
                // it starts no more than 1 pt before the box's left edge.
                if (w.page != page || w.box.center().y() < box.top() || w.box.center().y() > box.bottom())
                    continue;
                if (w.box.left() < box.left() - 1 || w.box.left() > box.right())
                    continue;
                // Words that are not part of the item's own text, such as labels beside it, are
                // ignored.
                if (!item.text().contains(w.text))
                    continue;
                found += w.text;
                // A 1 pt tolerance on both sides absorbs rounding between the layout and the PDF
                // coordinates.
                QVERIFY2(w.box.left() >= box.left() - 1 && w.box.right() <= box.right() + 1,
                         qPrintable(QStringLiteral("%1 “%2” past its box").arg(item.name(), w.text)));
            }
            // If fewer characters come back than were set, part of the value was cut off or drawn
            // outside the box.
            QVERIFY2(found.size() >= item.text().size(),
                     qPrintable(QStringLiteral("%1: read back “%2”").arg(item.name(), found)));
        }
    }
}

QTEST_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
