/*
 * Turns values into the text a report prints. plain() gives a default text for each value type.
 * apply() looks for the first printf-like spec %[-][width][.precision]type in the format and
 * replaces it with the formatted number. A format without a spec is used as a date-time pattern
 * instead. Values that fit neither case fall back to plain().
 */
#include "platform/report/displayformat.h"

#include "platform/core/numbervalue.h"
#include "platform/core/rounding.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace
{

std::optional<double> toNumber(const QVariant &v)
{
    if (numbervalue::isNumber(v))
        return v.toDouble();
    // Strings are trimmed before parsing, and infinities and NaN are refused.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

QString fixed(double v, int decimals)
{
    // Only up to six decimals go through rounding::roundTo; above that the value is printed as it
    // is.
    const double r = decimals <= 6 ? rounding::roundTo(v, decimals) : v;
    QString s = QString::number(r, 'f', decimals);
    // A sign with no non-zero digit is dropped: -0.001 at two decimals gives "-0.00", which
    // becomes "0.00".
    if (s.startsWith(QLatin1Char('-')) && s.count(QRegularExpression(QStringLiteral("[1-9]"))) == 0)
        s.remove(0, 1); // -0.00
    return s;
}

QString grouped(const QString &fixedText)
{
    const bool negative = fixedText.startsWith(QLatin1Char('-'));
    QString digits = negative ? fixedText.mid(1) : fixedText;
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : digits.mid(dot);
    // Commas go in from the right every three digits: "1234567" becomes "1234,567" and then
    // "1,234,567".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

std::optional<QDateTime> toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString().trimmed();
    const QDate d = QDate::fromString(s, Qt::ISODate);
    // A plain date is accepted only as exactly ten characters; longer strings are tried as
    // date-times.
    if (d.isValid() && s.size() == 10)
        return d.startOfDay();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid())
        return dt;
    return std::nullopt;
}

} // namespace

QString DisplayFormat::plain(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QString::number(d);
        if (std::fabs(d) >= 1e15)
            return QString::number(d, 'g', 15);
        // Ten decimals with trailing zeros trimmed: 2.5 prints as "2.5" and 3.0 as "3". A tiny
        // negative value trims to "-0", which is reported as "0".
        QString s = QString::number(d, 'f', 10);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

QString DisplayFormat::apply(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (format.isEmpty())
        return plain(value);

    static const QRegularExpression spec(QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([dnfmegDNFMEG])"));
    const QRegularExpressionMatch m = spec.match(format);
    if (!m.hasMatch()) {
        const auto dt = toDateTime(value);
        return dt ? dt->toString(format) : plain(value);
    }

    const auto number = toNumber(value);
    if (!number)
        return plain(value);
    const double v = *number;
    const QChar type = m.captured(4).at(0).toLower();
    const bool hasPrecision = !m.captured(3).isEmpty();
    // Precision defaults to 2 and is capped at 12. Uppercase type letters act like lowercase ones.
    const int precision = std::min(hasPrecision ? m.captured(3).toInt() : 2, 12);
    QString text;
    if (type == QLatin1Char('n'))
        text = grouped(fixed(v, precision));
    else if (type == QLatin1Char('m'))
        text = QStringLiteral("￥") + grouped(fixed(v, precision));
    else if (type == QLatin1Char('f'))
        text = fixed(v, precision);
    else if (type == QLatin1Char('d'))
        text = fixed(v, 0);
    else if (type == QLatin1Char('e'))
        text = QString::number(v, 'e', precision);
    else
        text = QString::number(v, 'g', hasPrecision ? std::max(precision, 1) : 15);

    const int width = m.captured(2).toInt();
    if (text.size() < width)
        text = m.captured(1).isEmpty() ? text.rightJustified(width) : text.leftJustified(width);
    QString out = format;
    out.replace(m.capturedStart(), m.capturedLength(), text);
    return out;
}
