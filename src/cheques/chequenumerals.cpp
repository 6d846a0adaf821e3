#include "cheques/chequenumerals.h"

#include "platform/core/capitals.h"
#include "platform/core/rounding.h"

#include <cmath>

namespace chequenumerals
{

namespace
{

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Unit characters by position from the right; position 0 (点) is never written for integers.
const QString Units = QStringLiteral("点拾佰仟万拾佰仟亿拾佰仟万拾佰仟兆拾佰仟");
const QChar Minus = QChar(0x8D1F); // 负
constexpr quint64 Largest = 8000000000000000000ULL;

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The amount with two decimals, to the cent as every amount of the program is rounded.
QString figures(double amount)
{
    return QString::number(rounding::roundCents(amount), 'f', 2);
}

} // namespace

QString capitalNumerals(qint64 n)
{
    QString out;
    // The magnitude as unsigned, so that the most negative number has one too.
    quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (n < 0)
        out += Minus;
    if (magnitude > Largest)
        return QString();
    const QString padded = QStringLiteral("%1").arg(magnitude, 20, 10, QLatin1Char('0'));
    bool written = false;
    int lowestUnit = 20;
    for (int i = 1; i <= 20; ++i) {
        const int u = 20 - i;
        const int digit = padded.at(i - 1).digitValue();
        if (digit > 0) {
            // One 零 for a run of zeros inside a group of four; a group starting after zeros
            // gets none (its unit of ten thousand or hundred million was written before).
            if (written && padded.at(i - 2) == QLatin1Char('0') && i % 4 != 1)
                out += Digits.at(0);
            out += Digits.at(digit);
            if (u > 0)
                out += Units.at(u);
            lowestUnit = u;
            written = true;
        } else if (i % 4 == 0 && written && u > 0) {
            // A group that ends in zeros still needs its 万, 亿 or 兆 when digits of it or of the
            // groups just above were written.
            if (((u == 8 || u == 16) && lowestUnit < u + 8) || ((u == 4 || u == 12) && lowestUnit < u + 4))
                out += Units.at(u);
        }
    }
    if (!written)
        out += Digits.at(0);
    return out;
}

QString capitalDigits(const QString &figures)
{
    QString out;
    for (const QChar c : figures) {
        if (c.isDigit())
            out += Digits.at(c.digitValue());
        else if (c == QLatin1Char('.'))
            out += Units.at(0);
        else
            out += c;
    }
    return out;
}

QString chequeMonth(int month)
{
    const bool guarded = month == 1 || month == 2 || month == 10;
    return (guarded ? QString(Digits.at(0)) : QString()) + capitalNumerals(month);
}

QString chequeDay(int day)
{
    const bool guarded = day < 10 || day % 10 == 0;
    return (guarded ? QString(Digits.at(0)) : QString()) + capitalNumerals(day);
}

ChequeDate chequeDate(const QDate &date)
{
    ChequeDate d;
    if (!date.isValid())
        return d;
    d.yearDigits = QString::number(date.year());
    d.monthDigits = twoDigits(date.month());
    d.dayDigits = twoDigits(date.day());
    d.yearUpper = capitalDigits(d.yearDigits);
    d.monthUpper = chequeMonth(date.month());
    d.dayUpper = chequeDay(date.day());
    return d;
}

QString currencySign(const QString &currency)
{
    const QString c = currency.trimmed();
    if (c == QStringLiteral("人民币"))
        return QStringLiteral("￥");
    if (c == QStringLiteral("美元"))
        return QStringLiteral("USD");
    if (c == QStringLiteral("港币"))
        return QStringLiteral("HKD");
    if (c == QStringLiteral("欧元"))
        return QStringLiteral("EUR");
    return QString();
}

QVariant amountValue(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return QVariant();
    if (stored.userType() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        return QVariant();
    bool ok = false;
    const double v = stored.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return QVariant();
    return v;
}

QString amountWords(const QVariant &amount)
{
    const QVariant v = amountValue(amount);
    // Rounded to the cent the way the digits are, so that words and digits never disagree by a cent.
    return v.isNull() ? QString() : AmountToCapitals(rounding::roundCents(v.toDouble()));
}

QString digitString(const QVariant &amount, const QString &currency)
{
    const QString sign = currencySign(currency);
    const QVariant v = amountValue(amount);
    if (sign.isEmpty() || v.isNull())
        return QString();
    QString digits = figures(v.toDouble());
    digits.remove(QLatin1Char('.'));
    return sign + digits.left(15);
}

QString stubAmount(const QVariant &amount, const QString &currency)
{
    const QVariant v = amountValue(amount);
    if (v.isNull())
        return QString();
    return currencySign(currency) + figures(v.toDouble());
}

} // namespace chequenumerals
