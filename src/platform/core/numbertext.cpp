#include "platform/core/numbertext.h"

#include <QLocale>
#include <cmath>

namespace numbertext
{

QString halfWidth(const QString &text)
{
    // Chinese input methods type full-width forms: １２．５, －３, and 。 for the point in Chinese
    // punctuation mode. The compatibility form of a full-width character is its ASCII twin.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else if (u == 0x3002 || u == 0xFF61)
            out += QLatin1Char('.');
        else if (u == 0x2212)
            out += QLatin1Char('-');
        else
            out += c;
    }
    return out;
}

std::optional<double> parse(const QString &text)
{
    const QString t = halfWidth(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (QLocale locale : {QLocale::c(), QLocale::system()}) {
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double d = locale.toDouble(t, &ok);
        // QLocale reads "nan" and "inf" too: no amount, price or quantity is either.
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

} // namespace numbertext
