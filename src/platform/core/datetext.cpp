#include "platform/core/datetext.h"

#include <QLocale>
#include <QRegularExpression>

namespace datetext
{

std::optional<QDate> parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    // Year first, with -, /, . or 年月日 between the parts.
    static const QRegularExpression ymd(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    if (const auto m = ymd.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    if (const auto m = compact.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }

    // Whatever the date picker wrote in the system's own format (e.g. 3/5/24 or 05.03.2024).
    const QLocale system = QLocale::system();
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDate d = system.toDate(t, format);
        if (d.isValid()) {
            // Two-digit years are read by Qt as 19xx; a delivery note is from this century.
            if (d.year() < 1950 && !t.contains(QString::number(d.year())))
                d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

QString noteDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QDate fromIso(const QString &text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace datetext
