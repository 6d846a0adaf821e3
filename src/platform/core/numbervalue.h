#pragma once

#include <QVariant>

// Whether a value is a number by its type, as the grid, the exports and the report formats tell
// numbers from texts.
namespace numbervalue
{

// Whole and floating-point types of every width. A bool is no number, nor is a text that reads
// as one: a code such as "007" keeps its zeros.
bool isNumberType(int typeId);
bool isNumber(const QVariant &value);

} // namespace numbervalue
