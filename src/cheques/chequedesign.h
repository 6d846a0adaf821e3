#pragma once

#include "cheques/chequefiller.h"
#include "platform/report/reporttemplate.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// The program's own cheque design: where each box of a cheque lies on a 180 mm × 80 mm form
// (counterfoil on the left, the cheque itself on the right), the picture of that form, and the
// four print templates made from it. The window lays its boxes on the same picture, so what is
// typed on screen sits where it prints.
class ChequeDesign
{
public:
    static constexpr double Width = 180; // mm
    static constexpr double Height = 80; // mm
    static constexpr double StubWidth = 46;
    static constexpr double DigitPitch = 4.4; // mm between the digit boxes of the amount
    static constexpr int DigitBoxes = 11;     // 亿 … 分

    // Every memo of the layout with its rect in millimetres on the upright form (a form without
    // counterfoil has its cheque stretched over the whole width).
    static QHash<QString, QRectF> memoRects(bool stub);
    // The digit boxes of the amount, first (亿) to last (分), on the upright form.
    static QList<QRectF> digitBoxes(bool stub);

    // Draws the form into `mm` (a rect in the painter's coordinates standing for the 180 × 80 mm).
    static void paint(QPainter &painter, const QRectF &target, bool stub);
    // The form as a picture, turned a quarter clockwise for a lengthwise layout.
    static QImage picture(bool stub, bool vertical, double pixelsPerMm = 8);

    // The template of a layout as the program ships it: custom paper printed scaled to the sheet,
    // the form's picture as the background that never prints, and the layout's memos at their boxes.
    static ReportTemplate builtIn(const ChequeLayout &layout);
};
