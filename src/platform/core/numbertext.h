#pragma once

#include <QString>
#include <optional>

// Numbers typed by a user into a box or a grid cell.
namespace numbertext
{

// The number in `text`: blanks around it are ignored, the decimal point is '.' (or the system's
// decimal sign), and group separators are refused so that "1,5" never becomes 15. nullopt when the
// text is empty or no number.
std::optional<double> parse(const QString &text);

} // namespace numbertext
