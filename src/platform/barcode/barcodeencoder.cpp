/*
 * Turns text into barcode images with the ZXing library. modules checks the text and encodes it
 * into a grayscale image with one pixel per module, and render scales that image onto a white
 * canvas of the requested size. Linear codes keep one pixel row that is stretched to the full
 * height, while QR codes are centred in a square. typeFromName and name convert between types and
 * lowercase names.
 */
#include "platform/barcode/barcodeencoder.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <exception>

namespace
{

// Any value not matched by the cases, QrCode included, falls through to QRCode.
ZXing::BarcodeFormat zxingFormat(BarcodeType type)
{
    switch (type) {
    case BarcodeType::Code128:
        return ZXing::BarcodeFormat::Code128;
    case BarcodeType::Ean13:
        return ZXing::BarcodeFormat::EAN13;
    case BarcodeType::QrCode:
        break;
    }
    return ZXing::BarcodeFormat::QRCode;
}

} // namespace

Result<QImage> BarcodeEncoder::modules(BarcodeType type, const QString &text)
{
    if (text.isEmpty())
        return Status::failure(QStringLiteral("条码内容为空"));
    if (type == BarcodeType::Ean13) {
        // EAN-13 takes 12 digits (check digit added) or 13 with a correct check digit.
        bool digits = text.size() == 12 || text.size() == 13;
        // Each character must be an ASCII digit, so "12345678901a" fails here before ZXing sees
        // it.
        for (const QChar c : text)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits)
            return Status::failure(QStringLiteral("EAN-13 条码必须是 12 或 13 位数字：%1").arg(text));
    }
    ZXing::BitMatrix matrix;
    try {
        ZXing::MultiFormatWriter writer(zxingFormat(type));
        writer.setMargin(0);
        if (type == BarcodeType::QrCode)
            writer.setEncoding(ZXing::CharacterSet::UTF8);
        // A requested size of 0 by 0 yields the minimal matrix, so each cell is one module, and
        // margin 0 leaves no quiet zone.
        matrix = writer.encode(text.toStdWString(), 0, 0);
    } catch (const std::exception &e) {
        return Status::failure(
            QStringLiteral("无法生成%1条码“%2”：%3").arg(name(type), text, QString::fromLocal8Bit(e.what())));
    }
    if (matrix.width() <= 0 || matrix.height() <= 0)
        return Status::failure(QStringLiteral("无法生成%1条码“%2”").arg(name(type), text));

    // Every row of a linear code holds the same bars, so only the first is kept.
    const int height = isLinear(type) ? 1 : matrix.height();
    QImage image(matrix.width(), height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
}

Result<QImage> BarcodeEncoder::render(BarcodeType type, const QString &text, QSize size)
{
    Result<QImage> m = modules(type, text);
    if (!m)
        return m;
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    QRect target(QPoint(0, 0), size);
    // For example, a 200x100 size gives a QR code a 100x100 square at x 50, y 0.
    if (!isLinear(type)) {
        const int side = std::min(size.width(), size.height());
        target = QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    }
    p.drawImage(target.topLeft(),
                m.value().scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    p.end();
    return out;
}

std::optional<BarcodeType> BarcodeEncoder::typeFromName(const QString &name)
{
    // Case and surrounding spaces are ignored, so " QR " gives QrCode.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("code128"))
        return BarcodeType::Code128;
    if (n == QLatin1String("ean13"))
        return BarcodeType::Ean13;
    if (n == QLatin1String("qr"))
        return BarcodeType::QrCode;
    return std::nullopt;
}

QString BarcodeEncoder::name(BarcodeType type)
{
    switch (type) {
    case BarcodeType::Code128:
        return QStringLiteral("code128");
    case BarcodeType::Ean13:
        return QStringLiteral("ean13");
    case BarcodeType::QrCode:
        break;
    }
    return QStringLiteral("qr");
}
