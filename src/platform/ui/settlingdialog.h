#pragma once

#include <QDialog>

// A window holding edits the user has not saved yet: closing it, by its close button, Esc or
// the title bar, first settles them, and stays open when that fails.
class SettlingDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Stores (or, when the user says so, drops) what is pending; false keeps the window open.
    [[nodiscard]] virtual bool settlePending() = 0;
};
