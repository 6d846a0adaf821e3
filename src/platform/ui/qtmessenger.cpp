/*
 * Shows modal QMessageBox dialogs parented to the given widget or, without one, to the active
 * window. Both show() and ask() route their text through fillMessageBox(), which uses
 * systemerror::shown to split it into visible text and optional details.
 */
#include "platform/ui/qtmessenger.h"

#include "platform/core/systemerror.h"

#include <QApplication>
#include <QMessageBox>

namespace
{
QMessageBox::Icon toQt(Messenger::Icon icon)
{
    switch (icon) {
    case Messenger::Icon::Information:
        return QMessageBox::Information;
    case Messenger::Icon::Warning:
        return QMessageBox::Warning;
    case Messenger::Icon::Question:
        return QMessageBox::Question;
    case Messenger::Icon::Critical:
        return QMessageBox::Critical;
    }
    // Reached only for a value outside the four listed ones, which gets no icon.
    return QMessageBox::NoIcon;
}
} // namespace

void QtMessenger::show(const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(toQt(icon), caption, QString(), QMessageBox::Ok,
                    m_parent ? m_parent : QApplication::activeWindow());
    ui::fillMessageBox(box, text);
    box.exec();
}

bool QtMessenger::ask(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, QString(), QMessageBox::Yes | QMessageBox::No,
                    m_parent ? m_parent : QApplication::activeWindow());
    ui::fillMessageBox(box, text);
    // No is the default button, so pressing Enter does not agree by accident.
    box.setDefaultButton(QMessageBox::No);
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

namespace ui
{

void fillMessageBox(QMessageBox &box, const QString &message)
{
    const systemerror::Shown shown = systemerror::shown(message);
    box.setText(shown.text);
    // Details are set only when present; otherwise the box shows no details button.
    if (!shown.details.isEmpty())
        box.setDetailedText(shown.details);
}

} // namespace ui
