#pragma once

#include "platform/core/status.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// What the opener of the report designer supplies: where the template goes when saved, sample data
// for the preview, the names offered in the expression list, and the key of the safety copy.
struct DesignerHost {
    QString title;          // the template's name, shown in the window title
    QString autosaveKey;    // empty: no safety copy
    QString autosaveFolder; // empty: the user's application-data folder
    QStringList fields;     // "dataset.field", offered for expressions
    QStringList functions;  // functions the program registers with its report engine
    QStringList datasets;   // dataset names offered for data bands
    // Stores the template (its checked XML and the layout it came from); a failure keeps the
    // designer open with the changes.
    std::function<Status(const QByteArray &bytes, const ReportTemplate &layout)> save;
    // The template filled with sample data; no preview button when unset.
    std::function<Result<RenderedDocument>(const ReportTemplate &layout)> preview;
};
