/*
 * Lays out a grid from a model and a list of GridColumn settings. applyColumns maps each model
 * column to its setting through m_columnOfModel, orders and sizes the header sections, and hides
 * model columns that have no setting. Every call that names a field finds its model column by
 * header text, ignoring case. setModel and onModelReset run applyColumns again, reapply the user's
 * sort and read the footer source again; row writes and removals also refresh the footer.
 * currentChanged emits the leave signals and, for a SqlRowModel, writes the row being left, then
 * queues a return to that row when the write is refused.
 */
#include "platform/grid/datagrid.h"

#include "platform/core/messenger.h"
#include "platform/grid/griddelegate.h"
#include "platform/grid/gridfinddialog.h"
#include "platform/grid/gridfooter.h"
#include "platform/grid/gridheader.h"
#include "platform/grid/keyedlistmodel.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sqlrowmodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace
{

// A non-negative decimals gives fixed places, so 2.5 with 2 shows "2.50". A negative value gives
// up to 15 significant digits, so 0.1+0.2 shows "0.3" rather than its full binary expansion.
QString formatNumber(double value, int decimals)
{
    return decimals >= 0 ? QString::number(value, 'f', decimals) : QString::number(value, 'g', 15);
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    m_header = new GridHeader(this);
    setHorizontalHeader(m_header);
    verticalHeader()->setVisible(false);
    // Rows are one text line tall plus 8 pixels. Editing starts on a click on the already selected
    // cell, on F2 or on any typed key.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setItemDelegate(new GridDelegate(this));
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);

    m_footer = new GridFooter(this);
    m_footer->hide();
    // The footer draws its cells per header section, so any resize, move or horizontal scroll must
    // repaint it. It stays hidden until updateGeometries finds a column with a footer.
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(m_header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(m_header, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
}

DataGrid::~DataGrid() = default;

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Connections to the previous model are dropped first so that a replaced model no longer
    // reaches this grid. The new ones are kept for the next swap.
    for (const auto &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (model) {
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::onModelReset);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                      &DataGrid::refreshFooter);
        // Only these three model types have failure signals to show. Any other model gets just the
        // reset and row-removal connections.
        if (auto *rows = qobject_cast<SqlRowModel *>(model)) {
            m_modelConnections << connect(rows, &SqlRowModel::rowWritten, this, &DataGrid::refreshFooter);
            m_modelConnections << connect(rows, &SqlRowModel::writeRefused, this,
                                          [this](int, const QString &message) {
                                              // While leaveDirtyRow is asking whether to drop the
                                              // row, the refusal text is already part of that
                                              // question, so it is not warned a second time.
                                              if (!m_askingToDrop)
                                                  showMessage(message);
                                          });
            m_modelConnections << connect(
                rows, &SqlRowModel::inputRejected, this,
                [this](int, const QString &, const QString &message) { showMessage(message); });
        } else if (auto *list = qobject_cast<SqlListModel *>(model)) {
            m_modelConnections << connect(list, &SqlListModel::readFailed, this, &DataGrid::showMessage);
        } else if (auto *keyed = qobject_cast<KeyedListModel *>(model)) {
            m_modelConnections << connect(keyed, &KeyedListModel::readFailed, this, &DataGrid::showMessage);
        }
    }
    // This also runs for a null model: applyColumns then empties the column map, and the footer is
    // read and repainted.
    applyColumns();
    refreshFooter();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    applyColumns();
    // The footer's presence depends on the columns' footer kinds, so the geometry is recomputed
    // after the settings change.
    m_header->updateGeometry();
    updateGeometries();
    viewport()->update();
}

void DataGrid::setColumnShown(const QString &field, bool shown)
{
    // The change is stored in the settings so that the next applyColumns keeps it. The view is
    // changed only when the field is in the model and has a setting.
    for (GridColumn &c : m_columns)
        if (c.field() == field)
            c.hidden(!shown);
    if (const int logical = modelColumn(field); logical >= 0 && columnAt(logical))
        setColumnHidden(logical, !shown);
}

void DataGrid::applyColumns()
{
    m_columnOfModel.clear();
    if (!model())
        return;
    const int count = model()->columnCount();
    m_columnOfModel.fill(-1, count);
    int visual = 0;
    // Each setting in turn claims its model column and moves it to the next visual slot, so the
    // shown order follows m_columns. For example, settings {B, A} over a model with columns A, B,
    // C give the order B, A, C, with C hidden.
    for (int i = 0; i < m_columns.size(); ++i) {
        const int logical = modelColumn(m_columns[i].field());
        // A field missing from the model takes no visual slot. A second setting for an already
        // claimed model column is ignored, so the first setting wins.
        if (logical < 0 || m_columnOfModel[logical] >= 0)
            continue;
        m_columnOfModel[logical] = i;
        m_header->moveSection(m_header->visualIndex(logical), visual++);
        setColumnHidden(logical, m_columns[i].isHidden());
        setColumnWidth(logical, m_columns[i].width());
        if (auto *rows = qobject_cast<SqlRowModel *>(model())) {
            // Refusals name the column as its title reads ("单价"), not by its field.
            QString title = m_columns[i].title();
            // The line separator and the spaces are stripped, so a two-line title reaches the
            // model as one run of text.
            title.remove(QLatin1Char('|')).remove(QLatin1Char(' '));
            rows->setFieldTitle(m_columns[i].field(), title);
        }
    }
    // Model columns that no setting claimed are hidden.
    for (int logical = 0; logical < count; ++logical)
        if (m_columnOfModel[logical] < 0)
            setColumnHidden(logical, true);
    // -1 removes the marker when no sort is set or when the sorted field is gone from the model.
    const int sorted = m_sortField.isEmpty() ? -1 : modelColumn(m_sortField);
    // QTableView turns the marker off whenever it takes a model.
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(sorted, m_sortOrder);
}

const GridColumn *DataGrid::columnAt(int modelColumn) const
{
    // An out-of-range index and an unclaimed column both give nullptr, so callers need only a null
    // check.
    if (modelColumn < 0 || modelColumn >= m_columnOfModel.size() || m_columnOfModel[modelColumn] < 0)
        return nullptr;
    return &m_columns[m_columnOfModel[modelColumn]];
}

const GridColumn *DataGrid::column(const QString &field) const
{
    // Matches ignoring case, like modelColumn, and returns the first setting with that field.
    for (const GridColumn &c : m_columns)
        if (c.field().compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Column names match whatever their letter case, as the databases match them: the server hands
// an unquoted name such as QQ back folded to lower case, while the grid is set up with "QQ".
int DataGrid::modelColumn(const QString &field) const
{
    if (!model())
        return -1;
    // A linear scan of the header texts, so each call by field costs one pass over the model's
    // columns. If two headers differ only in case, the first one wins.
    for (int c = 0; c < model()->columnCount(); ++c)
        if (model()
                ->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                .toString()
                .compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString DataGrid::fieldAt(int modelColumn) const
{
    if (!model() || modelColumn < 0)
        return {};
    // A set-up column is named as the window spelled it, whichever database answered.
    if (const GridColumn *c = columnAt(modelColumn))
        return c->field();
    // A column without a setting falls back to the header text as the model spells it.
    return model()->headerData(modelColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

int DataGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

QString DataGrid::currentField() const
{
    return currentIndex().isValid() ? fieldAt(currentIndex().column()) : QString();
}

void DataGrid::commitOpenEditor()
{
    // Focus moves to the grid only when it sits in a child of the grid, such as an open editor.
    // Focus elsewhere in the window is left alone.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != this && isAncestorOf(focus))
        setFocus();
}

void DataGrid::setCurrentCell(int row, const QString &field)
{
    if (!model())
        return;
    const int c = modelColumn(field);
    // An unknown field or an out-of-range row leaves the current cell as it is.
    if (c >= 0 && row >= 0 && row < model()->rowCount())
        setCurrentIndex(model()->index(row, c));
}

bool DataGrid::isEditableColumn(int row, int logical) const
{
    const GridColumn *c = columnAt(logical);
    // A cell is editable only when the grid, the column's setting and the model all allow it and
    // the column is visible. Columns without a setting never count.
    if (m_readOnly || !c || c->isReadOnly() || isColumnHidden(logical))
        return false;
    return model()->flags(model()->index(row, logical)) & Qt::ItemIsEditable;
}

void DataGrid::moveToNextEditable()
{
    if (!model() || model()->rowCount() == 0)
        return;
    const QModelIndex cur = currentIndex();
    // With no current cell the walk starts on row 0, before visual column 0.
    const int row = cur.isValid() ? cur.row() : 0;
    const int from = cur.isValid() ? m_header->visualIndex(cur.column()) : -1;
    const int count = m_header->count();

    // A grid without editable cells still walks its visible columns.
    bool anyEditable = false;
    // Editability is checked on the current row only. When none of its columns is editable,
    // candidate accepts any visible column instead.
    for (int v = 0; v < count && !anyEditable; ++v)
        anyEditable = isEditableColumn(row, m_header->logicalIndex(v));
    const auto candidate = [&](int r, int logical) {
        return anyEditable ? isEditableColumn(r, logical) : !isColumnHidden(logical);
    };

    // The first pass looks at the columns to the right in the same row, in visual order.
    for (int v = from + 1; v < count; ++v) {
        const int logical = m_header->logicalIndex(v);
        if (candidate(row, logical)) {
            setCurrentIndex(model()->index(row, logical));
            return;
        }
    }
    // On the last loaded row, a model that loads in batches is asked for more, so Enter can carry
    // into the next batch.
    if (row + 1 >= model()->rowCount() && model()->canFetchMore({}))
        model()->fetchMore({});
    // On the very last row the walk restarts at that same row's first candidate. For example, with
    // editable visual columns 1 and 3 and the cursor on 3 of the last row, Enter lands on 1.
    const int next = row + 1 < model()->rowCount() ? row + 1 : row;
    for (int v = 0; v < count; ++v) {
        const int logical = m_header->logicalIndex(v);
        if (candidate(next, logical)) {
            setCurrentIndex(model()->index(next, logical));
            return;
        }
    }
}

QString DataGrid::displayText(const QModelIndex &index) const
{
    // EditRole gives the stored value rather than any display formatting. Null values and tick-box
    // columns show no text.
    const QVariant v = index.data(Qt::EditRole);
    const GridColumn *c = columnAt(index.column());
    if (v.isNull() || (c && c->isCheckBox()))
        return {};
    const int decimals = c ? c->decimals() : -1;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(v.toDouble(), decimals);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers keep their own text unless the column asks for decimals. For example, 5 with 2
        // decimals shows "5.00"; with 0 or -1 decimals it shows "5".
        return decimals > 0 ? formatNumber(v.toDouble(), decimals) : v.toString();
    default:
        break;
    }
    // Other types, such as numbers that arrive as text, are formatted when the column has decimals
    // and the text parses. So "3.14159" with 2 decimals shows "3.14", while "abc" is shown as it
    // is.
    if (decimals >= 0) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return formatNumber(d, decimals);
    }
    return v.toString();
}

QString DataGrid::displayText(int row, const QString &field) const
{
    const int c = modelColumn(field);
    // An unknown field gives empty text.
    if (!model() || c < 0)
        return {};
    return displayText(model()->index(row, c));
}

void DataGrid::setFooterSource(FooterSource source)
{
    m_footerSource = std::move(source);
    // A new source is read at once.
    refreshFooter();
}

void DataGrid::refreshFooter()
{
    // Without a source, the footer keeps its current values and is only repainted.
    if (m_footerSource) {
        const Result<QVariantMap> values = m_footerSource();
        if (values) {
            m_footerValues = values.value();
            // Success forgets the last error, so the next failure is reported again even if its
            // text is the same.
            m_footerError.clear();
        } else {
            // Old sums under new rows would be wrong figures: show none, and say why once.
            m_footerValues.clear();
            if (values.error() != m_footerError) {
                m_footerError = values.error();
                showMessage(m_footerError);
            }
        }
    }
    m_footer->update();
}

QString DataGrid::footerTextAt(int modelColumn) const
{
    const GridColumn *c = columnAt(modelColumn);
    if (!c)
        return {};
    // A text footer shows its fixed text. A sum footer shows the source's value under the column's
    // field as spelled in its setting, formatted with the column's decimals when it converts to a
    // number. For example, 1234.5 with 2 decimals shows "1234.50".
    if (c->footer() == GridColumn::Footer::Text)
        return c->footerText();
    if (c->footer() != GridColumn::Footer::Sum)
        return {};
    const QVariant v = m_footerValues.value(c->field());
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? formatNumber(d, c->decimals()) : v.toString();
}

QString DataGrid::footerText(const QString &field) const
{
    return footerTextAt(modelColumn(field));
}

QRect DataGrid::footerCellRect(const QString &field) const
{
    if (m_footer->isHidden())
        return {};
    const QRect r = m_footer->cellRect(modelColumn(field));
    // cellRect is in footer coordinates; shifting it by the footer's position gives grid
    // coordinates.
    return r.isEmpty() ? QRect() : r.translated(m_footer->pos());
}

int DataGrid::footerHeight() const
{
    // The footer is one text line plus 8 pixels tall when any column has a footer. Otherwise the
    // height is zero, which hides the footer.
    for (const GridColumn &c : m_columns)
        if (c.footer() != GridColumn::Footer::None)
            return fontMetrics().height() + 8;
    return 0;
}

void DataGrid::setRowTint(RowTint tint)
{
    m_rowTint = std::move(tint);
    viewport()->update();
}

QColor DataGrid::cellBackground(const QModelIndex &index) const
{
    // Priority order: a valid row tint, then the column's tint, then an invalid colour, which
    // leaves the background to the default painting.
    if (m_rowTint) {
        const QColor c = m_rowTint(index.row());
        if (c.isValid())
            return c;
    }
    if (const GridColumn *c = columnAt(index.column()))
        return c->tintColor();
    return {};
}

void DataGrid::onSectionClicked(int logical)
{
    const GridColumn *c = columnAt(logical);
    if (!c || !c->isSortable()) {
        // The header moves its marker on every click; put it back.
        m_header->setSortIndicator(m_sortField.isEmpty() ? -1 : modelColumn(m_sortField), m_sortOrder);
        return;
    }
    // Clicking the column already sorted ascending sorts it descending. Any other click, including
    // one on a descending column, sorts ascending.
    const bool again = c->field() == m_sortField && m_sortOrder == Qt::AscendingOrder;
    sortBy(c->field(), again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    const int logical = modelColumn(field);
    auto *rows = qobject_cast<SqlRowModel *>(model());
    // A pending row edit is written first, because sorting moves rows. If that write fails or the
    // field is unknown, the marker is put back and nothing else changes.
    if (logical < 0 || (rows && !rows->submitRow().ok())) {
        m_header->setSortIndicator(m_sortField.isEmpty() ? -1 : modelColumn(m_sortField), m_sortOrder);
        return;
    }
    m_sortField = field;
    m_sortOrder = order;
    m_header->setSortIndicator(logical, order);
    // m_sorting marks the sort as in progress, so a model reset caused by it does not sort again
    // in onModelReset.
    m_sorting = true;
    model()->sort(logical, order);
    m_sorting = false;
    Q_EMIT sortChanged(field, order);
}

void DataGrid::clearSort()
{
    // Only the field is cleared. m_sortOrder keeps its last value but is used only together with a
    // field.
    m_sortField.clear();
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
}

void DataGrid::onModelReset()
{
    applyColumns();
    // A reloaded model comes back in its query order; keep the user's title sort.
    if (!m_sortField.isEmpty() && !m_sorting) {
        const int logical = modelColumn(m_sortField);
        if (logical >= 0) {
            m_sorting = true;
            model()->sort(logical, m_sortOrder);
            m_sorting = false;
        } else {
            // The sorted field is no longer in the model, so the sort is dropped and its marker
            // cleared.
            clearSort();
        }
    }
    refreshFooter();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid current index counts as a row change, so clearing the current cell also ends the
    // row.
    const bool rowChanged = current.row() != previous.row() || !current.isValid();
    // m_returning suppresses the leave signals and the row write while the grid itself brings the
    // user back to a refused row.
    if (!m_returning && previous.isValid()) {
        if (rowChanged || current.column() != previous.column())
            Q_EMIT columnLeft(previous.row(), fieldAt(previous.column()));
        if (rowChanged) {
            Q_EMIT rowLeft(previous.row());
            auto *rows = qobject_cast<SqlRowModel *>(model());
            if (rows && rows->isDirty(previous.row()) && !leaveDirtyRow(*rows)) {
                // The message has been shown; take the user back to the row to correct it, unless
                // its owner has put the row back as stored meanwhile (nothing is left to correct).
                const QPersistentModelIndex back(previous);
                // The return is queued rather than done here, so that the current index is not
                // changed again inside this handler. The persistent index follows the row if rows
                // move in the meantime.
                QMetaObject::invokeMethod(
                    this,
                    [this, back] {
                        const auto *edited = qobject_cast<SqlRowModel *>(model());
                        if (!back.isValid() || !edited || !edited->isDirty(back.row()))
                            return;
                        m_returning = true;
                        setCurrentIndex(back);
                        m_returning = false;
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // currentRowChanged is sent even during a return, so listeners see the row the grid ends on.
    if (rowChanged)
        Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
}

bool DataGrid::leaveDirtyRow(SqlRowModel &rows)
{
    // While the question is open, m_askingToDrop keeps the writeRefused handler from warning,
    // because the question carries the message. Declining keeps the user on the row; accepting
    // reverts the row's edits and lets the user leave.
    if (!m_offerToDropRefusedRow)
        return rows.submitRow().ok();
    m_askingToDrop = true;
    const Status written = rows.submitRow();
    m_askingToDrop = false;
    if (written)
        return true;
    if (!m_messenger->ask(QStringLiteral("信息"),
                          written.error() + QStringLiteral("\n\n是否放弃这一行的修改？")))
        return false;
    rows.revertRow();
    return true;
}

bool DataGrid::find(const QString &text, const QString &field, bool forward)
{
    const QString wanted = text.trimmed();
    // Empty or all-space text searches nothing and returns false without a message.
    if (!model() || wanted.isEmpty())
        return false;
    QVector<int> columns; // logical columns in the order the user sees them
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        const GridColumn *c = columnAt(logical);
        // Tick-box columns show no text, so they are never searched.
        if (!c || isColumnHidden(logical) || c->isCheckBox())
            continue;
        if (field.isEmpty() || c->field() == field)
            columns << logical;
    }
    const qint64 n = columns.size();
    if (n == 0)
        return false;

    // Cells are numbered row by row; `start` is the current cell, or the place before the first
    // (after the last) cell when the current column is not searched.
    qint64 rows = model()->rowCount();
    const QModelIndex cur = currentIndex();
    // Cell numbering example: with n = 3 searched columns, the second searched cell of row 2 is
    // 2*3+1 = 7.
    qint64 start = forward ? -1 : rows * n;
    if (cur.isValid()) {
        const qsizetype at = columns.indexOf(cur.column());
        // When the current column is not searched, the start sits just before the row's first cell
        // going forward (row*n - 1), or at row*n going back. The first step then lands on that
        // row's first cell, or on the previous row's last cell.
        start = at >= 0 ? cur.row() * n + at : (forward ? cur.row() * n - 1 : cur.row() * n);
    }
    const auto matches = [&](qint64 pos) {
        return displayText(model()->index(int(pos / n), columns[pos % n]))
            .contains(wanted, Qt::CaseInsensitive);
    };
    const auto select = [&](qint64 pos) {
        const QModelIndex found = model()->index(int(pos / n), columns[pos % n]);
        setCurrentIndex(found);
        scrollTo(found);
        return true;
    };

    qint64 pos = start;
    bool wrapped = false;
    for (;;) {
        if (forward) {
            ++pos;
            // Stepping past the loaded rows fetches further batches before wrapping, so the whole
            // list is searched.
            while (pos >= rows * n && model()->canFetchMore({})) {
                model()->fetchMore({});
                rows = model()->rowCount();
            }
            if (pos >= rows * n) {
                if (wrapped || rows == 0)
                    break;
                wrapped = true;
                pos = 0;
            }
            // After wrapping, the search stops once it moves past its start. The start cell itself
            // is tested last, so a match only in the current cell is still found.
            if (wrapped && pos > start)
                break;
        } else {
            --pos;
            if (pos < 0) {
                if (wrapped || rows == 0)
                    break;
                wrapped = true;
                pos = rows * n - 1;
            }
            if (wrapped && pos < start)
                break;
        }
        if (matches(pos))
            return select(pos);
        if (wrapped && pos == start)
            break;
    }
    // Only a full round without a match reaches this point and reports it through the messenger.
    m_messenger->inform(QStringLiteral("找不到“%1”。").arg(wanted));
    return false;
}

GridFindDialog *DataGrid::showFindDialog()
{
    // The dialog is created once and reused; prepare runs on every showing.
    if (!m_findDialog)
        m_findDialog = new GridFindDialog(this);
    m_findDialog->prepare();
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    return m_findDialog;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        showFindDialog();
        event->accept();
        return;
    }
    // Enter moves the cell only when no editor is open; while editing, the key goes to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        moveToNextEditable();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The cell under the pointer is taken before the base handler runs. The signal is sent only
    // when the double-click is on a cell.
    const QModelIndex at = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (at.isValid())
        Q_EMIT cellDoubleClicked(at.row(), fieldAt(at.column()));
}

void DataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A mouse menu reaches us through the viewport, its position already in viewport
    // coordinates; the menu key comes to the grid itself and means the current cell.
    QModelIndex at;
    if (event->reason() == QContextMenuEvent::Mouse)
        at = indexAt(event->pos());
    else
        at = currentIndex();
    // A right click first makes the clicked cell current, so menu actions that read the current
    // row act on that cell.
    if (at.isValid() && at != currentIndex())
        setCurrentIndex(at);
    QPoint where = event->globalPos();
    // For the menu key the menu opens at the centre of the current cell rather than at the event's
    // position.
    if (event->reason() != QContextMenuEvent::Mouse && at.isValid())
        where = viewport()->mapToGlobal(visualRect(at).center());
    // Row -1 and an empty field mean the click was outside any cell; the menu still opens.
    Q_EMIT contextMenuRequested(at.isValid() ? at.row() : -1, at.isValid() ? fieldAt(at.column()) : QString(),
                                where);
    if (m_menu)
        m_menu->popup(where);
    event->accept();
}

void DataGrid::updateGeometries()
{
    // Setting the bottom margin resizes the viewport, which comes back here; the depth stops a
    // loop should the margins ever disagree.
    if (m_geometryDepth >= 4)
        return;
    ++m_geometryDepth;
    QTableView::updateGeometries();
    const int height = footerHeight();
    const QMargins m = viewportMargins();
    if (m.bottom() != height)
        setViewportMargins(m.left(), m.top(), m.right(), height);
    const QRect vg = viewport()->geometry();
    // The footer sits just below the viewport, in the bottom margin reserved for it, and is as
    // wide as the viewport.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), height);
    m_footer->setVisible(height > 0);
    --m_geometryDepth;
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling shifts the footer cells; vertical scrolling leaves them in place.
    if (dx != 0)
        m_footer->update();
}

void DataGrid::showMessage(const QString &message)
{
    // Every warning of the grid goes through the messenger set by setMessenger.
    m_messenger->warn(message);
}
