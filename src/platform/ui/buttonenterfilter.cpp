/*
 * Turns a Return or keypad Enter press on an enabled, visible push or tool button into a click and
 * consumes the key; every other event passes on.
 */
#include "platform/ui/buttonenterfilter.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

bool ButtonEnterFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad flag is ignored so keypad Enter counts; with Shift, Ctrl or another modifier held
    // the key is left alone.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button)))
        return false;
    // The key reaches a button only when it has the keyboard focus.
    if (!button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    // Returning true keeps the key from reaching the button's window as well.
    return true;
}
