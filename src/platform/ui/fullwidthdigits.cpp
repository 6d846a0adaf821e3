/*
 * An event filter sits on a spin box and rewrites key presses and committed input-method text that
 * numbertext::halfWidth changes. It resends each rewritten event to the same object carrying the
 * half-width text, and swallows the original. Events whose text halfWidth leaves as it is pass
 * through untouched.
 */
#include "platform/ui/fullwidthdigits.h"

#include "platform/core/numbertext.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace ui
{

namespace
{

class HalfWidthFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString half = numbertext::halfWidth(key->text());
            // A resent event comes back through this same filter; it passes here as long as
            // halfWidth leaves its text unchanged.
            if (half == key->text())
                return false;
            // Qt's key codes for printable ASCII are the characters' own codes (upper case).
            const int code = half.size() == 1 && half.at(0).unicode() < 0x80 ? half.at(0).toUpper().unicode()
                                                                             : int(Qt::Key_unknown);
            // Example: a full-width five becomes the text "5" with key code 0x35, which is
            // Qt::Key_5; a text longer than one character gets Qt::Key_unknown.
            QKeyEvent typed(QEvent::KeyPress, code, key->modifiers(), half, key->isAutoRepeat(),
                            quint16(key->count()));
            QCoreApplication::sendEvent(watched, &typed);
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            const auto *input = static_cast<QInputMethodEvent *>(event);
            const QString half = numbertext::halfWidth(input->commitString());
            if (half == input->commitString())
                return false;
            // Only the committed text is replaced; the preedit text, attributes and replacement
            // range are carried over as they were.
            QInputMethodEvent typed(input->preeditString(), input->attributes());
            typed.setCommitString(half, input->replacementStart(), input->replacementLength());
            QCoreApplication::sendEvent(watched, &typed);
            return true;
        }
        return false;
    }
};

} // namespace

void readFullWidthDigits(QAbstractSpinBox *box)
{
    // The filter is parented to the box, so it is deleted together with the box.
    box->installEventFilter(new HalfWidthFilter(box));
}

} // namespace ui
