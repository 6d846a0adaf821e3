#pragma once

#include <QString>

class QDate;
class QDateEdit;
class QLineEdit;
class QWidget;

// Date boxes: every one shows and writes a date the one way, 2024-03-05, whatever the machine's
// locale, so that what a box shows is also what the date-range boxes read and the error hints ask for.
namespace ui
{

// The display format of every date box.
QString dateBoxFormat();
// A date as a box shows it and a picker writes it.
QString dateBoxText(const QDate &date);

// Gives `box` that format and a calendar pop-up.
void setUpDateBox(QDateEdit *box);

// A narrow calendar button beside a date-range text box, named `name`, opening on today: a picked
// date is written into `target`. Clicking the date the calendar already shows is a choice too.
QDateEdit *datePickerFor(QLineEdit *target, const char *name, QWidget *parent);

} // namespace ui
