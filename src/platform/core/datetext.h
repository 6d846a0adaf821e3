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

// The ISO text kept in 日期2 and used for comparisons: 2024-03-05.
QString iso(const QDate &date);

} // namespace datetext
