/*
 * Exports a DataGrid's contents. table builds the rows every export shares: captions from caption,
 * then every model row, with all pending rows fetched first, in the columns returned by
 * visibleColumns. toXlsx and exportWithDialog pass those rows to SheetWriter::writeXlsx.
 * exportRowsWithDialog asks for a path, writes the file, and opens it only when xdg-mime names a
 * default program for .xlsx; otherwise it tells the user where the file is.
 */
#include "platform/grid/gridexport.h"

#include "platform/core/messenger.h"
#include "platform/core/numbervalue.h"
#include "platform/grid/datagrid.h"
#include "platform/sheet/sheetwriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace gridexport
{

namespace
{

// Model columns the grid shows, in the order shown.
QList<int> visibleColumns(const DataGrid &grid)
{
    QList<int> out;
    const QHeaderView *header = grid.horizontalHeader();
    // Walks the header in visual order and maps each section back to its model column; columns
    // without a GridColumn are left out.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid.isColumnHidden(logical) && grid.columnAt(logical))
            out << logical;
    }
    return out;
}

// Whether a program for .xlsx files is set up on this desktop.
bool haveSpreadsheetProgram()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    // The query gets three seconds; one that hangs counts as no program.
    if (!p.waitForFinished(3000))
        return false;
    // Empty output means no default program is set for the type.
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QString caption(const DataGrid &grid, const QString &field)
{
    const GridColumn *c = grid.column(field);
    if (!c)
        return field;
    // Two-line titles are joined, e.g. upper "纸板" and lower "单价" give "纸板单价"; an empty title falls
    // back to the field name.
    QString title = c->hasTwoLines() ? c->upperTitle() + c->lowerTitle() : c->title();
    if (title.isEmpty())
        title = field;
    title.remove(QLatin1Char(' '));
    title.remove(QChar(0x3000)); // full-width space
    return title;
}

QList<QVariantList> table(DataGrid &grid)
{
    QAbstractItemModel *model = grid.model();
    QList<QVariantList> out;
    const QList<int> columns = visibleColumns(grid);
    QVariantList titles;
    for (int c : columns)
        titles << caption(grid, grid.fieldAt(c));
    out << titles;
    // Without a model the table is the title row alone.
    if (!model)
        return out;
    // Fetches until the model reports no more, so rows not yet loaded by scrolling are exported
    // too.
    while (model->canFetchMore({}))
        model->fetchMore({});
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            const QVariant v = model->data(index, Qt::EditRole);
            const GridColumn *col = grid.columnAt(c);
            // Null becomes an empty cell. Numbers go out as doubles, except in tick-box columns,
            // which export the grid's text like every other value.
            if (v.isNull())
                row << QVariant();
            else if (numbervalue::isNumber(v) && !(col && col->isCheckBox()))
                row << v.toDouble();
            else
                row << grid.displayText(index);
        }
        out << row;
    }
    return out;
}

Status toXlsx(DataGrid &grid, const QString &path, const QString &sheetName)
{
    return SheetWriter::writeXlsx(path, sheetName, table(grid));
}

void exportWithDialog(QWidget *parent, Messenger &messenger, DataGrid &grid, const QString &defaultName)
{
    exportRowsWithDialog(parent, messenger, table(grid), defaultName);
}

void exportRowsWithDialog(QWidget *parent, Messenger &messenger, const QList<QVariantList> &rows,
                          const QString &defaultName)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出到 Excel 文件"),
                                                QDir(documents).filePath(defaultName),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // The suffix is added only when missing, so a typed "data.XLSX" is kept as it is.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The sheet is named after the file, e.g. "sales" for sales.xlsx; on failure the error is
    // shown and nothing is opened.
    if (Status s = SheetWriter::writeXlsx(path, QFileInfo(path).completeBaseName(), rows); !s) {
        messenger.error(s.error(), QStringLiteral("信息"));
        return;
    }
    // When opening fails, the code falls through to the message that gives the path.
    if (haveSpreadsheetProgram() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    messenger.inform(
        QStringLiteral("资料已导出到文件：\n%1\n本机没有打开 Excel 表格的程序，请用其它电脑打开这个文件。")
            .arg(QDir::toNativeSeparators(path)));
}

} // namespace gridexport
