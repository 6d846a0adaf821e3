#pragma once

// Rounding of amounts, prices and areas: to nearest, halves to the even digit, computed in
// extended precision so that a value such as 295.26 * 100 is not spoilt by binary noise first.
namespace rounding
{

// round(x) with ties to even, x in extended precision.
long double roundHalfEven(long double x);

// x rounded to `decimals` places, ties to even; decimals in 0..6.
double roundTo(double x, int decimals);

// A stored amount to the cent, halves to the even cent, as the amount reads in decimals: 10.135 is
// stored as the double just below it, and rounding that directly would give 10.13. Going through
// millionths first drops the binary noise and keeps real halves halves.
double roundCents(double amount);

} // namespace rounding
