/*
 * Draws push buttons and tool buttons through the base style first, then strokes a 2-pixel rounded
 * frame in the active highlight colour on top of them. The frame is drawn only while the button is
 * both enabled and focused.
 */
#include "platform/ui/focusframestyle.h"

#include <QPainter>
#include <QStyleOption>

namespace
{

void drawFocusFrame(const QStyleOption *option, QPainter *painter)
{
    if (!(option->state & QStyle::State_HasFocus) || !(option->state & QStyle::State_Enabled))
        return;
    // Saving and restoring keeps this pen, brush and antialiasing from leaking into whatever the
    // base style draws next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), 2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on the path. With an inset of 1.5 the stroke covers 0.5 to 2.5
    // pixels in from each edge, so it stays inside the rectangle.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    painter->restore();
}

} // namespace

FocusFrameStyle::FocusFrameStyle(QStyle *base) : QProxyStyle(base) {}

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    // The base style draws first, so the frame lies over the button and is not painted over.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton)
        drawFocusFrame(option, painter);
}

void FocusFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ToolButton)
        drawFocusFrame(option, painter);
}
