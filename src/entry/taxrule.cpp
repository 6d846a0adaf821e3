/*
 * Recomputes 售价 from 含税单价 and 税率 after either field is edited, rounding more coarsely after a rate
 * edit than after a price edit.
 */
#include "entry/taxrule.h"

#include "platform/core/rounding.h"

namespace taxrule
{

namespace
{
// A value of only spaces counts as absent, just like a null.
bool present(const QVariant &v)
{
    return !v.isNull() && !v.toString().trimmed().isEmpty();
}
} // namespace

void apply(QVariantMap &line, const QString &changed)
{
    const QString rateField = QStringLiteral("税率");
    const QString grossField = QStringLiteral("含税单价");
    if (changed != rateField && changed != grossField)
        return;
    const QVariant rate = line.value(rateField);
    const QVariant gross = line.value(grossField);
    // The tax amount is cleared only when the rate itself was emptied, and this happens before the
    // presence check below returns.
    if (changed == rateField && !present(rate))
        line.insert(QStringLiteral("税额"), QVariant());
    if (!present(rate) || !present(gross))
        return;
    // Long double keeps the division precise before rounding; for example 10 at 13% gives 10 /
    // 1.13 = 8.849557….
    const long double net = static_cast<long double>(gross.toDouble()) / (rate.toDouble() / 100.0L + 1.0L);
    // Following on, after a rate edit 8.849557 × 100 = 884.9557 rounds to 885, giving 8.85; after
    // a price edit 88495.57 rounds to 88496, giving 8.8496.
    const long double scale = changed == rateField ? 100.0L : 10000.0L;
    line.insert(QStringLiteral("售价"), static_cast<double>(rounding::roundHalfEven(net * scale) / scale));
}

} // namespace taxrule
