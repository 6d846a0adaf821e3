#include "support/recordingmessenger.h"

void RecordingMessenger::show(const QString &caption, const QString &text, Icon icon)
{
    m_shown.append({caption, text, icon});
}

bool RecordingMessenger::ask(const QString &caption, const QString &text)
{
    m_shown.append({caption, text, Icon::Question});
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}
