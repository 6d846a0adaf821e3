/*
 * Prints a stored note through each shipped format to PDF, rasterises the page with pdftoppm,
 * reads its Code 128 barcode with ZXing, and signs the note back with the number read. ZX_USE_UTF8
 * is defined before any ZXing header so the library's UTF-8 text handling is selected. The test is
 * skipped when pdftoppm is not installed. Two notes whose numbers differ only in the order of
 * their last two digits make sure the decoded number marks the printed note and leaves the other
 * one alone.
 */
#define ZX_USE_UTF8
#include "issue/notepdfexport.h"
#include "records/notestatusservice.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <ZXing/ReadBarcode.h>

// The whole road of a signed copy: a note printed through a shipped format, the paper read by a
// scanner, and the number it reads marking the note. The page is rasterised as a printer would
// put it on paper and decoded with no hint where the barcode sits.
class TestScanSignBack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printedNumberSignsTheNoteBack_data();
    void printedNumberSignsTheNoteBack();
};

void TestScanSignBack::printedNumberSignsTheNoteBack_data()
{
    QTest::addColumn<QString>("format");
    // One data row per format name, each turned from UTF-8 into the format string that
    // exportStoredNotePdf receives.
    for (const char *name : {"送货单", "Korvex格式(套打)", "Lumbra格式(套打)", "Tessil送货格式",
                             "Tessil收据格式", "Ondrak格式", "Ondrak格式(不打单价)", "Pavrin格式"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestScanSignBack::printedNumberSignsTheNoteBack()
{
    QFETCH(QString, format);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The logged-in user is the one expected in 签回人员 after the scan.
    t.loginAs(QStringLiteral("小李"), QStringLiteral("操作"));
    t.setNow(QDateTime(QDate(2024, 3, 8), QTime(9, 15, 0)));
    // A second note whose number differs in one digit: a misread would mark the wrong one.
    for (const char *no : {"2024030017", "2024030071"})
        build::note(t.db(), QString::fromLatin1(no),
                    {{QStringLiteral("客户名称"), QStringLiteral("华联超市")},
                     {QStringLiteral("状态"), QStringLiteral("已打印")},
                     {QStringLiteral("总金额"), 411.5}});
    // Only the first note gets a line, since only it is printed.
    build::noteLine(t.db(), QStringLiteral("2024030017"), 1,
                    {{QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
                     {QStringLiteral("数量"), 100},
                     {QStringLiteral("售价"), 4.115},
                     {QStringLiteral("金额"), 411.5}});

    const QString pdf = t.dir() + QStringLiteral("/note.pdf");
    const Status exported = exportStoredNotePdf(t.ctx(), QStringLiteral("2024030017"), format, pdf);
    QVERIFY2(exported.ok(), qPrintable(exported.error()));
    const QString png = t.dir() + QStringLiteral("/note");
    // Renders the PDF at 300 dpi in grayscale as one PNG; with -singlefile pdftoppm writes
    // note.png with no page suffix.
    QCOMPARE(
        QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png}),
        0);
    QImage page;
    QVERIFY(page.load(png + QStringLiteral(".png")));
    // Converted to 8-bit grayscale so each pixel is one byte, matching the Lum format given to
    // ZXing.
    page = page.convertToFormat(QImage::Format_Grayscale8);
    // bytesPerLine is passed as the row stride because QImage rows may be padded beyond the width.
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                int(page.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Only Code 128 is allowed; no region is given, so the whole page is searched.
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::Result read = ZXing::ReadBarcode(view, hints);
    QVERIFY(read.isValid());
    const QString scanned = QString::fromStdString(read.text());
    QCOMPARE(scanned, QStringLiteral("2024030017"));

    NoteStatusService service(t.ctx());
    // The scanned text goes in exactly as the reader returned it, as it would from a scanner.
    const Result<QString> marked = service.signBackScanned(scanned);
    QVERIFY2(marked.ok(), qPrintable(marked.error()));
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = '2024030017'").toString(),
             QStringLiteral("已签回"));
    QCOMPARE(t.value("SELECT 签回人员 FROM shd WHERE 送货单号 = '2024030017'").toString(),
             QStringLiteral("小李"));
    // The near-twin note must keep 已打印.
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = '2024030071'").toString(),
             QStringLiteral("已打印"));
}

QTEST_MAIN(TestScanSignBack)
#include "tst_scansignback.moc"
