#pragma once

#include "platform/core/messenger.h"

#include <QList>
#include <QString>

// Remembers every message instead of showing it; questions get the queued answers (Yes when none).
class RecordingMessenger : public Messenger
{
public:
    struct Shown {
        QString caption;
        QString text;
        Icon icon;
        QString details; // what the box shows under 详细信息
    };

    void show(const QString &caption, const QString &text, Icon icon) override;
    using Messenger::ask;
    bool ask(const QString &caption, const QString &text) override;

    void answer(bool yes) { m_answers.append(yes); }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    QString lastDetails() const { return m_shown.isEmpty() ? QString() : m_shown.last().details; }
    const QList<Shown> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QList<bool> m_answers;
};
