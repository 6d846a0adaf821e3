#include "platform/ui/settlingdialog.h"

#include <QCloseEvent>

void SettlingDialog::reject()
{
    if (settlePending())
        QDialog::reject();
}

void SettlingDialog::closeEvent(QCloseEvent *event)
{
    if (!settlePending()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
