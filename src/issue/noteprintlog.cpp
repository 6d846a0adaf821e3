/*
 * Keeps each note's print count in shd. `count` reads the count, `record` raises it, stamps the
 * print time and writes an audit entry, and `recordAlone` runs `record` inside its own
 * transaction. `markFor` turns an earlier count into the reprint mark when the settings allow it.
 */
#include "issue/noteprintlog.h"

#include "issue/notecopies.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

namespace noteprintlog
{

namespace
{

const QString SelectCount = QStringLiteral("SELECT COALESCE(打印次数, 0) FROM shd WHERE 送货单号 = :sno");
const QString CountPrint = QStringLiteral(
    "UPDATE shd SET 打印次数 = COALESCE(打印次数, 0) + 1, 打印时间 = :t WHERE 送货单号 = :sno");

} // namespace

Result<int> count(const AppContext &ctx, const QString &number)
{
    const Result<QVariant> v = sql::scalar(ctx.db(), SelectCount, {{QStringLiteral(":sno"), number}});
    if (!v)
        return v.status();
    // A missing note gives an invalid value and so -1, which tells it apart from a note never
    // printed, read as 0.
    return v.value().isValid() ? v.value().toInt() : -1;
}

Result<int> record(const AppContext &ctx, const QString &number)
{
    const QString now = ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (Status s =
            sql::run(ctx.db(), CountPrint, {{QStringLiteral(":t"), now}, {QStringLiteral(":sno"), number}});
        !s)
        return s;
    const Result<int> printed = count(ctx, number);
    // A number that matches no row reads back as -1 and returns here without an audit entry.
    if (!printed || printed.value() < 1)
        return printed;
    // For example, a count of 1 is logged as printed with "第1次打印", and a count of 3 is logged as
    // reprinted with "第3次打印".
    const bool first = printed.value() == 1;
    if (Status s = auditlog::record(ctx, first ? auditlog::Kind::NotePrinted : auditlog::Kind::NoteReprinted,
                                    number, QStringLiteral("第%1次打印").arg(printed.value()));
        !s)
        return s;
    return printed;
}

Result<int> recordAlone(const AppContext &ctx, const QString &number)
{
    const QString what = QStringLiteral("记下打印次数");
    // `record` opens no transaction of its own; this wrapper commits only after the update and the
    // audit entry both succeed.
    Transaction t(ctx.db());
    if (!t.active())
        return t.failure(what);
    const Result<int> printed = record(ctx, number);
    if (!printed)
        return printed;
    if (!t.commit())
        return t.failure(what);
    return printed;
}

bool marksReprints(const SettingsRecord &settings)
{
    // A settings row from before the switch existed marks reprints, as a new one does.
    const QString setting = QStringLiteral("打印补打标记");
    // A missing or null column counts as on; otherwise the stored flag decides.
    return !settings.record().contains(setting) || settings.record().value(setting).isNull() ||
           settings.flag(setting);
}

QString markFor(const SettingsRecord &settings, int printedBefore)
{
    if (printedBefore < 1 || !marksReprints(settings))
        return QString();
    // For example, one earlier print gives the mark for the second print.
    return notecopies::reprintMark(printedBefore + 1);
}

} // namespace noteprintlog
