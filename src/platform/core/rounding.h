#pragma once

// Rounding of amounts, prices and areas: to nearest, halves to the even digit, computed in
// extended precision so that a value such as 295.26 * 100 is not spoilt by binary noise first.
namespace rounding
{

// round(x) with ties to even, x in extended precision.
long double roundHalfEven(long double x);

// x rounded to `decimals` places, ties to even; decimals in 0..6.
double roundTo(double x, int decimals);

} // namespace rounding
