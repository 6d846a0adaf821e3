#pragma once

#include <QString>
#include <QVariant>

// Display formats of text objects. A format holding a '%' specification formats numbers:
//   %[-][width][.precision]type   type n: thousands separators ("%2.2n" → 1,234.50),
//   f: fixed, d: whole number, m: money with "￥", e: exponent, g: shortest; text around the
//   specification is kept ("共%dpcs"). Any other format is a date or time format in Qt's notation
//   ("yyyy-MM-dd", "yyyy年MM月dd日"), applied to dates and to ISO date texts.
// Values the format does not fit (text under a number format, say) print as they are; an empty
// value prints nothing. Numbers are rounded to nearest with halves to the even digit.
class DisplayFormat
{
public:
    static QString apply(const QVariant &value, const QString &format);
    // The plain text of a value: numbers without binary noise (0.1 + 0.2 gives "0.3"),
    // dates as yyyy-MM-dd.
    static QString plain(const QVariant &value);
};
