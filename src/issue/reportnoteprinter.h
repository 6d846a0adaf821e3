#pragma once

#include "issue/noteprinter.h"
#include "platform/core/status.h"
#include "platform/report/renderedpage.h"

#include <functional>

class AppContext;
class QWidget;
class Report;
class PrintFormatDialog;

// Prints delivery notes through the report engine: the format dialog and the preview for a preview
// print and for a stored note, the default format straight to the printer for a direct print.
// Every window here is shown with no transaction open: whatever the dialog writes ("设为默认打印")
// stands on its own, and the database is never held while the clerk looks.
class ReportNotePrinter : public NotePrinter
{
public:
    explicit ReportNotePrinter(const AppContext &ctx, QWidget *parent = nullptr);

    // Called after the save of a new note has committed (print source "z").
    Reply print(const NotePrintJob &job, const NotePrintData &data) override;
    // The records tab's print of a stored note: the format dialog in print mode with source "s".
    // Called after the records tab has committed the first print's stock move, if any. A note
    // printed before carries the reprint mark; each print from the preview is counted.
    // True when the note was printed or exported from a preview.
    bool printStoredNote(const QString &number);
    // The toolbar's "送货单设置": the format dialog in manage mode.
    void manageFormats();

protected:
    // Shows the dialog modally; tests drive it instead.
    virtual void runDialog(PrintFormatDialog &dialog);
    // Shows the built pages; true when the user printed or exported them from the preview.
    virtual bool showPreview(const RenderedDocument &doc);
    // Sends the pages to the default printer without a dialog.
    virtual Status sendToPrinter(const RenderedDocument &doc);

private:
    using Fill = std::function<Status(Report &, const QString &format)>;
    // The dialog in print mode; each print loads the chosen format, fills it and previews it;
    // `output` runs each time the clerk prints or exports the preview.
    bool chooseAndPreview(const QString &source, const Fill &fill, const std::function<void()> &output = {});
    // The format's copies of the built note.
    Result<RenderedDocument> withCopies(const RenderedDocument &doc, const QString &format) const;

    const AppContext &m_ctx;
    QWidget *m_parent;
    QString m_number; // the note being printed, for the name of an exported file
};
