#pragma once

#include "platform/core/status.h"
#include "platform/report/reporttemplate.h"

#include <QString>
#include <optional>

// The designer's safety copy of a template being edited, one file per key the opener gives (the
// template's name in its store, say). Written to a temporary file and renamed over the last copy,
// so a crash in the middle of a write leaves the previous copy whole.
class DesignAutosave
{
public:
    // `folder` empty: the user's application-data folder.
    DesignAutosave(const QString &folder, const QString &key);

    QString path() const { return m_path; }
    Status write(const ReportTemplate &tpl) const;
    // The copy left by a designer that did not close normally; nothing when there is none or it
    // cannot be read.
    std::optional<ReportTemplate> read() const;
    void discard() const;

private:
    QString m_path;
};
