#pragma once

#include "issue/notecopies.h"
#include "platform/core/status.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"

#include <QHash>
#include <QString>

class AppContext;
class NotePrintData;

// Builds the pages of stored notes in a delivery-note format, all its copies and the reprint mark
// included, for a printer or a PDF file. A format's template is read and its copies looked up
// once, however many notes print in it. Writes nothing to the database.
class StoredNoteRenderer
{
public:
    explicit StoredNoteRenderer(const AppContext &ctx);

    // The format a print uses: `format`, or the default format of the settings when empty. Refuses
    // no name at all, the statement's template, and a format that is not stored or is empty.
    Result<QString> formatToUse(const QString &format);

    // The note as stored now. `mark` goes into the object `bdbj` (empty on a first print).
    Result<RenderedDocument> render(const QString &number, const QString &format, const QString &mark);
    // The note from values read beforehand.
    Result<RenderedDocument> render(const NotePrintData &data, const QString &format, const QString &mark);

private:
    struct Format {
        ReportTemplate layout;
        notecopies::Setting copies;
    };
    Result<const Format *> load(const QString &format);

    const AppContext &m_ctx;
    QHash<QString, Format> m_formats;
};
