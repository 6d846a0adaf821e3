/*
 * Checks the output side of reports. A three-row template is built into a RenderedDocument,
 * PagePainter rasterises its pages at a chosen resolution, ReportPrinter writes PDF files, and
 * ReportPreview shows a built document with paging, zoom and export. Raster checks find dark
 * pixels and convert their rows and columns back to millimetres, so positions can be compared
 * across resolutions. The last test shows that a background picture appears in the painted image
 * but not in the PDF.
 */
#include "platform/report/pagepainter.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportprinter.h"
#include "support/recordingmessenger.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Three pages of one line each, with a spaced title and a barcode.
const QByteArray Paged = R"(<report version="1">
  <page paper="A5" orientation="landscape" margins="10 10 10 10"/>
  <band type="pageheader" height="20">
    <text name="title" x="0" y="0" w="120" h="20" size="20" align="center" spacing="6">送货单</text>
    <barcode name="code" x="130" y="0" w="60" h="18" type="code128">[d."no"]</barcode>
  </band>
  <band type="data" dataset="d" height="100">
    <text name="no" x="0" y="0" w="190" h="10">[d."no"]</text>
  </band>
</report>)";

// Returns an empty document if the template does not load. A5 turned is 148 mm high, leaving 128
// mm inside the margins: the 20 mm header plus one 100 mm data band fits but a second would not,
// so each of the three rows gets its own page.
RenderedDocument build()
{
    Report report;
    if (!report.load(Paged).ok())
        return {};
    report.bindRows(QStringLiteral("d"), {{{QStringLiteral("no"), QStringLiteral("A-1")}},
                                          {{QStringLiteral("no"), QStringLiteral("A-2")}},
                                          {{QStringLiteral("no"), QStringLiteral("A-3")}}});
    return report.build().value();
}

// Left and right ink columns of the image between two rows, left of `maxMm`, in millimetres.
QPair<double, double> inkColumns(const QImage &image, int top, int bottom, double dpi, double maxMm = 1000)
{
    // With no ink the left stays at the image width and the right at −1. Only columns left of
    // maxMm are scanned, clamped to the image width; at 100 dpi, 138 mm is column 543.
    int left = image.width(), right = -1;
    const int end = std::min(image.width(), int(maxMm / 25.4 * dpi));
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < end; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Pixel columns convert to millimetres by 25.4 / dpi.
    return {left * 25.4 / dpi, right * 25.4 / dpi};
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawingDoesNotDependOnResolution();
    void turnedTextRunsDownItsRect();
    void pdfHasOnePagePerBuiltPage();
    void previewNavigatesZoomsAndExports();
    void backgroundLinesUpButNeverPrints();
};

void TestReportOutput::drawingDoesNotDependOnResolution()
{
    const RenderedDocument doc = build();
    QCOMPARE(doc.pages.size(), 3);
    QCOMPARE(doc.pageSize, QSizeF(210, 148));
    const QImage low = PagePainter::image(doc, 0, 100);
    const QImage high = PagePainter::image(doc, 0, 300);
    // 210 × 148 mm at 100 dpi are 826.8 × 582.7 pixels, which come out as 827 × 583.
    QCOMPARE(low.size(), QSize(827, 583));
    // The spaced title (band top 10–30 mm) and the barcode sit at the same millimetres at both resolutions.
    const auto titleLow = inkColumns(low, int(12 / 25.4 * 100), int(28 / 25.4 * 100), 100, 138);
    const auto titleHigh = inkColumns(high, int(12 / 25.4 * 300), int(28 / 25.4 * 300), 300, 138);
    QVERIFY2(titleLow.second - titleLow.first > 30, "the spacing widens the title");
    // Both edges must agree within 1 mm between 100 and 300 dpi.
    QVERIFY(qAbs(titleLow.first - titleHigh.first) < 1.0);
    QVERIFY(qAbs(titleLow.second - titleHigh.second) < 1.0);
    // The title object spans page x 10–130.
    QVERIFY(titleLow.first > 10 && titleLow.second < 130); // centred inside its object
    // The barcode object spans page x 140–200; half a millimetre is allowed past its right edge.
    const auto codeLow = inkColumns(low, int(12 / 25.4 * 100), int(20 / 25.4 * 100), 100);
    QVERIFY(codeLow.second > 140 && codeLow.second <= 200.5);
}

void TestReportOutput::turnedTextRunsDownItsRect()
{
    // A tall, narrow rect: upright the text would be clipped to a stub, turned it runs down the rect
    // and starts at its top (left-aligned text, a quarter turn clockwise).
    Report report;
    QVERIFY(report
                .load(R"(<report version="1"><page paper="custom" width="40" height="100" margins="0 0 0 0"/>
      <band type="title" height="100">
        <text name="t" x="10" y="10" w="10" h="80" size="16" rotation="90">壹贰叁肆伍陆</text>
      </band></report>)")
                .ok());
    const RenderedDocument doc = report.build().value();
    const QImage image = PagePainter::image(doc, 0, 100);
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // At 100 dpi each pixel is 0.254 mm.
    const double mm = 25.4 / 100;
    // The rect covers page x 10–20 and y 10–90, so the ink must be taller than 30 mm, narrower
    // than 10 mm, start within 3 mm of the rect's top and stay inside its width.
    QVERIFY2((bottom - top) * mm > 30, "six characters run down the rect");
    QVERIFY((right - left) * mm < 10);
    QVERIFY(top * mm >= 10 && top * mm < 13);
    QVERIFY(left * mm >= 10 && right * mm <= 20);
}

void TestReportOutput::pdfHasOnePagePerBuiltPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("三页.pdf"));
    const Status s = ReportPrinter::exportPdf(build(), path);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Requiring a newline, carriage return or space after /Type /Page leaves out the /Type /Pages
    // tree node, so only page objects are counted.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);

    // A file in a folder that does not exist cannot be opened, and QPainter warns. The warning is
    // expected, and the status must mention PDF.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    const Status bad = ReportPrinter::exportPdf(build(), dir.filePath(QStringLiteral("无此目录/x.pdf")));
    QVERIFY(!bad.ok());
    QVERIFY(bad.error().contains(QStringLiteral("PDF")));
    // An empty built document is refused.
    QVERIFY(!ReportPrinter::exportPdf(RenderedDocument(), dir.filePath(QStringLiteral("空.pdf"))).ok());
}

void TestReportOutput::previewNavigatesZoomsAndExports()
{
    RecordingMessenger messages;
    ReportPreview preview(build(), messages);
    auto *label = preview.findChild<QLabel *>(QStringLiteral("pageLabel"));
    auto *next = preview.findChild<QPushButton *>(QStringLiteral("nextButton"));
    auto *prev = preview.findChild<QPushButton *>(QStringLiteral("prevButton"));
    auto *view = preview.findChild<QLabel *>(QStringLiteral("pageView"));
    QVERIFY(label && next && prev && view);
    // The label counts pages from 1 while currentPage counts from 0; prev is disabled on the first
    // page and next on the last.
    QCOMPARE(label->text(), QStringLiteral("第 1 / 3 页"));
    QVERIFY(!prev->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!next->isEnabled());
    QCOMPARE(label->text(), QStringLiteral("第 3 / 3 页"));

    const int width100 = view->pixmap().width();
    auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    QCOMPARE(preview.zoom(), 2.0);
    // At 200% the pixmap width doubles, within 2 pixels of rounding.
    QVERIFY(qAbs(view->pixmap().width() - 2 * width100) <= 2);

    // The export proposes a named file in the user's documents folder, not the working folder.
    QTemporaryDir home;
    // HOME is pointed at a fresh folder holding Documents, and the expected paths are built from
    // what writableLocation returns afterwards.
    qputenv("HOME", home.path().toUtf8());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a file name set, the proposal is 报表.pdf in that folder; setExportFileName replaces
    // only the file name.
    QCOMPARE(preview.suggestedExportPath(), QDir(documents).filePath(QStringLiteral("报表.pdf")));
    preview.setExportFileName(QStringLiteral("送货单2024030017.pdf"));
    QCOMPARE(preview.suggestedExportPath(), QDir(documents).filePath(QStringLiteral("送货单2024030017.pdf")));

    QTemporaryDir dir;
    // wasOutput turns true only after a successful export, which also shows a message.
    QVERIFY(!preview.wasOutput());
    QVERIFY(preview.exportTo(dir.filePath(QStringLiteral("预览.pdf"))));
    QVERIFY(preview.wasOutput());
    QVERIFY(messages.lastText().startsWith(QStringLiteral("已导出到")));
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    // A failed export returns false and shows a warning.
    QVERIFY(!preview.exportTo(dir.filePath(QStringLiteral("无此目录/预览.pdf"))));
    QCOMPARE(messages.shown().last().icon, Messenger::Icon::Warning);
}

void TestReportOutput::backgroundLinesUpButNeverPrints()
{
    // A black scan at half the page size, moved 50 mm right and 40 mm down on a 100 × 80 mm page.
    Report report;
    QVERIFY(report
                .load(R"(<report version="1"><page paper="custom" width="100" height="80" margins="0 0 0 0"/>
<background x="50" y="40" scale="0.5"/><band type="title" height="10">
<text name="t" x="0" y="0" w="30" h="10">甲</text></band></report>)")
                .ok());
    QImage scan(20, 20, QImage::Format_RGB32);
    scan.fill(Qt::black);
    report.layout().background = scan;
    const RenderedDocument doc = report.build().value();
    // The rectangle is the offset plus the 100 × 80 page scaled by 0.5, whatever the picture's
    // 20-pixel size.
    QCOMPARE(doc.backgroundRect, QRectF(50, 40, 50, 40));

    const double dpi = 25.4; // one pixel per millimetre
    const QImage shown = PagePainter::image(doc, 0, dpi);
    // (75, 60) lies inside the scan's 50–100 × 40–80 mm, while (48, 60) is left of it and (75, 38)
    // above it. The text at 0–30 × 0–10 mm touches none of them.
    QCOMPARE(qGray(shown.pixel(75, 60)), 0);
    QCOMPARE(qGray(shown.pixel(48, 60)), 255);
    QCOMPARE(qGray(shown.pixel(75, 38)), 255);

    // Printed pages carry the text but not the scan.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("无背景.pdf"));
    QVERIFY(ReportPrinter::exportPdf(doc, path).ok());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // The PDF has a font resource for the text but no image object, so the scan was not drawn.
    QVERIFY(pdf.contains("/Font"));
    QVERIFY(!pdf.contains("/Subtype /Image"));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
