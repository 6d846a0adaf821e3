/*
 * Draws a transfer cheque form, with or without its counterfoil, and builds the report template
 * that prints onto it. Painting works in hundredths of a millimetre. Body coordinates are written
 * on a nominal width and pass through a `BodyFrame`. With a counterfoil they shift right past it,
 * and without one they stretch across the form. `memoRects` gives the field rects in form
 * millimetres. `builtIn` turns them into report objects over a background made by `picture`,
 * turning both a quarter when the layout is vertical.
 */
#include "cheques/chequedesign.h"

#include "platform/report/reportobject.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace
{

// The cheque itself is drawn on a nominal 134 mm width (its width beside the counterfoil); a form
// without counterfoil stretches it across, all but the digit boxes, whose pitch is the printer's.
constexpr double NominalBody = ChequeDesign::Width - ChequeDesign::StubWidth;
// Point size of the amount figures, used both to measure a figure's width and as the font size of
// the figures field.
constexpr double DigitPointSize = 12;
constexpr double TextGap = 0.5; // mm the engine keeps between a text's rect and its first character

// Maps nominal body coordinates into form millimetres. Only x is shifted and scaled, and y passes
// through unchanged.
struct BodyFrame {
    double left;
    double scale;
    QRectF map(const QRectF &nominal) const
    {
        return QRectF(left + nominal.x() * scale, nominal.y(), nominal.width() * scale, nominal.height());
    }
    double x(double nominal) const { return left + nominal * scale; }
};

BodyFrame bodyFrame(bool stub)
{
    // With a counterfoil the body starts at its right edge at full size. Without one the body
    // starts at 0 and every x is multiplied by Width / NominalBody.
    return stub ? BodyFrame{ChequeDesign::StubWidth, 1.0} : BodyFrame{0.0, ChequeDesign::Width / NominalBody};
}

const QHash<QString, QRectF> &bodyRects()
{
    // Field rects in nominal body millimetres, keyed by the names builtIn looks up. They must be
    // mapped through a BodyFrame before use.
    static const QHash<QString, QRectF> rects = {
        {QStringLiteral("yxmc"), QRectF(6, 2, 60, 8)},     {QStringLiteral("yyd"), QRectF(30, 12, 17, 6)},
        {QStringLiteral("mmd"), QRectF(51, 12, 12, 6)},    {QStringLiteral("ddd"), QRectF(67, 12, 12, 6)},
        {QStringLiteral("fkh"), QRectF(101, 12, 32, 6)},   {QStringLiteral("skr"), QRectF(18, 19, 65, 6)},
        {QStringLiteral("cprzh"), QRectF(101, 19, 32, 6)}, {QStringLiteral("jedx"), QRectF(20, 27, 62, 14)},
        {QStringLiteral("yt"), QRectF(16, 43, 67, 6)},     {QStringLiteral("mm"), QRectF(94, 43, 39, 6)}};
    return rects;
}

const QHash<QString, QRectF> &stubRects()
{
    // Counterfoil field rects, already in form millimetres, because the counterfoil always sits
    // unscaled at the left edge.
    static const QHash<QString, QRectF> rects = {
        {QStringLiteral("cgyx"), QRectF(2, 2, 42, 7)},   {QStringLiteral("fjxx1"), QRectF(2, 19, 42, 5)},
        {QStringLiteral("fjxx2"), QRectF(2, 24, 42, 5)}, {QStringLiteral("fjxx3"), QRectF(2, 29, 42, 5)},
        {QStringLiteral("yyx"), QRectF(13, 36, 11, 6)},  {QStringLiteral("mmx"), QRectF(27, 36, 6, 6)},
        {QStringLiteral("ddx"), QRectF(36, 36, 6, 6)},   {QStringLiteral("cskr"), QRectF(14, 44, 31, 6)},
        {QStringLiteral("cje"), QRectF(14, 51, 31, 6)},  {QStringLiteral("cyt"), QRectF(14, 58, 31, 6)},
        {QStringLiteral("zg"), QRectF(13, 68, 11, 6)},   {QStringLiteral("hj"), QRectF(31, 68, 14, 6)}};
    return rects;
}

// Right edge of the last digit box and the top and height of the boxes.
constexpr double DigitsRight = 133;
constexpr double DigitHeadTop = 27;
constexpr double DigitTop = 32;
constexpr double DigitHeight = 9;

// Width of one figure of the digit font, in millimetres.
double digitAdvance()
{
    // Without a QGuiApplication no font can be measured, so a figure is taken as half the em. 12
    // pt is 4.233 mm, so that gives about 2.117 mm.
    if (!qGuiApp)
        return DigitPointSize * 25.4 / 72 / 2;
    QFont font;
    font.setFamilies(ReportObject::printFamilies(ReportObject::songFont()));
    // Measured at 100 px per mm, so 12 pt becomes 423 px and the advance divided by 100 is in
    // millimetres. With hinting off, the width scales evenly.
    font.setPixelSize(int(std::lround(DigitPointSize * 25.4 / 72.0 * 100)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) / 100.0;
}

// Painting in hundredths of a millimetre, so that small fonts get whole pixel sizes.
class Pen
{
public:
    Pen(QPainter &p) : m_p(p) {}

    void text(const QRectF &mm, const QString &s, double points, int flags = Qt::AlignLeft | Qt::AlignVCenter,
              bool bold = false)
    {
        QFont font;
        font.setFamilies(ReportObject::printFamilies(ReportObject::songFont()));
        // Points go to millimetres and then to hundredths. For example, 7 pt is 2.469 mm, which
        // gives 247 px. The max keeps a tiny size from becoming 0.
        font.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * 100))));
        font.setBold(bold);
        m_p.setFont(font);
        m_p.setPen(ink);
        // The rect is passed in hundredths, which the painter's scale set in paint turns back into
        // the target's pixels.
        m_p.drawText(units(mm), flags, s);
    }
    void line(double x1, double y1, double x2, double y2, double width = 0.2,
              Qt::PenStyle style = Qt::SolidLine)
    {
        // Widths are in millimetres too, so 0.2 mm becomes a 20-unit pen.
        QPen pen(ink, width * 100, style);
        m_p.setPen(pen);
        m_p.drawLine(QPointF(x1 * 100, y1 * 100), QPointF(x2 * 100, y2 * 100));
    }
    void box(const QRectF &mm, double width = 0.2)
    {
        m_p.setPen(QPen(ink, width * 100));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(units(mm));
    }
    // A thin line along the rect's bottom edge, so a field's text sits on its line.
    void underline(const QRectF &mm) { line(mm.left(), mm.bottom(), mm.right(), mm.bottom(), 0.15); }
    static QRectF units(const QRectF &mm) { return QRectF(mm.topLeft() * 100, mm.size() * 100); }

    // Default ink colour, applied by text on every call, so a change here recolours the whole
    // form.
    QColor ink = QColor(24, 104, 96);

private:
    QPainter &m_p;
};

void paintStub(QPainter &p, Pen &pen)
{
    const auto &r = stubRects();
    // Counterfoil labels sit at fixed form millimetres with no frame mapping.
    pen.text(QRectF(2, 9, 42, 5), QStringLiteral("转账支票存根"), 8, Qt::AlignCenter, true);
    pen.underline(r.value(QStringLiteral("cgyx")));
    pen.text(QRectF(2, 14.5, 42, 4.5), QStringLiteral("附加信息"), 7);
    for (const char *name : {"fjxx1", "fjxx2", "fjxx3"})
        pen.underline(r.value(QString::fromLatin1(name)));
    pen.text(QRectF(2, 36, 11, 6), QStringLiteral("出票日期"), 6.5);
    pen.text(QRectF(24, 36, 3, 6), QStringLiteral("年"), 7, Qt::AlignCenter);
    pen.text(QRectF(33, 36, 3, 6), QStringLiteral("月"), 7, Qt::AlignCenter);
    pen.text(QRectF(42, 36, 3, 6), QStringLiteral("日"), 7, Qt::AlignCenter);
    pen.line(2, 43, 44, 43, 0.3);
    pen.text(QRectF(2, 44, 12, 6), QStringLiteral("收款人："), 7);
    pen.text(QRectF(2, 51, 12, 6), QStringLiteral("金　额："), 7);
    pen.text(QRectF(2, 58, 12, 6), QStringLiteral("用　途："), 7);
    for (const char *name : {"cskr", "cje", "cyt"})
        pen.underline(r.value(QString::fromLatin1(name)));
    pen.line(2, 66, 44, 66, 0.3);
    pen.text(QRectF(2, 68, 11, 6), QStringLiteral("单位主管"), 6.5);
    pen.text(QRectF(24, 68, 7, 6), QStringLiteral("会计"), 6.5, Qt::AlignCenter);
    // The perforation the counterfoil is torn off along.
    pen.line(ChequeDesign::StubWidth, 1, ChequeDesign::StubWidth, ChequeDesign::Height - 1, 0.3,
             Qt::DashLine);
}

void paintBody(QPainter &p, Pen &pen, bool stub)
{
    const BodyFrame f = bodyFrame(stub);
    const auto &r = bodyRects();
    // Maps a nominal body rect through the frame, so every call below follows the counterfoil or
    // stretched layout.
    const auto at = [&](double x, double y, double w, double h) { return f.map(QRectF(x, y, w, h)); };

    // The term of payment, printed up the left edge.
    p.save();
    // Moving the origin to the label's centre before rotating makes the rect below, centred on the
    // origin, land centred at x = 3 and y = 40 mm and read bottom to top.
    p.translate(f.x(3) * 100, 40 * 100);
    p.rotate(-90);
    pen.text(QRectF(-30, -2, 60, 4), QStringLiteral("本支票付款期限十天"), 7, Qt::AlignCenter);
    // Restoring here stops the rotation from reaching the later drawing.
    p.restore();
    pen.line(f.x(5), 2, f.x(5), 78, 0.15);

    pen.underline(f.map(r.value(QStringLiteral("yxmc"))));
    pen.text(at(68, 2, 36, 8), QStringLiteral("转账支票"), 16, Qt::AlignCenter, true);
    pen.text(at(106, 3, 27, 6), QStringLiteral("No. 00000000"), 8, Qt::AlignRight | Qt::AlignVCenter);

    pen.text(at(6, 12, 24, 6), QStringLiteral("出票日期（大写）"), 7);
    pen.text(at(47, 12, 4, 6), QStringLiteral("年"), 8, Qt::AlignCenter);
    pen.text(at(63, 12, 4, 6), QStringLiteral("月"), 8, Qt::AlignCenter);
    pen.text(at(79, 12, 4, 6), QStringLiteral("日"), 8, Qt::AlignCenter);
    pen.text(at(84, 12, 17, 6), QStringLiteral("付款行名称："), 7);
    pen.text(at(6, 19, 12, 6), QStringLiteral("收款人："), 7);
    pen.text(at(84, 19, 17, 6), QStringLiteral("出票人账号："), 7);
    for (const char *name : {"yyd", "mmd", "ddd", "fkh", "skr", "cprzh"})
        pen.underline(f.map(r.value(QString::fromLatin1(name))));

    // The amount: words on the left, digit boxes under their place names on the right.
    const QRectF amount = at(6, 26, 127, 16);
    pen.box(amount, 0.3);
    pen.text(at(6, 27, 14, 14), QStringLiteral("人民币\n（大写）"), 7, Qt::AlignCenter);
    pen.line(f.x(20), 26, f.x(20), 42, 0.15);
    const QList<QRectF> boxes = ChequeDesign::digitBoxes(stub);
    const QString places = QStringLiteral("亿千百十万千百十元角分");
    // The left edge of the first digit box closes off the amount-in-words area.
    pen.line(boxes.first().left(), 26, boxes.first().left(), 42, 0.3);
    pen.line(boxes.first().left(), DigitTop, boxes.last().right(), DigitTop, 0.15);
    // Each box takes its place name by index, so `places` must have at least as many characters as
    // there are boxes.
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF &b = boxes.at(i);
        pen.text(QRectF(b.left(), DigitHeadTop, b.width(), DigitTop - DigitHeadTop), places.at(i), 7,
                 Qt::AlignCenter);
        if (i > 0)
            pen.line(b.left(), DigitHeadTop, b.left(), b.bottom(), i == 4 || i == 9 ? 0.25 : 0.1);
    }

    pen.text(at(6, 43, 10, 6), QStringLiteral("用途"), 7);
    pen.text(at(84, 43, 10, 6), QStringLiteral("密码"), 7);
    pen.underline(f.map(r.value(QStringLiteral("yt"))));
    pen.underline(f.map(r.value(QStringLiteral("mm"))));
    pen.text(at(6, 51, 40, 6), QStringLiteral("上列款项请从"), 7);
    pen.text(at(84, 51, 10, 6), QStringLiteral("行号"), 7);
    pen.underline(at(94, 51, 39, 6));
    pen.text(at(6, 57, 40, 6), QStringLiteral("我账户内支付"), 7);
    pen.text(at(6, 68, 30, 6), QStringLiteral("出票人签章"), 7);
    pen.text(at(84, 70, 12, 6), QStringLiteral("复核"), 7);
    pen.text(at(108, 70, 12, 6), QStringLiteral("记账"), 7);
}

// A report field with only name, rect and size set, and everything else left at the ReportObject
// defaults.
ReportObject memo(const QString &name, const QRectF &rect, double points)
{
    ReportObject o;
    o.name = name;
    o.rect = rect;
    o.fontSize = points;
    return o;
}

// The upright form turned a quarter clockwise onto a lengthwise page: its top edge goes right.
QRectF turned(const QRectF &r)
{
    // The new x counts from the turned page's left edge, which is the form's bottom edge, and the
    // sizes swap. For example, (10, 5, 20, 6) becomes (Height − 11, 10, 6, 20).
    return QRectF(ChequeDesign::Height - r.bottom(), r.left(), r.height(), r.width());
}

} // namespace

QList<QRectF> ChequeDesign::digitBoxes(bool stub)
{
    // Only the right anchor goes through the frame. The boxes run leftward at DigitPitch each and
    // never stretch, so they match the printer's pitch.
    const double right = bodyFrame(stub).x(DigitsRight);
    QList<QRectF> out;
    for (int i = 0; i < DigitBoxes; ++i)
        out << QRectF(right - (DigitBoxes - i) * DigitPitch, DigitTop, DigitPitch, DigitHeight);
    return out;
}

QHash<QString, QRectF> ChequeDesign::memoRects(bool stub)
{
    QHash<QString, QRectF> out;
    const BodyFrame f = bodyFrame(stub);
    // The body fields come out in form millimetres.
    for (auto it = bodyRects().cbegin(); it != bodyRects().cend(); ++it)
        out.insert(it.key(), f.map(it.value()));
    // The digits, right-aligned so that the last falls into the 分 box; the room on the left takes
    // the currency sign and the rare amount wider than the boxes.
    const QList<QRectF> boxes = digitBoxes(stub);
    // Half the room a figure leaves in its box is taken off so the last figure is centred. TextGap
    // is added back to make up for the engine's inset. Say the pitch is 4 mm and a figure is 2.1
    // mm wide: the edge falls 0.95 − 0.5 = 0.45 mm inside the last box.
    const double right = boxes.last().right() - (DigitPitch - digitAdvance()) / 2 + TextGap;
    const double left = boxes.first().left() - 14;
    out.insert(QStringLiteral("jexx"), QRectF(left, DigitTop, right - left, DigitHeight));
    // Counterfoil rects are added unmapped, since they are already in form millimetres.
    if (stub)
        for (auto it = stubRects().cbegin(); it != stubRects().cend(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

void ChequeDesign::paint(QPainter &p, const QRectF &target, bool stub)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(target.topLeft());
    // Each axis is scaled on its own, so a target out of the form's proportion stretches the
    // drawing. ChequeCanvas avoids this by passing formRect.
    p.scale(target.width() / (Width * 100), target.height() / (Height * 100));
    p.fillRect(QRectF(0, 0, Width * 100, Height * 100), QColor(236, 246, 242));
    Pen pen(p);
    // The inset of 0.3 mm keeps the 0.4 mm border inside the form.
    pen.box(QRectF(0.3, 0.3, Width - 0.6, Height - 0.6), 0.4);
    if (stub)
        paintStub(p, pen);
    paintBody(p, pen, stub);
    p.restore();
}

QImage ChequeDesign::picture(bool stub, bool vertical, double pixelsPerMm)
{
    // Pixel sizes are rounded from millimetres. A 5 px/mm image of a 100 mm side is 500 px.
    QImage image(QSize(int(std::lround(Width * pixelsPerMm)), int(std::lround(Height * pixelsPerMm))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so it finishes before the image is copied turned.
        QPainter p(&image);
        paint(p, QRectF(QPointF(0, 0), QSizeF(image.size())), stub);
    }
    if (vertical)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

ReportTemplate ChequeDesign::builtIn(const ChequeLayout &layout)
{
    ReportTemplate tpl;
    tpl.page.paper = PageSetup::Paper::Custom;
    // The page is given upright. An upright form prints on it in landscape, and a vertical form
    // keeps it and relies on the turned background and rects.
    tpl.page.customSize = QSizeF(Height, Width);
    tpl.page.landscape = !layout.vertical;
    tpl.page.margins = QMarginsF(0, 0, 0, 0);
    tpl.page.fitToSheet = true;
    tpl.background = picture(layout.stub, layout.vertical);

    ReportBand band;
    band.type = ReportBand::Type::Title;
    // The band covers the form's extent down the page, which is its width once turned.
    band.height = layout.vertical ? Width : Height;
    const QHash<QString, QRectF> rects = memoRects(layout.stub);
    const QStringList names =
        layout.stub ? ChequeFiller::BodyMemos + ChequeFiller::StubMemos : ChequeFiller::BodyMemos;
    for (const QString &name : names) {
        const bool onStub = ChequeFiller::StubMemos.contains(name);
        // Counterfoil fields default to 8 pt and body fields to 10 pt. The cases below override
        // this.
        ReportObject o = memo(name, rects.value(name), onStub ? 8 : 10);
        if (name == QLatin1String("yxmc")) {
            o.fontSize = 11;
            o.bold = true;
        } else if (name == QLatin1String("cgyx")) {
            o.fontSize = 9;
            o.bold = true;
            o.halign = ReportObject::HAlign::Center;
        } else if (name == QLatin1String("jedx")) {
            o.fontSize = 11;
            o.wordWrap = true;
        } else if (name == QLatin1String("jexx")) {
            o.fontSize = DigitPointSize;
            o.halign = ReportObject::HAlign::Right;
            // Each figure one box further: the figure's own width plus this makes the box pitch.
            o.charSpacing = std::round((DigitPitch - digitAdvance()) * 1000) / 1000;
        } else if (name == QLatin1String("cprzh") || name == QLatin1String("fkh")) {
            o.fontSize = 9; // a nineteen-figure account still fits beside the counterfoil
        } else if (name == QLatin1String("cje")) {
            o.format = QStringLiteral("%2.2n");
        }
        // Applied after the per-name settings, so these date fields are always centred.
        static const QStringList centred = {QStringLiteral("yyd"), QStringLiteral("mmd"),
                                            QStringLiteral("ddd"), QStringLiteral("yyx"),
                                            QStringLiteral("mmx"), QStringLiteral("ddx")};
        if (centred.contains(name))
            o.halign = ReportObject::HAlign::Center;
        if (layout.vertical) {
            // Both the rect and the text turn, so the field stays over its place on the rotated
            // background.
            o.rect = turned(o.rect);
            o.rotation = 90;
        }
        band.objects << o;
    }
    tpl.bands << band;
    return tpl;
}
