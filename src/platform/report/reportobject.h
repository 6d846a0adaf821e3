#pragma once

#include "barcodeencoder.h"

#include <QImage>
#include <QRectF>
#include <QString>

// One object of a report band. A plain value: the template reader and writer, the builder and a
// future designer all work on these. Positions and sizes are millimetres from the band's top left.
struct ReportObject {
    enum class Kind { Text, Picture, Barcode, Line, Rect };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    enum FrameSide {
        NoFrame = 0,
        FrameLeft = 1,
        FrameTop = 2,
        FrameRight = 4,
        FrameBottom = 8,
        FrameAll = 15
    };

    static QString defaultFont() { return QStringLiteral("Noto Serif CJK SC"); }

    Kind kind = Kind::Text;
    QString name;
    QRectF rect; // mm; a line runs from rect.topLeft() to rect.bottomRight()
    bool visible = true;

    // Text: static text mixed with [expressions]; for a barcode the text it encodes.
    QString text;
    QString format; // "%2.2n", "%d", ... for numbers, or a date format such as "yyyy-MM-dd"
    QString fontFamily = defaultFont();
    double fontSize = 10.5; // points
    bool bold = false;
    bool italic = false;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Middle;
    int frame = NoFrame;    // FrameSide bits
    double lineWidth = 0.2; // mm, for frames, lines and rectangles
    bool wordWrap = false;
    double charSpacing = 0; // mm added after each character

    // Picture.
    QImage picture;
    bool keepAspect = true;

    // Barcode.
    BarcodeType barcodeType = BarcodeType::Code128;
    bool showBarcodeText = true; // human-readable line under a linear code

    bool operator==(const ReportObject &other) const;
};
