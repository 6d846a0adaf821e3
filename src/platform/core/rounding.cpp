/*
 * Rounds to nearest with ties to even, in long double.
 */
#include "platform/core/rounding.h"

#include <cfenv>
#include <cmath>

namespace rounding
{

long double roundHalfEven(long double x)
{
    const long double lower = std::floor(x);
    const long double diff = x - lower;
    if (diff < 0.5L)
        return lower;
    if (diff > 0.5L)
        return lower + 1.0L;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
}

double roundTo(double x, int decimals)
{
    long double scale = 1.0L;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0L;
    return static_cast<double>(roundHalfEven(static_cast<long double>(x) * scale) / scale);
}

double roundCents(double amount)
{
    // For 10.135 the millionths come out at 10135000, then 1013.5 is an exact tie, which goes to
    // the even 1014 and gives 10.14.
    const long double millionths = roundHalfEven(static_cast<long double>(amount) * 1000000.0L);
    return static_cast<double>(roundHalfEven(millionths / 10000.0L) / 100.0L);
}

} // namespace rounding
