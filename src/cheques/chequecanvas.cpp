/*
 * A widget that draws the cheque form as large as its size allows, centred and in proportion. It
 * keeps child widgets at fixed millimetre positions on that form. `place` records a box's
 * millimetre rect and lays the boxes out at once, and every resize lays them all out again.
 * Painting and layout both take `formRect`, so the boxes stay lined up with the drawn fields.
 */
#include "cheques/chequecanvas.h"

#include "cheques/chequedesign.h"

#include <QPainter>

namespace
{
constexpr double MinimumPixelsPerMm = 4.2;
}

ChequeCanvas::ChequeCanvas(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ChequeCanvas::place(QWidget *box, const QRectF &mm)
{
    // Placing the same box again replaces its earlier rect.
    m_boxes.insert(box, mm);
    layoutBoxes();
}

QRectF ChequeCanvas::formRect() const
{
    // Taking the smaller ratio keeps the form's proportions. On a widget wider than the form's
    // shape the height sets the scale, and the spare width is left over.
    const double scale = std::min(width() / ChequeDesign::Width, height() / ChequeDesign::Height);
    const QSizeF size(ChequeDesign::Width * scale, ChequeDesign::Height * scale);
    // Half the spare space goes on each side, which centres the form.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QSize ChequeCanvas::sizeHint() const
{
    return QSize(int(ChequeDesign::Width * 5), int(ChequeDesign::Height * 5));
}

QSize ChequeCanvas::minimumSizeHint() const
{
    return QSize(int(ChequeDesign::Width * MinimumPixelsPerMm),
                 int(ChequeDesign::Height * MinimumPixelsPerMm));
}

void ChequeCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ChequeDesign::paint(p, formRect(), true);
}

void ChequeCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBoxes();
}

void ChequeCanvas::layoutBoxes()
{
    const QRectF form = formRect();
    // The form keeps its proportions, so this width ratio is the same scale used vertically.
    const double scale = form.width() / ChequeDesign::Width;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        const QRectF &mm = it.value();
        const QRectF px(form.left() + mm.left() * scale, form.top() + mm.top() * scale, mm.width() * scale,
                        mm.height() * scale);
        // toAlignedRect rounds outward to whole pixels, so a box never comes out smaller than its
        // millimetre rect.
        it.key()->setGeometry(px.toAlignedRect());
    }
}
