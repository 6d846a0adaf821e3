/*
 * Writes an amount in Chinese financial capitals by splitting its magnitude into whole units and
 * rounded cents, cutting the whole part into four groups of four digits, and spelling each group
 * with groupText before adding its group word. Zeros between groups and before the cents become a
 * single 零, and an amount with no cents ends in 整. Any amount that four groups cannot hold comes
 * back as figures.
 */
#include "platform/core/capitals.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace
{

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString Units = QStringLiteral("仟佰拾");

// startsWithZero tells the caller to put a 零 before this group when a higher group was already
// written.
struct Group {
    QString text;
    bool startsWithZero = false;
};

// One group of up to four digits, thousands first; zeros inside the group give one 零 before the
// next non-zero digit, zeros at the end give nothing.
Group groupText(int value)
{
    Group g;
    if (value <= 0)
        return g;
    // The thousands digit needs no modulo because value is below 10000; for example, 1010 gives
    // the digits 1, 0, 1, 0.
    const std::array<int, 4> digits{value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
    bool seenNonZero = false;
    bool pendingZero = false;
    for (int pos = 0; pos < 4; ++pos) {
        const int d = digits[pos];
        if (d == 0) {
            // A zero in front of the group is left for the caller to mark, and a zero before any
            // non-zero digit gives no 零 within the group.
            if (pos == 0)
                g.startsWithZero = true;
            else if (seenNonZero)
                pendingZero = true;
            continue;
        }
        // For 1010 the hundreds zero waits here until the tens digit, which gives 壹仟零壹拾; the final
        // zero never finds a digit after it.
        if (pendingZero) {
            g.text += Digits[0];
            pendingZero = false;
        }
        g.text += Digits[d];
        if (pos < 3)
            g.text += Units[pos];
        seenNonZero = true;
    }
    return g;
}

QString figures(double amount)
{
    if (!std::isfinite(amount))
        return QString::number(amount);
    return QString::number(amount, 'f', 2);
}

} // namespace

QString AmountToCapitals(double amount)
{
    constexpr long double Limit = 1e16L;
    if (!std::isfinite(amount))
        return figures(amount);

    const long double magnitude = std::fabs(static_cast<long double>(amount));
    if (magnitude >= Limit)
        return figures(amount);

    long double whole = std::trunc(magnitude);
    auto integer = static_cast<std::uint64_t>(whole);
    // Cents round half up by adding 0.5 before truncating, and the sum is taken in long double.
    auto cents = static_cast<int>(std::trunc((magnitude - whole) * 100.0L + 0.5L));
    // For 0.999 the cents round to 100, which carries into the units and gives 壹圆整.
    if (cents >= 100) {
        integer += 1;
        cents -= 100;
    }
    // The carry can push 9999999999999999.999 up to the limit.
    if (integer >= static_cast<std::uint64_t>(Limit))
        return figures(amount);

    std::array<int, 4> groups{}; // [0] = 10^12 group, [1] = 亿, [2] = 万, [3] = units
    for (int g = 3; g >= 0 && integer > 0; --g) {
        groups[g] = static_cast<int>(integer % 10000);
        integer /= 10000;
    }

    if (groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 && cents == 0)
        return QStringLiteral("零圆整");

    QString fraction;
    const int fen = cents % 10;
    const int jiao = cents / 10;
    if (fen > 0)
        fraction = Digits[fen] + QStringLiteral("分");
    if (jiao > 0)
        fraction =
            Digits[jiao] + (fraction.isEmpty() ? QStringLiteral("角整") : QStringLiteral("角") + fraction);
    const bool zeroBeforeFraction = jiao == 0 && fen > 0;

    static const std::array<QString, 4> groupWords{QStringLiteral("万"), QStringLiteral("亿"),
                                                   QStringLiteral("万"), QStringLiteral("圆")};
    QString out;
    bool emitted = false;
    for (int g = 0; g < 4; ++g) {
        const Group group = groupText(groups[g]);
        if (!group.text.isEmpty()) {
            // For 10005 the groups are 壹万 and then 伍 with a leading zero, which gives 壹万零伍圆整.
            if (emitted && group.startsWithZero)
                out += Digits[0];
            out += group.text + groupWords[g];
            emitted = true;
        } else if (emitted && (g == 1 || g == 3)) {
            out += groupWords[g];
        }
    }

    if (fraction.isEmpty()) {
        out += QStringLiteral("整");
    } else {
        // For 1.05 this gives 壹圆零伍分, and for 0.05 it gives only 伍分.
        if (zeroBeforeFraction && emitted)
            out += Digits[0];
        out += fraction;
    }
    return amount < 0 ? QStringLiteral("负") + out : out;
}
