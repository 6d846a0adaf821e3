#pragma once

#include <QProxyStyle>

// The program's look over the platform style: a button with the keyboard focus gets a clear
// frame in the highlight colour, so a clerk working by keyboard sees where Enter will go.
class FocusFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit FocusFrameStyle(QStyle *base = nullptr);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
