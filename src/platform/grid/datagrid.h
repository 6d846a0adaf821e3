#pragma once

#include "platform/core/messenger.h"
#include "platform/core/status.h"
#include "platform/grid/gridcolumn.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QVariantMap>
#include <functional>

class GridFindDialog;
class GridFooter;
class GridHeader;

class SqlRowModel;

// The data grid of every list and editing table of the program: columns described by
// GridColumn (titles on one or two lines, widths, hidden and read-only columns, tints, tick
// boxes, pick lists, "…" buttons, number decimals), a footer row, title-click sorting with a
// marker, alternate and per-row tints, and Enter moving to the next editable cell.
//
// The model may have more columns than the grid shows: the columns given to setColumns() are
// shown in that order, every other model column is hidden. Columns are found by field name
// (the model's horizontal header text, which is the field name for SqlRowModel, SqlListModel
// and QSqlQueryModel).
//
// With a SqlRowModel the grid writes the current row when the user leaves it; a refused write
// shows its message through the messenger and brings the user back to that row.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    using FooterSource = std::function<Result<QVariantMap>()>;
    using RowTint = std::function<QColor(int row)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setModel(QAbstractItemModel *model) override;
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    // Settings of a model column, or nullptr when the grid has none for it.
    const GridColumn *columnAt(int modelColumn) const;
    const GridColumn *column(const QString &field) const;
    int modelColumn(const QString &field) const;
    QString fieldAt(int modelColumn) const;
    // Shows or hides a column of the grid's settings for good: a reload of the model keeps it so.
    void setColumnShown(const QString &field, bool shown);

    void setMessenger(Messenger &messenger) { m_messenger = &messenger; }
    // A grid that never edits (lists); tick boxes stay still too.
    void setReadOnlyGrid(bool on) { m_readOnly = on; }
    bool isReadOnlyGrid() const { return m_readOnly; }
    // Leaving a row whose write is refused brings the user back to it. With this on, the refusal
    // comes as a question whether to drop the row's edits instead, so that a value the store will
    // never take (a name another row has) does not hold the user in the row.
    void setOfferToDropRefusedRow(bool on) { m_offerToDropRefusedRow = on; }

    int currentRow() const;
    QString currentField() const;
    void setCurrentCell(int row, const QString &field);
    // Enter: next visible editable column, after the last one the first of the next row.
    void moveToNextEditable();
    // An editor still open holds the last typed cell: taking the focus from it commits it, so a
    // save button reads what the user sees.
    void commitOpenEditor();

    // Cell text as shown (numbers with the column's decimals).
    QString displayText(const QModelIndex &index) const;
    QString displayText(int row, const QString &field) const;

    // Footer: a "sum" column shows the value a source gives it; the grid asks the source after
    // every reload, row write and row removal. A source that fails empties the sums and says why
    // through the messenger, once until it reads again.
    void setFooterSource(FooterSource source);
    void refreshFooter();
    QString footerText(const QString &field) const;
    QString footerTextAt(int modelColumn) const;
    // Footer cell of a column in grid coordinates; empty when hidden or when there is no footer.
    QRect footerCellRect(const QString &field) const;
    GridFooter *footer() const { return m_footer; }

    // Row colour (status colours); an invalid colour leaves the row to the column tint and the
    // alternate row tint.
    void setRowTint(RowTint tint);
    QColor cellBackground(const QModelIndex &index) const;

    // Sorting by title click; also callable by the program.
    void sortBy(const QString &field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Shown on right click (after contextMenuRequested).
    void setContextMenu(QMenu *menu) { m_menu = menu; }

    // Find (Ctrl+F): `text` as the cells show it, ignoring case, in the column `field` or, for an
    // empty field, in every visible column; from the cell after (or before) the current one,
    // row by row, going round once. A list loaded in batches is read on as the search needs.
    // The found cell becomes current; when there is none the messenger says so.
    bool find(const QString &text, const QString &field, bool forward = true);
    GridFindDialog *showFindDialog();
    GridFindDialog *findDialog() const { return m_findDialog; }

Q_SIGNALS:
    void columnLeft(int row, const QString &field);
    void rowLeft(int row);
    void currentRowChanged(int row);
    void cellDoubleClicked(int row, const QString &field);
    void ellipsisClicked(int row, const QString &field);
    void contextMenuRequested(int row, const QString &field, const QPoint &globalPos);
    void sortChanged(const QString &field, Qt::SortOrder order);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyColumns();
    void onSectionClicked(int logical);
    void onModelReset();
    void showMessage(const QString &message);
    bool isEditableColumn(int row, int logical) const;
    // Writes the row being left; false when the user is to stay on it.
    bool leaveDirtyRow(SqlRowModel &rows);
    int footerHeight() const;

    QList<GridColumn> m_columns;
    QVector<int> m_columnOfModel; // model column -> index in m_columns, or -1
    GridHeader *m_header;
    GridFooter *m_footer;
    QVariantMap m_footerValues;
    FooterSource m_footerSource;
    QString m_footerError; // the failure last shown, so a failing source is not shown per refresh
    RowTint m_rowTint;
    Messenger *m_messenger = &SilentMessenger::instance();
    QPointer<QMenu> m_menu;
    GridFindDialog *m_findDialog = nullptr;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sorting = false;
    bool m_readOnly = false;
    bool m_returning = false;
    bool m_offerToDropRefusedRow = false;
    bool m_askingToDrop = false;
    int m_geometryDepth = 0;
    QList<QMetaObject::Connection> m_modelConnections;
};
