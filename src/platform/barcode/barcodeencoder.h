#pragma once

#include "platform/core/status.h"

#include <QImage>
#include <QString>
#include <optional>

enum class BarcodeType { Code128, Ean13, QrCode };

// Turns a text into barcode modules with zxing-cpp. The module image has one pixel per module
// (one row for linear codes) so that a printer can scale it without blurring the bars.
class BarcodeEncoder
{
public:
    // Black modules are 0 (black), quiet zones are not included.
    static Result<QImage> modules(BarcodeType type, const QString &text);
    // The barcode scaled to `size` pixels, black on white, for screens and labels.
    static Result<QImage> render(BarcodeType type, const QString &text, QSize size);

    // Names used in report templates: "code128", "ean13", "qr" (case ignored).
    static std::optional<BarcodeType> typeFromName(const QString &name);
    static QString name(BarcodeType type);
    static bool isLinear(BarcodeType type) { return type != BarcodeType::QrCode; }
};
