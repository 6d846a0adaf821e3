/*
 * Keeps every date box in the one yyyy-MM-dd format and builds small calendar buttons that write a
 * picked date as text into a line edit.
 */
#include "platform/ui/datebox.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

namespace ui
{

QString dateBoxFormat()
{
    return QStringLiteral("yyyy-MM-dd");
}

QString dateBoxText(const QDate &date)
{
    return date.toString(dateBoxFormat());
}

void setUpDateBox(QDateEdit *box)
{
    box->setDisplayFormat(dateBoxFormat());
    box->setCalendarPopup(true);
}

QDateEdit *datePickerFor(QLineEdit *target, const char *name, QWidget *parent)
{
    auto *picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(QLatin1String(name));
    setUpDateBox(picker);
    // Narrowed to its drop-down arrow and kept out of the focus chain, so tabbing only visits the
    // text box.
    picker->setFixedWidth(22);
    picker->setFocusPolicy(Qt::NoFocus);
    QObject::connect(picker, &QDateEdit::userDateChanged, target,
                     [target](const QDate &date) { target->setText(dateBoxText(date)); });
    // userDateChanged fires only on a change, so a click on the date already shown needs this
    // second connection. Both connections use target as context and end when it is destroyed.
    if (QCalendarWidget *calendar = picker->calendarWidget())
        QObject::connect(calendar, &QCalendarWidget::clicked, target,
                         [target](const QDate &date) { target->setText(dateBoxText(date)); });
    return picker;
}

} // namespace ui
