#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QString>
#include <QVariantList>

class DataGrid;
class Messenger;
class QWidget;

// The one rule every grid export of the program follows: the grid's visible columns in the order
// shown, row 1 their titles with all spaces removed, then one row per record (every record of the
// list, not only those scrolled to). Numbers stay numbers, everything else is the text the grid
// shows.
namespace gridexport
{

// The title of a column as exported: both title lines, spaces removed.
QString caption(const DataGrid &grid, const QString &field);
QList<QVariantList> table(DataGrid &grid);
// Writes table(grid) to an .xlsx file.
Status toXlsx(DataGrid &grid, const QString &path, const QString &sheetName);

// The export as a user meets it: asks where to save (`defaultName` in the documents folder), writes
// the file and opens it with the desktop's spreadsheet program; without one, says where the file is.
void exportWithDialog(QWidget *parent, Messenger &messenger, DataGrid &grid, const QString &defaultName);
// The same for rows laid out by the caller (a title above the captions, for instance).
void exportRowsWithDialog(QWidget *parent, Messenger &messenger, const QList<QVariantList> &rows,
                          const QString &defaultName);

} // namespace gridexport
