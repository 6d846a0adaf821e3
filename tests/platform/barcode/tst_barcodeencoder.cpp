/*
 * Checks the barcode encoder at two levels. modules() turns a symbology and a text into a bare
 * module image, one pixel per module, with dark as black and light as white. render() scales a
 * symbol into an asked pixel size. Type names go through typeFromName first, which gives an empty
 * optional for a name it does not know. Accepted texts are checked by the symbol's shape and by
 * holding both colours, and refused ones must come back as a failed Result with a message.
 */
#include "platform/barcode/barcodeencoder.h"

#include <QtTest>

class TestBarcodeEncoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodes_data();
    void encodes();
    void refusesWhatCannotBeEncoded_data();
    void refusesWhatCannotBeEncoded();
    void rendersAtTheAskedSize();
};

void TestBarcodeEncoder::encodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("linear");
    QTest::newRow("code128") << "code128"
                             << "SHD202403050001" << true;
    QTest::newRow("ean13, 12 digits") << "ean13"
                                      << "690123456789" << true;
    // The 12-digit row above and this 13-digit one are both accepted, so the check digit may be
    // left off or given. A given one must be right, as the refusal rows show, and the upper-case
    // name is found as well.
    QTest::newRow("ean13, right check digit") << "EAN13"
                                              << "6901234567892" << true;
    // QR takes Chinese text and spaces, while code128 refuses Chinese in the refusal rows.
    QTest::newRow("qr, Chinese") << "qr"
                                 << "送货单 SHD202403050001 金额 1234.50" << false;
}

void TestBarcodeEncoder::encodes()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, linear);
    const auto t = BarcodeEncoder::typeFromName(type);
    QVERIFY(t);
    const Result<QImage> m = BarcodeEncoder::modules(*t, text);
    QVERIFY2(m.ok(), qPrintable(m.error()));
    const QImage &image = m.value();
    if (linear) {
        // One row of bars, starting and ending with a bar (no quiet zone included).
        QCOMPARE(image.height(), 1);
        // 95 is the module count of an EAN-13 symbol, the shortest of these linear rows, so it
        // serves as the lower bound.
        QVERIFY(image.width() >= 95);
        QCOMPARE(qGray(image.pixel(0, 0)), 0);
        QCOMPARE(qGray(image.pixel(image.width() - 1, 0)), 0);
    } else {
        QCOMPARE(image.width(), image.height());
        // 21 is the side of the smallest QR symbol, so no valid QR image is narrower.
        QVERIFY(image.width() >= 21);
        // Finder pattern corner: dark top-left module, light module inside the ring.
        QCOMPARE(qGray(image.pixel(0, 0)), 0);
        QCOMPARE(qGray(image.pixel(1, 1)), 255);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) == 0;
    // An image of one colour would pass every shape check, so at least one dark and one light
    // module are required.
    QVERIFY(dark > 0 && dark < image.width() * image.height());
}

void TestBarcodeEncoder::refusesWhatCannotBeEncoded_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "code128"
                           << "";
    QTest::newRow("ean13 letters") << "ean13"
                                   << "69012345678A";
    QTest::newRow("ean13 too short") << "ean13"
                                     << "12345";
    QTest::newRow("ean13 wrong check digit") << "ean13"
                                             << "6901234567890";
    QTest::newRow("code128 Chinese") << "code128"
                                     << "纸箱";
}

void TestBarcodeEncoder::refusesWhatCannotBeEncoded()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    // Every row must name a type that typeFromName knows, because the result is dereferenced at
    // once; the refusal has to come from the text.
    const Result<QImage> m = BarcodeEncoder::modules(*BarcodeEncoder::typeFromName(type), text);
    QVERIFY(!m.ok());
    QVERIFY(!m.error().isEmpty());
    QVERIFY(!BarcodeEncoder::typeFromName(QStringLiteral("pdf417")));
}

void TestBarcodeEncoder::rendersAtTheAskedSize()
{
    const Result<QImage> code =
        BarcodeEncoder::render(BarcodeType::Code128, QStringLiteral("A-1"), QSize(300, 80));
    QVERIFY2(code.ok(), qPrintable(code.error()));
    // The image is exactly the asked size whatever the module count, and the bars run its full
    // height.
    QCOMPARE(code.value().size(), QSize(300, 80));
    // A linear code is the same in every row.
    QCOMPARE(code.value().copy(0, 0, 300, 1), code.value().copy(0, 79, 300, 1));

    const Result<QImage> qr =
        BarcodeEncoder::render(BarcodeType::QrCode, QStringLiteral("A-1"), QSize(300, 200));
    QVERIFY2(qr.ok(), qPrintable(qr.error()));
    // Square symbol centred: the margins left and right stay white.
    QCOMPARE(qGray(qr.value().pixel(10, 100)), 255);
    // The square symbol is centred in the 300-pixel width, as the white margin at x = 10 shows.
    // Its corner at x = 50, y = 0 is dark, so the symbol fills the 200-pixel height with no quiet
    // zone of its own.
    QCOMPARE(qGray(qr.value().pixel(50, 0)), 0);
}

QTEST_GUILESS_MAIN(TestBarcodeEncoder)
#include "tst_barcodeencoder.moc"
