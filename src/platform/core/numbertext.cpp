/*
 * Reads user-typed numbers. Full-width characters are first mapped to ASCII by halfWidth, then
 * parse tries the C locale and the system locale in turn. wholeNumber and storedNumber build on
 * parse, and notANumber words the refusal when storedNumber returns nullopt.
 */
#include "platform/core/numbertext.h"

#include "platform/core/numbervalue.h"

#include <QLocale>
#include <cmath>
#include <limits>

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
        // The full-width block sits at a fixed offset from printable ASCII, so １ (U+FF11) becomes
        // 1 (U+0031).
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
    // The C locale goes first so that '.' is always read as the decimal point, and the system
    // locale then adds its own decimal sign.
    for (QLocale locale : {QLocale::c(), QLocale::system()}) {
        // With group separators refused, "1,5" fails in the C locale, and in a locale whose
        // decimal sign is a comma it reads as 1.5.
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double d = locale.toDouble(t, &ok);
        // QLocale reads "nan" and "inf" too: no amount, price or quantity is either.
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

std::optional<int> wholeNumber(const QString &text)
{
    const std::optional<double> d = parse(text);
    // The truncation test refuses 3.5 but takes 3.0, and the bounds keep int(*d) from overflowing.
    if (!d || *d != std::trunc(*d) || *d < std::numeric_limits<int>::min() ||
        *d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*d);
}

std::optional<QVariant> storedNumber(const QVariant &value)
{
    // A null value passes through unchanged, as NULL.
    if (value.isNull())
        return value;
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // A blank text is an empty cell, which is stored as NULL and not refused.
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        const std::optional<double> d = parse(value.toString());
        return d ? std::optional<QVariant>(*d) : std::nullopt;
    }
    // A tick is kept as it is, although isNumberType does not count bool.
    if (type == QMetaType::Bool)
        return value;
    if (!numbervalue::isNumberType(type) || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value;
}

QString notANumber(const QString &field, const QVariant &value)
{
    return QStringLiteral("“%1”须为数字，“%2”不是数字。").arg(field, value.toString().trimmed());
}

} // namespace numbertext
