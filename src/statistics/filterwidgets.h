#pragma once

#include "platform/core/status.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class DataGrid;
class Messenger;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// The pieces the statistics windows share: filter boxes with their date pickers and drop-downs,
// and the titled export and print of a grid.
namespace filterwidgets
{

QLineEdit *edit(QWidget *parent, const char *name, int width = 110);
// A drop-down arrow whose picked item is copied into `target`; filled by fill().
QComboBox *dropDown(QWidget *parent, const char *name, QLineEdit *target);
// Refills a drop-down from the first column of a SELECT (no bound values).
void fill(QComboBox *box, const QSqlDatabase &db, const QString &sql);
// The same, read when the list is next opened rather than now.
void fillOnOpen(QComboBox *box, const QSqlDatabase &db, const QString &sql);
// "caption" label (buddy of `edit`), the edit and its helper button in a row.
void addField(QBoxLayout *row, const QString &caption, QLineEdit *edit, QWidget *helper = nullptr);
// Sets two pickers to 30 days before `today` and `today`. Their edits get the same dates the
// first time only (a window opened on a million notes starts with a month, not with all of
// them); later openings leave what the user typed.
void resetPickers(QDateEdit *from, QDateEdit *to, const QDate &today, QLineEdit *fromEdit, QLineEdit *toEdit);

// The export of every statistics window: `title` in row 1 column 3, the visible columns' titles
// without spaces in row 2, the rows from row 3.
Status writeTitledXlsx(DataGrid &grid, const QString &title, const QString &path);
// The same as the user meets it: asks where to save, writes, opens the file.
void exportTitled(QWidget *parent, Messenger &messenger, DataGrid &grid, const QString &title);
// What heads a grid's printout: the company, the report's name and the date (or dates) the
// figures are as of.
struct PrintHeading {
    QString company;
    QString title;
    QString asOf;
};
// The printout as HTML: the heading, the visible columns as the grid shows them (numbers with
// the column's decimals, right-aligned) and the footer.
QString gridPrintHtml(DataGrid &grid, const PrintHeading &heading);
// That printout through the print preview.
void printGrid(QWidget *parent, DataGrid &grid, const PrintHeading &heading);

} // namespace filterwidgets
