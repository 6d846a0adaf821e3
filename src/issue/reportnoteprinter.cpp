/*
 * Implements NotePrinter with the report engine. A preview print and printStoredNote both go
 * through chooseAndPreview. It runs the format dialog in print mode, and for each format printed
 * from it, loads the template, lets the caller's fill step write the note in, builds the pages,
 * multiplies them by the format's copies and shows the preview. A direct print takes the same
 * steps without dialog or preview and sends the pages to the default printer. runDialog,
 * showPreview and sendToPrinter are virtual, so the windows and the printer can be replaced.
 */
#include "issue/reportnoteprinter.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "issue/notecopies.h"
#include "issue/noteformatfiller.h"
#include "issue/noteprintdata.h"
#include "issue/noteprintlog.h"
#include "issue/printformatdialog.h"
#include "issue/printformatservice.h"
#include "platform/core/messenger.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportprinter.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"

ReportNotePrinter::ReportNotePrinter(const AppContext &ctx, QWidget *parent) : m_ctx(ctx), m_parent(parent) {}

NotePrinter::Reply ReportNotePrinter::print(const NotePrintJob &job, const NotePrintData &data)
{
    const NoteFormatFiller filler(m_ctx);
    // m_number is set before any preview, so the preview's export file name carries this note's
    // number.
    m_number = job.number;
    // A preview print ignores job.format, because the clerk picks the format in the dialog.
    // Outcome::Printed means at least one preview was printed or exported; closing without output
    // gives Closed.
    if (job.kind == NotePrintJob::Kind::Preview) {
        const bool printed =
            chooseAndPreview(QStringLiteral("z"), [&](Report &report, const QString &format) {
                filler.fill(report, format, data);
                return Status::success();
            });
        return {printed ? Outcome::Printed : Outcome::Closed, QString()};
    }

    const std::unique_ptr<Report> report = NoteReportFactory::create();
    report->setToday(m_ctx.today());
    const Result<bool> loaded = TemplateStore(m_ctx.db()).loadInto(*report, job.format);
    if (!loaded)
        return {Outcome::Failed, loaded.error()};
    // A load that succeeds with false means the format is missing or empty, and gets a message of
    // its own.
    if (!loaded.value())
        return {Outcome::Failed, QStringLiteral("打印格式“%1”不存在或是空的。").arg(job.format)};
    filler.fill(*report, job.format, data);
    const Result<RenderedDocument> doc = report->build();
    if (!doc)
        return {Outcome::Failed, doc.error()};
    // Copies are applied to the built pages, after filling, so every copy shows the same note.
    const Result<RenderedDocument> copies = withCopies(doc.value(), job.format);
    if (!copies)
        return {Outcome::Failed, copies.error()};
    if (Status s = sendToPrinter(copies.value()); !s)
        return {Outcome::Failed, s.error()};
    return {Outcome::Printed, QString()};
}

bool ReportNotePrinter::printStoredNote(const QString &number)
{
    const NoteFormatFiller filler(m_ctx);
    m_number = number;
    // Read at each print from the dialog: a second print from the same dialog is a reprint too.
    const auto fill = [&](Report &report, const QString &format) {
        // The count is read before filling, so the mark reflects earlier prints only: with no
        // earlier print, markFor gives an empty mark.
        const Result<int> before = noteprintlog::count(m_ctx, number);
        if (!before)
            return before.status();
        if (Status s = filler.fillStored(report, format, number); !s)
            return s;
        report.setText(notecopies::MarkObject,
                       noteprintlog::markFor(SettingsRecord::load(m_ctx.db()), before.value()));
        return Status::success();
    };
    // This runs only after the preview was printed or exported, in its own transaction. A failure
    // only warns, because the note is already on paper.
    const auto counted = [&] {
        if (const Result<int> c = noteprintlog::recordAlone(m_ctx, number); !c)
            m_ctx.messenger().warn(QStringLiteral("送货单已打印，但打印次数没有记下：%1").arg(c.error()));
    };
    return chooseAndPreview(QStringLiteral("s"), fill, counted);
}

void ReportNotePrinter::manageFormats()
{
    PrintFormatDialog dialog(m_ctx, m_parent);
    dialog.setMode(PrintFormatDialog::Mode::Manage);
    runDialog(dialog);
}

Result<RenderedDocument> ReportNotePrinter::withCopies(const RenderedDocument &doc,
                                                       const QString &format) const
{
    const Result<notecopies::Setting> copies = PrintFormatService(m_ctx).copies(format);
    if (!copies)
        return copies.status();
    return notecopies::collate(doc, copies.value());
}

bool ReportNotePrinter::chooseAndPreview(const QString &source, const Fill &fill,
                                         const std::function<void()> &output)
{
    bool printed = false;
    PrintFormatDialog dialog(m_ctx, m_parent);
    dialog.setMode(PrintFormatDialog::Mode::Print);
    dialog.setSource(source);
    // The handler captures locals by reference; this is sound because exec returns inside this
    // function, before they go away.
    dialog.setPrintHandler([&](const QString &format) {
        const std::unique_ptr<Report> report = NoteReportFactory::create();
        report->setToday(m_ctx.today());
        const Result<bool> loaded = TemplateStore(m_ctx.db()).loadInto(*report, format);
        if (!loaded) {
            m_ctx.messenger().warn(loaded.error());
            return false;
        }
        // A missing or empty format returns false without a warning, and the dialog stays open.
        if (!loaded.value())
            return false; // no such format, or an empty one: nothing to print
        if (Status s = fill(*report, format); !s) {
            m_ctx.messenger().warn(s.error());
            return false;
        }
        Result<RenderedDocument> doc = report->build();
        // withCopies runs only when the build succeeded, so either failure ends in the single
        // warning below.
        if (doc)
            doc = withCopies(doc.value(), format);
        if (!doc) {
            m_ctx.messenger().warn(doc.error());
            return false;
        }
        if (!showPreview(doc.value()))
            return false;
        // Once any format has been output, printed stays true, even if a later attempt from the
        // same dialog fails.
        printed = true;
        if (output)
            output();
        return true;
    });
    runDialog(dialog);
    return printed;
}

void ReportNotePrinter::runDialog(PrintFormatDialog &dialog)
{
    dialog.exec();
}

bool ReportNotePrinter::showPreview(const RenderedDocument &doc)
{
    ReportPreview preview(doc, m_ctx.messenger(), m_parent);
    preview.setExportFileName(QStringLiteral("送货单%1.pdf").arg(m_number));
    preview.exec();
    return preview.wasOutput();
}

Status ReportNotePrinter::sendToPrinter(const RenderedDocument &doc)
{
    return ReportPrinter::printDirect(doc);
}
