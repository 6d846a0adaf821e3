#pragma once

#include "platform/report/renderedpage.h"

#include <QRectF>

class QPainter;

// Draws one built page. The single drawing routine of the engine: preview images, printers and PDF
// files all come from here, so what the preview shows is what prints.
class PagePainter
{
public:
    // Draws page `index` of `doc` into `target` (device coordinates of the painter), stretched to it.
    // The background picture of a pre-printed form is drawn only when `background` is true.
    static void paint(QPainter &painter, const RenderedDocument &doc, int index, const QRectF &target,
                      bool background);
    // The page as an image at `dpi` dots per inch, white paper, background included.
    static QImage image(const RenderedDocument &doc, int index, double dpi);
};
