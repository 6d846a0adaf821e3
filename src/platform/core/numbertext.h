#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Numbers typed by a user into a box or a grid cell.
namespace numbertext
{

// `text` with full-width digits, signs and points (and the ideographic full stop and space) turned
// into their ASCII forms; other characters stay.
QString halfWidth(const QString &text);

// The number in `text`, full-width forms accepted: blanks around it are ignored, the decimal point is '.' (or
// the system's decimal sign), and group separators are refused so that "1,5" never becomes 15. nullopt when
// the text is empty or no finite number.
std::optional<double> parse(const QString &text);

// A whole number typed into a count box, read as parse() reads it ("１２" is 12, "3.0" is 3). nullopt
// for a fraction, for what parse() refuses, and for a number beyond 32 bits.
std::optional<int> wholeNumber(const QString &text);

// A value for a number column as it is stored: a number text (full-width forms too) becomes its
// number, an empty or blank text becomes NULL, a finite number or a tick stays. nullopt for text
// that is no number, NaN or infinity, and values of other types.
std::optional<QVariant> storedNumber(const QVariant &value);
// The refusal of a value storedNumber() did not take, naming the field.
QString notANumber(const QString &field, const QVariant &value);

} // namespace numbertext
