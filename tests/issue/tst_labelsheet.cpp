/*
 * Checks LabelSheet, which lays out a page of price labels for one product from a stored template.
 * The tests cover parsing the label count, how many label slots a page shows, and that each build
 * starts again from the template. They also check that printed barcodes scan back and that the
 * template survives export, edit and re-import. Each test gets its own TestDb, builds a product
 * map, and inspects the RenderedPage items by name, as numbered slots such as barcode1 to
 * barcode60. ZX_USE_UTF8 comes before the ZXing headers so that read.text() yields a std::string
 * for fromStdString.
 */
#define ZX_USE_UTF8
#include "issue/labelsheet.h"
#include "platform/report/pagepainter.h"
#include "platform/report/reportprinter.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <ZXing/ReadBarcode.h>

namespace
{

QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// A price of 12.5 shows on a label as 12.50.
QVariantMap product(const QString &code)
{
    return {{col(u"商品编号"), code}, {col(u"名称"), QStringLiteral("彩盒")}, {col(u"售价"), 12.5}};
}

// Counts item names made of the object name followed by a positive number: 'barcode12' counts,
// while 'barcode' (empty rest, toInt 0) and 'barcodeX' do not. The tests expect hidden slots to be
// absent from page.items, so this count is the number of labels shown.
QStringList visibleSlots(const RenderedPage &page, const QString &object)
{
    QStringList out;
    for (const PageItem &item : page.items)
        if (item.name().startsWith(object) && item.name().mid(object.size()).toInt() > 0)
            out << item.name();
    return out;
}

} // namespace

class TestLabelSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void labelCount_data();
    void labelCount();
    void slotsShown_data();
    void slotsShown();
    void everyPrintStartsFromTheTemplate();
    void barcodesScan_data();
    void barcodesScan();
    void templateOutAndBackIn();
};

// Spaces are trimmed, full-width digits are accepted, and counts above 60 are capped at 60 rather
// than refused. Zero, negatives, fractions and Chinese numerals get the range message, and empty
// text gets its own message.
void TestLabelSheet::labelCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // 0: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("请先输入打印条码数量!");
    QTest::newRow("one") << QStringLiteral("1") << 1 << QString();
    QTest::newRow("sixty") << QStringLiteral(" 60 ") << 60 << QString();
    QTest::newRow("above sixty") << QStringLiteral("75") << 60 << QString();
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 12 << QString();
    QTest::newRow("zero") << QStringLiteral("0") << 0 << QStringLiteral("打印条码数量要输入 1~60 的整数！");
    QTest::newRow("negative") << QStringLiteral("-3") << 0
                              << QStringLiteral("打印条码数量要输入 1~60 的整数！");
    QTest::newRow("fraction") << QStringLiteral("2.5") << 0
                              << QStringLiteral("打印条码数量要输入 1~60 的整数！");
    QTest::newRow("text") << QStringLiteral("十") << 0 << QStringLiteral("打印条码数量要输入 1~60 的整数！");
}

void TestLabelSheet::labelCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, message);
    const Result<int> n = LabelSheet::labelCount(text);
    if (count == 0) {
        QVERIFY(!n.ok());
        QCOMPARE(n.error(), message);
    } else {
        QVERIFY(n.ok());
        QCOMPARE(n.value(), count);
    }
}

void TestLabelSheet::slotsShown_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("60") << 60 << 60;
    QTest::newRow("75 prints the page of 60") << 75 << 60;
}

// A count of 75 still yields one page with 60 slots of each kind, and barcode{shown + 1} must not
// exist.
void TestLabelSheet::slotsShown()
{
    QFETCH(int, count);
    QFETCH(int, shown);
    TestDb t;
    const auto n = LabelSheet::labelCount(QString::number(count));
    QVERIFY(n.ok());
    const auto doc = LabelSheet(t.db()).build(product(QStringLiteral("A100")), n.value());
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.size(), 1);
    const RenderedPage &page = doc.value().pages.first();
    for (const QString object : {"barcode", "sj", "je", "y", "mc"})
        QCOMPARE(visibleSlots(page, object).size(), shown);
    QCOMPARE(page.texts(QStringLiteral("mc1")), QStringList{QStringLiteral("彩盒")});
    QCOMPARE(page.texts(QStringLiteral("je1")), QStringList{QStringLiteral("12.50")});
    QCOMPARE(page.texts(QStringLiteral("barcode1")), QStringList{QStringLiteral("A100")});
    QCOMPARE(page.find(QStringLiteral("barcode%1").arg(shown)).size(), 1);
    QCOMPARE(page.find(QStringLiteral("barcode%1").arg(shown + 1)).size(), 0);
}

// A second build on the same object with more labels than the first must show all 60, so the first
// build's hidden slots do not carry over.
void TestLabelSheet::everyPrintStartsFromTheTemplate()
{
    TestDb t;
    LabelSheet labels(t.db());
    QVERIFY(labels.build(product(QStringLiteral("A100")), 3).ok());
    const auto again = labels.build(product(QStringLiteral("A100")), 60);
    QVERIFY(again.ok());
    QCOMPARE(visibleSlots(again.value().pages.first(), QStringLiteral("barcode")).size(), 60);
}

// A 13-digit code with a valid check digit prints as EAN-13; a bad check digit, or any other
// characters, fall back to Code 128.
void TestLabelSheet::barcodesScan_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("format");
    QTest::newRow("valid EAN-13") << QStringLiteral("6901234567892") << int(ZXing::BarcodeFormat::EAN13);
    QTest::newRow("13 digits, wrong check digit")
        << QStringLiteral("6901234567891") << int(ZXing::BarcodeFormat::Code128);
    QTest::newRow("code with a quote") << QStringLiteral("A'01-x") << int(ZXing::BarcodeFormat::Code128);
}

// The label sheet printed to PDF and rasterised at 300 dpi (the page as painted when poppler is
// not there): the first label's barcode reads back as the product code, in the symbology chosen.
void TestLabelSheet::barcodesScan()
{
    QFETCH(QString, code);
    QFETCH(int, format);
    TestDb t;
    const auto doc = LabelSheet(t.db()).build(product(code), 2);
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QImage page;
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!pdftoppm.isEmpty()) {
        const QString pdf = t.dir() + QStringLiteral("/labels.pdf");
        QVERIFY(ReportPrinter::exportPdf(doc.value(), pdf).ok());
        QCOMPARE(QProcess::execute(pdftoppm,
                                   {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                    QStringLiteral("-singlefile"), pdf, t.dir() + QStringLiteral("/labels")}),
                 0);
        QVERIFY(page.load(t.dir() + QStringLiteral("/labels.png")));
    } else {
        page = PagePainter::image(doc.value(), 0, 300);
    }
    // ZXing's Lum view needs one byte per pixel.
    page = page.convertToFormat(QImage::Format_Grayscale8);
    // About 11.81 pixels per millimetre at 300 dpi; the crop at 5 mm, 5 mm, 50 × 19 mm becomes the
    // rectangle (59, 59, 590, 224) in pixels.
    const double px = 300 / 25.4;
    const QImage label = page.copy(QRect(int(5 * px), int(5 * px), int(50 * px), int(19 * px)));
    // bytesPerLine is passed as the row stride, because QImage rows can be padded past width
    // bytes.
    const ZXing::ImageView view(label.constBits(), label.width(), label.height(), ZXing::ImageFormat::Lum,
                                int(label.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Only the two symbologies LabelSheet chooses between are searched, so format() shows which
    // one it picked.
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::Code128);
    const ZXing::Result read = ZXing::ReadBarcode(view, hints);
    QVERIFY(read.isValid());
    QCOMPARE(QString::fromStdString(read.text()), code);
    QCOMPARE(int(read.format()), format);
}

// Exports the template, changes a caption in the XML, and imports it again. The next build must
// use the new text, and a truncated file must be refused while the stored template stays usable.
void TestLabelSheet::templateOutAndBackIn()
{
    TestDb t;
    LabelSheet labels(t.db());
    const QString path = t.dir() + QStringLiteral("/条码标签.xml");
    QVERIFY(labels.exportTemplate(path).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    xml.replace("售价：", "单价：");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    QVERIFY(labels.importTemplate(path).ok());
    // Exactly one row, so import replaces the stored template rather than adding a second one.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = '条码标签'")).toInt(), 1);
    const auto doc = labels.build(product(QStringLiteral("A100")), 1);
    QVERIFY(doc.ok());
    QCOMPARE(doc.value().pages.first().texts(QStringLiteral("sj1")), QStringList{QStringLiteral("单价：")});

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<report version=\"1\"><band");
    file.close();
    const Status broken = labels.importTemplate(path);
    QVERIFY(!broken.ok());
    QVERIFY(labels.build(product(QStringLiteral("A100")), 1).ok()); // the stored one stays
}

QTEST_MAIN(TestLabelSheet)
#include "tst_labelsheet.moc"
