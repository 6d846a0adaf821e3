/*
 * Records every message after systemerror::shown splits it into shown text and details. ask()
 * answers from a queue that answer() fills, using the first queued answer first.
 */
#include "support/recordingmessenger.h"

#include "platform/core/systemerror.h"

void RecordingMessenger::show(const QString &caption, const QString &text, Icon icon)
{
    const systemerror::Shown shown = systemerror::shown(text);
    m_shown.append({caption, shown.text, icon, shown.details});
}

bool RecordingMessenger::ask(const QString &caption, const QString &text)
{
    const systemerror::Shown shown = systemerror::shown(text);
    m_shown.append({caption, shown.text, Icon::Question, shown.details});
    // With no answer queued, every question gets Yes.
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}
