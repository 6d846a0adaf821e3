#pragma once

#include "platform/core/messenger.h"

class QMessageBox;
class QWidget;

// Message boxes on screen.
class QtMessenger : public Messenger
{
public:
    explicit QtMessenger(QWidget *parent = nullptr) : m_parent(parent) {}

    void show(const QString &caption, const QString &text, Icon icon) override;
    using Messenger::ask;
    bool ask(const QString &caption, const QString &text) override;

private:
    QWidget *m_parent;
};

namespace ui
{

// Puts a message into `box`: the Chinese text, and the original texts of system and database
// failures it carries under 详细信息.
void fillMessageBox(QMessageBox &box, const QString &message);

} // namespace ui
