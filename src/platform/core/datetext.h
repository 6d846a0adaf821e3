#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Date texts as users type them into the date-range boxes and as notes store them.
namespace datetext
{

// Reads 2024-03-05, 2024/3/5, 2024.3.5, 2024年03月05日, 20240305 and what the system's date
// picker writes (its short and long formats). Surrounding blanks are ignored; anything else,
// or a day that does not exist, gives no date.
std::optional<QDate> parse(const QString &text);

// The note-date text kept in shd.日期: 2024年03月05日.
QString noteDate(const QDate &date);

// The ISO text kept in 日期2 and in the other stored dates (orders, stock-in): 2024-03-05. The
// statements compare these texts, so every stored date is written here to keep text order date order.
QString iso(const QDate &date);
// The date a stored date text starts with (a date-and-time text gives its day); an invalid date
// when the text holds none.
QDate fromIso(const QString &text);

} // namespace datetext
