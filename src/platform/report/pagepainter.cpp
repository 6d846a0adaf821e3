#include "platform/report/pagepainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace
{

// Drawing happens in hundredths of a millimetre, so that fonts can be given whole pixel sizes
// without visible rounding at any zoom.
constexpr double Unit = 100.0;
constexpr double TextGap = 0.5; // mm between a frame and its text

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * Unit, mm.y() * Unit, mm.width() * Unit, mm.height() * Unit);
}

QFont fontOf(const ReportObject &o)
{
    QFont font;
    font.setFamilies(ReportObject::printFamilies(o.fontFamily));
    font.setPixelSize(std::max(1, int(std::lround(o.fontSize * 25.4 / 72.0 * Unit))));
    font.setBold(o.bold);
    font.setItalic(o.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPen penOf(const ReportObject &o)
{
    QPen pen(Qt::black);
    pen.setWidthF(std::max(o.lineWidth, 0.05) * Unit);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void drawFrame(QPainter &p, const ReportObject &o, const QRectF &r)
{
    if (o.frame == ReportObject::NoFrame)
        return;
    p.setPen(penOf(o));
    if (o.frame & ReportObject::FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame & ReportObject::FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.frame & ReportObject::FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.frame & ReportObject::FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

int alignment(const ReportObject &o)
{
    int flags = o.halign == ReportObject::HAlign::Center  ? Qt::AlignHCenter
                : o.halign == ReportObject::HAlign::Right ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    flags |= o.valign == ReportObject::VAlign::Top      ? Qt::AlignTop
             : o.valign == ReportObject::VAlign::Bottom ? Qt::AlignBottom
                                                        : Qt::AlignVCenter;
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Character spacing is laid out here, one character at a time on one line: Qt's own letter spacing
// grows with the resolution of the device, which would make a PDF differ from the preview.
void drawSpaced(QPainter &p, const ReportObject &o, const QRectF &inner)
{
    const QFontMetricsF metrics(p.font());
    QStringList chars;
    for (int i = 0; i < o.text.size(); ++i) {
        const int n = o.text.at(i).isHighSurrogate() && i + 1 < o.text.size() ? 2 : 1;
        chars << o.text.mid(i, n);
        i += n - 1;
    }
    const double spacing = o.charSpacing * Unit;
    double width = spacing * (chars.size() - 1);
    for (const QString &c : chars)
        width += metrics.horizontalAdvance(c);
    double x = o.halign == ReportObject::HAlign::Center  ? inner.center().x() - width / 2
               : o.halign == ReportObject::HAlign::Right ? inner.right() - width
                                                         : inner.left();
    const double height = metrics.ascent() + metrics.descent();
    const double top = o.valign == ReportObject::VAlign::Top      ? inner.top()
                       : o.valign == ReportObject::VAlign::Bottom ? inner.bottom() - height
                                                                  : inner.center().y() - height / 2;
    for (const QString &c : chars) {
        p.drawText(QPointF(x, top + metrics.ascent()), c);
        x += metrics.horizontalAdvance(c) + spacing;
    }
}

// Whether the object's text, set in `font` with the layout `flags`, fits `inner`.
bool fits(const QFont &font, const ReportObject &o, int flags, const QRectF &inner)
{
    const QFontMetricsF metrics(font);
    if (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere))
        return metrics.boundingRect(inner, flags, o.text).height() <= inner.height() + 0.5;
    const QStringList lines = o.text.split(QLatin1Char('\n'));
    double width = 0;
    for (const QString &line : lines) {
        double w = metrics.horizontalAdvance(line);
        if (o.charSpacing != 0 && lines.size() == 1)
            w += o.charSpacing * Unit * std::max(0, int(line.size()) - 1);
        width = std::max(width, w);
    }
    // A one-line text is judged by its width only: boxes drawn a little lower than the font's
    // line height print fine and keep their size.
    return width <= inner.width() + 0.5 &&
           (lines.size() == 1 || metrics.lineSpacing() * lines.size() <= inner.height() + 0.5);
}

struct TextLayout {
    QFont font;
    int flags;
};

// A value longer than its box (a 13-digit code, a long product name, a large amount) prints
// whole instead of being cut at the box's edge: it is set smaller, down to two thirds of its
// size on one line, then broken over the lines the box has room for and set smaller still. A
// text that fits keeps its size.
TextLayout fittedLayout(const ReportObject &o, const QRectF &inner)
{
    TextLayout layout{fontOf(o), alignment(o)};
    const int full = layout.font.pixelSize();
    auto shrinkTo = [&](int floor) {
        for (int size = full;; size = std::max(floor, size * 9 / 10)) {
            layout.font.setPixelSize(size);
            if (fits(layout.font, o, layout.flags, inner))
                return true;
            if (size <= floor)
                return false;
        }
    };
    if (shrinkTo(o.wordWrap ? full / 4 : full * 2 / 3) || o.wordWrap || o.charSpacing != 0)
        return layout;
    layout.flags |= Qt::TextWrapAnywhere;
    if (!shrinkTo(full / 4))
        layout.font.setPixelSize(full / 4);
    return layout;
}

void drawText(QPainter &p, const ReportObject &o, const QRectF &r)
{
    if (!o.text.isEmpty()) {
        p.setPen(Qt::black);
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        // A turned text is laid out upright in the turned rect: the painter turns about the rect's
        // centre, and the rect's width and height change places for a quarter turn.
        QRectF box = r;
        if (o.rotation != 0) {
            p.translate(r.center());
            p.rotate(o.rotation);
            const bool quarter = o.rotation == 90 || o.rotation == 270;
            const QSizeF size = quarter ? r.size().transposed() : r.size();
            box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
        }
        const QRectF inner = box.adjusted(TextGap * Unit, 0, -TextGap * Unit, 0);
        const TextLayout layout = fittedLayout(o, inner);
        p.setFont(layout.font);
        if (o.charSpacing != 0 && !o.text.contains(QLatin1Char('\n')))
            drawSpaced(p, o, inner);
        else
            p.drawText(inner, layout.flags, o.text);
        p.restore();
    }
    drawFrame(p, o, r);
}

void drawPicture(QPainter &p, const ReportObject &o, const QRectF &r)
{
    QRectF target = r;
    if (o.keepAspect) {
        const QSizeF fitted = QSizeF(o.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    p.drawImage(target, o.picture);
}

// Bars and modules are drawn as filled rectangles, so they stay sharp on any printer.
void drawBarcode(QPainter &p, const PageItem &item, const QRectF &r)
{
    const ReportObject &o = item.object;
    const QImage &m = item.modules;
    if (m.isNull())
        return;
    QRectF area = r;
    const bool linear = m.height() == 1;
    if (linear && o.showBarcodeText) {
        const double textHeight = o.fontSize * 25.4 / 72.0 * Unit * 1.3;
        if (textHeight < r.height() / 2) {
            area.setBottom(r.bottom() - textHeight);
            ReportObject caption = o;
            caption.halign = ReportObject::HAlign::Center;
            caption.valign = ReportObject::VAlign::Middle;
            caption.frame = ReportObject::NoFrame;
            drawText(p, caption, QRectF(r.left(), area.bottom(), r.width(), textHeight));
        }
    }
    if (!linear) {
        const double side = std::min(area.width(), area.height());
        area = QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    }
    const double mw = area.width() / m.width();
    const double mh = area.height() / m.height();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < m.height(); ++y) {
        const uchar *line = m.constScanLine(y);
        for (int x = 0; x < m.width();) {
            if (line[x] >= 128) {
                ++x;
                continue;
            }
            int end = x;
            while (end < m.width() && line[end] < 128)
                ++end;
            p.drawRect(QRectF(area.left() + x * mw, area.top() + y * mh, (end - x) * mw, mh));
            x = end;
        }
    }
    p.setBrush(Qt::NoBrush);
}

} // namespace

void PagePainter::paint(QPainter &p, const RenderedDocument &doc, int index, const QRectF &target,
                        bool background)
{
    if (index < 0 || index >= doc.pages.size() || doc.pageSize.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(target.topLeft());
    p.scale(target.width() / (doc.pageSize.width() * Unit), target.height() / (doc.pageSize.height() * Unit));
    const QRectF pageRect(0, 0, doc.pageSize.width() * Unit, doc.pageSize.height() * Unit);
    p.setClipRect(pageRect);
    if (background && !doc.background.isNull())
        p.drawImage(doc.backgroundRect.isEmpty() ? pageRect : units(doc.backgroundRect), doc.background);

    for (const PageItem &item : doc.pages.at(index).items) {
        const ReportObject &o = item.object;
        const QRectF r = units(o.rect);
        switch (o.kind) {
        case ReportObject::Kind::Text:
            drawText(p, o, r);
            break;
        case ReportObject::Kind::Picture:
            drawPicture(p, o, r);
            break;
        case ReportObject::Kind::Barcode:
            drawBarcode(p, item, r);
            break;
        case ReportObject::Kind::Line:
            p.setPen(penOf(o));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportObject::Kind::Rect:
            p.setPen(penOf(o));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        }
    }
    p.restore();
}

QImage PagePainter::image(const RenderedDocument &doc, int index, double dpi)
{
    const QSize size(std::max(1, int(std::lround(doc.pageSize.width() / 25.4 * dpi))),
                     std::max(1, int(std::lround(doc.pageSize.height() / 25.4 * dpi))));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, doc, index, QRectF(QPointF(0, 0), QSizeF(size)), true);
    return image;
}
