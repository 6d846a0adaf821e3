#include "numbertext.h"

#include <QLocale>

namespace numbertext
{

std::optional<double> parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (QLocale locale : {QLocale::c(), QLocale::system()}) {
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double d = locale.toDouble(t, &ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

} // namespace numbertext
