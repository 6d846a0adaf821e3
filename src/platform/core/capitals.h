#pragma once

#include <QString>

// An amount in Chinese financial capitals, e.g. 12345.67 → "壹万贰仟叁佰肆拾伍圆陆角柒分".
// Cents are rounded half up; cents that round to a whole unit carry into the units (0.999 → 壹圆整).
// A negative amount is "负" followed by the capitals of its magnitude. Amounts of 10^16 and more
// (and infinities, NaN) cannot be written with four groups of four digits: they come back as figures.
QString AmountToCapitals(double amount);
