#pragma once

#include <QDialog>
#include <functional>

class Messenger;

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
    // The usual settling: asks `question`; Yes stores the edits through `save`, which shows its own
    // refusal and keeps the window open by returning false; No drops them through `discard`, so an
    // edit the store refuses never bars the way out.
    [[nodiscard]] static bool askToSave(Messenger &messenger, const QString &question,
                                        const std::function<bool()> &save,
                                        const std::function<void()> &discard);
};
