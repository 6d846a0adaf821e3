#pragma once

class QAbstractSpinBox;

namespace ui
{

// Lets a spin box take the full-width digits, point and minus a Chinese input method types
// (１２．５, －３): they reach the box as their ASCII twins, as numbertext reads every other
// number box and grid cell. A spin box's own validator would silently drop them.
void readFullWidthDigits(QAbstractSpinBox *box);

} // namespace ui
