/*
 * Closing by Esc or reject, and closing by a close event, both go through settlePending(); the
 * window closes only when it returns true.
 */
#include "platform/ui/settlingdialog.h"

#include "platform/core/messenger.h"

#include <QCloseEvent>

void SettlingDialog::reject()
{
    if (settlePending())
        QDialog::reject();
}

void SettlingDialog::closeEvent(QCloseEvent *event)
{
    if (!settlePending()) {
        // Ignoring the event keeps the window open after a failed settle.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool SettlingDialog::askToSave(Messenger &messenger, const QString &question,
                               const std::function<bool()> &save, const std::function<void()> &discard)
{
    if (messenger.ask(QStringLiteral("信息"), question))
        return save();
    // The No path always returns true: discarding never keeps the window open.
    discard();
    return true;
}
