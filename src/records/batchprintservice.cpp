#include "records/batchprintservice.h"

#include "issue/noteprintlog.h"
#include "issue/storednoterenderer.h"
#include "platform/report/reportprinter.h"
#include "records/notestatusservice.h"
#include "records/recordsquery.h"
#include "records/reprintservice.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

namespace
{

const QString Voided = QStringLiteral("已作废");
const QString NoteState = QStringLiteral("SELECT 状态, COALESCE(打印次数, 0) FROM shd WHERE 送货单号 = :sno");

} // namespace

QString BatchPrintService::Summary::message() const
{
    QString text = QStringLiteral("已打印 %1 张，跳过作废 %2 张").arg(printed).arg(skippedVoid);
    if (cancelled)
        return QStringLiteral("批量打印已取消：") + text +
               QStringLiteral("，其余 %1 张没有打印。").arg(total - printed - skippedVoid);
    if (!error.isEmpty())
        return QStringLiteral("批量打印中断：%1\n").arg(error) + text +
               QStringLiteral("，其余 %1 张没有打印。").arg(total - printed - skippedVoid);
    return text + QStringLiteral("。");
}

BatchPrintService::BatchPrintService(const AppContext &ctx) : m_ctx(ctx) {}

Result<QStringList> BatchPrintService::tickedNotes() const
{
    sql::Binds binds;
    const QString ticked = NoteStatusService::marksOf(m_ctx).condition(&binds);
    auto rows = sql::records(
        m_ctx.db(), QStringLiteral("SELECT shd.送货单号 FROM shd WHERE %1 ORDER BY shd.送货单号").arg(ticked),
        binds);
    if (!rows)
        return rows.status();
    QStringList out;
    for (const QSqlRecord &r : rows.value())
        out << r.value(0).toString();
    return out;
}

Result<QStringList> BatchPrintService::notesOf(const BoundSql &rows) const
{
    // The product search lists a note once per matching line.
    auto found = sql::records(
        m_ctx.db(), QStringLiteral("SELECT DISTINCT 送货单号 FROM (%1) t ORDER BY 送货单号").arg(rows.text),
        rows.binds);
    if (!found)
        return found.status();
    QStringList out;
    for (const QSqlRecord &r : found.value())
        out << r.value(0).toString();
    return out;
}

Result<BatchPrintService::Summary> BatchPrintService::print(const QStringList &numbers, const QString &format,
                                                            ReportPrintJob &job, const Progress &progress)
{
    StoredNoteRenderer renderer(m_ctx);
    const Result<QString> name = renderer.formatToUse(format);
    if (!name)
        return name.status();
    const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
    ReprintService firstPrint(m_ctx);

    Summary out;
    out.total = numbers.size();
    for (const QString &number : numbers) {
        if (progress && !progress(out.printed + out.skippedVoid, out.total, number)) {
            out.cancelled = true;
            return out;
        }
        const QString what = QStringLiteral("打印送货单“%1”").arg(number);
        // Stock, status and count move together before the pages go out, so a run stopped
        // anywhere leaves each note either printed and counted or untouched.
        Result<RenderedDocument> rendered = Status::failure(QString());
        {
            Transaction t(m_ctx.db());
            if (!t.active()) {
                out.error = t.failure(what).error();
                return out;
            }
            auto state = sql::records(m_ctx.db(), NoteState, {{QStringLiteral(":sno"), number}});
            if (!state) {
                out.error = rolledBack(what, state.status()).error();
                return out;
            }
            if (state.value().isEmpty()) {
                out.error = QStringLiteral("找不到送货单“%1”（也许刚被别人删除）。").arg(number);
                return out;
            }
            // A note dealt with loses its tick, so the next batch does not take it again; the notes
            // a stopped run did not reach keep theirs, for the run that finishes the pile.
            if (Status s = NoteStatusService::marksOf(m_ctx).set(number, false); !s) {
                out.error = rolledBack(what, s).error();
                return out;
            }
            if (state.value().first().value(0).toString() == Voided) {
                if (!t.commit()) {
                    out.error = t.failure(what).error();
                    return out;
                }
                ++out.skippedVoid;
                continue;
            }
            if (const Result<bool> moved = firstPrint.takeFirstPrint(number); !moved) {
                out.error = rolledBack(what, moved.status()).error();
                return out;
            }
            const Result<int> counted = noteprintlog::record(m_ctx, number);
            if (!counted) {
                out.error = rolledBack(what, counted.status()).error();
                return out;
            }
            // Drawn before the commit: a note whose pages cannot be made is neither taken nor
            // counted.
            rendered =
                renderer.render(number, name.value(), noteprintlog::markFor(settings, counted.value() - 1));
            if (!rendered) {
                out.error = rolledBack(what, rendered.status()).error();
                return out;
            }
            if (!t.commit()) {
                out.error = t.failure(what).error();
                return out;
            }
        }
        // The note is taken and counted by now: name it, so the clerk prints it again.
        if (Status s = job.add(rendered.value()); !s) {
            out.error = QStringLiteral("送货单“%1”已记为打印，但没有打出：%2").arg(number, s.error());
            return out;
        }
        ++out.printed;
    }
    return out;
}
