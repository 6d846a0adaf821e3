#pragma once

#include <QObject>

// Enter (or the keypad's Enter) on a focused push or tool button presses it, as the space bar
// does: keyboard-only entry never stalls on a button. Installed once on the application; the
// windows keep their own Enter handling for boxes and grids.
class ButtonEnterFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
