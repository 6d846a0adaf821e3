#pragma once

#include "platform/core/messenger.h"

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
