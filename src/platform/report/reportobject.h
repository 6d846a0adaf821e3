#pragma once

#include "platform/barcode/barcodeencoder.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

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

    // Printed pages use TrueType CJK faces: a PDF written with OpenType/CFF CJK fonts carries a
    // damaged text layer (look-alike radicals, lost digits) although the page looks right.
    static QString defaultFont() { return songFont(); }
    // The Ming face standing in for 宋体 and other serif faces.
    static QString songFont() { return QStringLiteral("AR PL UMing CN"); }
    // The sans face standing in for 黑体 and other sans faces.
    static QString heiFont() { return QStringLiteral("WenQuanYi Zen Hei"); }
    // The faces a template's font name is drawn with, best first: Chinese and screen font names
    // are mapped to the TrueType faces above, which also catch what a named face lacks.
    static QStringList printFamilies(const QString &family);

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
    // Text turned clockwise by 0, 90, 180 or 270 degrees inside its rect, for forms fed sideways
    // (a cheque printed lengthwise); the rect stays upright on the page.
    int rotation = 0;

    // Picture.
    QImage picture;
    bool keepAspect = true;

    // Barcode.
    BarcodeType barcodeType = BarcodeType::Code128;
    bool showBarcodeText = true; // human-readable line under a linear code

    bool operator==(const ReportObject &other) const;
};
