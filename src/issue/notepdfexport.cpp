/*
 * Exports stored delivery notes to PDF. `notesIn` reads each note's number, status, print count
 * and clerk from shd for a number range. Each export derives a context whose user name falls back
 * to that clerk, asks `StoredNoteRenderer` which format to use, and renders with the reprint mark
 * `noteprintlog::markFor` derives from the earlier print count. The single export reads the range
 * from `number` to `number` and writes one document through `ReportPrinter::exportPdf`. The range
 * export leaves out voided notes and adds every rendered note to one PDF job, which it finishes
 * only after all of them succeed.
 */
#include "issue/notepdfexport.h"

#include "issue/noteprintlog.h"
#include "issue/storednoterenderer.h"
#include "platform/report/reportprinter.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

namespace
{

const QString Voided = QStringLiteral("已作废");
// COALESCE makes a note never printed read as 0 prints, so `markFor` gives it no mark. The bounds
// compare as text and include both ends.
const QString NotesInRange = QStringLiteral("SELECT 送货单号, 状态, COALESCE(打印次数, 0), 录入人员 FROM shd"
                                            " WHERE 送货单号 >= :from AND 送货单号 <= :to ORDER BY 送货单号");

struct StoredNote {
    QString number;
    QString status;
    int printed = 0;
    QString enteredBy;
};

Result<QList<StoredNote>> notesIn(const AppContext &ctx, const QString &from, const QString &to)
{
    auto rows =
        sql::records(ctx.db(), NotesInRange, {{QStringLiteral(":from"), from}, {QStringLiteral(":to"), to}});
    if (!rows)
        return rows.status();
    QList<StoredNote> notes;
    for (const QSqlRecord &r : rows.value())
        notes.append(
            {r.value(0).toString(), r.value(1).toString(), r.value(2).toInt(), r.value(3).toString()});
    return notes;
}

// Nobody logs in for an export: the clerk who entered the note stands in as the user.
AppContext exportContext(const AppContext &ctx, const QString &enteredBy)
{
    AppContext out = ctx;
    // Only an empty name is replaced, so a logged-in user's name is kept for every note.
    if (out.account.name.isEmpty())
        out.account.name = enteredBy;
    return out;
}

} // namespace

Status exportStoredNotePdf(const AppContext &ctx, const QString &number, const QString &format,
                           const QString &path)
{
    auto notes = notesIn(ctx, number, number);
    if (!notes)
        return notes.status();
    // An empty result means no note has this number, and the export stops before any file is
    // written.
    if (notes.value().isEmpty())
        return Status::failure(QStringLiteral("找不到送货单“%1”。").arg(number));
    const StoredNote &note = notes.value().first();

    const AppContext exportCtx = exportContext(ctx, note.enteredBy);
    StoredNoteRenderer renderer(exportCtx);
    const Result<QString> name = renderer.formatToUse(format);
    if (!name)
        return name.status();
    // For example, a note printed twice before gets the mark for its third print, and one never
    // printed gets an empty mark.
    const QString mark = noteprintlog::markFor(SettingsRecord::load(ctx.db()), note.printed);
    const Result<RenderedDocument> doc = renderer.render(number, name.value(), mark);
    if (!doc)
        return doc.status();
    return ReportPrinter::exportPdf(doc.value(), path);
}

Result<NotesExport> exportStoredNotesPdf(const AppContext &ctx, const QString &from, const QString &to,
                                         const QString &format, const QString &path)
{
    auto notes = notesIn(ctx, from, to);
    if (!notes)
        return notes.status();
    NotesExport out;
    QList<StoredNote> printable;
    for (const StoredNote &note : notes.value()) {
        // Only a status exactly equal to "已作废" is left out; each one is counted in `skippedVoid`.
        if (note.status == Voided)
            ++out.skippedVoid;
        else
            printable.append(note);
    }
    // With nothing to print the message depends on the voided count. For example, three voided
    // notes and no others gives the message naming 3.
    if (printable.isEmpty())
        return Status::failure(
            out.skippedVoid > 0
                ? QStringLiteral("送货单号 %1 到 %2 之间只有作废的送货单（%3 张），没有写 PDF 文件。")
                      .arg(from, to)
                      .arg(out.skippedVoid)
                : QStringLiteral("送货单号 %1 到 %2 之间没有送货单。").arg(from, to));

    // The renderer reads the user through this context: each note has its own clerk standing in.
    AppContext exportCtx = exportContext(ctx, printable.first().enteredBy);
    StoredNoteRenderer renderer(exportCtx);
    const Result<QString> name = renderer.formatToUse(format);
    if (!name)
        return name.status();
    auto job = ReportPrintJob::toPdf(path);
    if (!job)
        return job.status();
    // The settings are read once for the whole range instead of once per note.
    const SettingsRecord settings = SettingsRecord::load(ctx.db());
    for (const StoredNote &note : printable) {
        // The shared context's name is set before each render, so each note gets its own clerk
        // when nobody is logged in.
        exportCtx.account.name = exportContext(ctx, note.enteredBy).account.name;
        const Result<RenderedDocument> doc =
            renderer.render(note.number, name.value(), noteprintlog::markFor(settings, note.printed));
        // The first note that fails to render stops the export before `finish`, and the message
        // carries that note's number.
        if (!doc)
            return Status::failure(QStringLiteral("送货单“%1”：%2").arg(note.number, doc.error()));
        if (Status s = job.value()->add(doc.value()); !s)
            return s;
        ++out.exported;
    }
    // `exported` counts only notes already added to the job, so it matches the pages sent when
    // `finish` is reached.
    if (Status s = job.value()->finish(); !s)
        return s;
    return out;
}
