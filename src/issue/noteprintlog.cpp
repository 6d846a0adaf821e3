#include "issue/noteprintlog.h"

#include "issue/notecopies.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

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
    return v.value().isValid() ? v.value().toInt() : -1;
}

Result<int> record(const AppContext &ctx, const QString &number)
{
    const QString now = ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (Status s =
            sql::run(ctx.db(), CountPrint, {{QStringLiteral(":t"), now}, {QStringLiteral(":sno"), number}});
        !s)
        return s;
    return count(ctx, number);
}

bool marksReprints(const SettingsRecord &settings)
{
    // A settings row from before the switch existed marks reprints, as a new one does.
    const QString setting = QStringLiteral("打印补打标记");
    return !settings.record().contains(setting) || settings.record().value(setting).isNull() ||
           settings.flag(setting);
}

QString markFor(const SettingsRecord &settings, int printedBefore)
{
    if (printedBefore < 1 || !marksReprints(settings))
        return QString();
    return notecopies::reprintMark(printedBefore + 1);
}

} // namespace noteprintlog
