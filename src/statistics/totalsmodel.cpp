/*
 * Gives a shared, read-only total table to a grid a batch of Batch rows at a time through
 * canFetchMore and fetchMore. A title sort never moves data: it fills m_order, which maps view
 * rows to table rows. setTable resets everything; extendTo either appends the new rows of a longer
 * read or falls back to a reset. Sorts of up to SortAtOnce rows run inline, while longer ones run
 * on a low-priority QThread that holds its own reference to the table. m_sortRun is bumped by
 * every reset and sort so that a stale thread's answer is dropped, and sortingChanged reports each
 * change of the sorting flag.
 */
#include "statistics/totalsmodel.h"

#include "platform/core/memoryarenas.h"

#include <QThread>

TotalsModel::TotalsModel(QObject *parent) : QAbstractTableModel(parent), m_fields(statistics::totalFields())
{
}

void TotalsModel::setTable(statistics::SharedTotals table)
{
    // A long table nothing else holds (no sort working on it) is freed here.
    const bool freesLongTable =
        m_table && m_table != table && m_table.use_count() == 1 && m_table->rowCount() > SortAtOnce;
    // The check has to run before the swap, while m_table is still the old table; use_count() of 1
    // means no background sort shares it, so the assignment below destroys it and giveBack is
    // called after the reset signals.
    beginResetModel();
    // A background sort still running for the old table finishes with a run number that no longer
    // matches, so its order is ignored.
    ++m_sortRun;
    m_table = std::move(table);
    // Only the first Batch rows are given at once: a table of 750000 rows starts with 1000 shown,
    // and fetchMore adds the rest as the grid scrolls.
    m_shown = m_table ? std::min(m_table->rowCount(), Batch) : 0;
    m_order.clear();
    m_sortColumn = -1;
    setSorting(false);
    endResetModel();
    if (freesLongTable)
        memoryarenas::giveBack();
}

void TotalsModel::extendTo(statistics::SharedTotals table)
{
    const int before = m_shown;
    const int after = table ? table->rowCount() : 0;
    // Rows appended at the bottom would land in the wrong place in a sorted view, and a shorter
    // table cannot keep rows already shown, so both cases go through a full reset.
    if (m_sortColumn >= 0 || after < before) {
        const int column = m_sortColumn;
        const Qt::SortOrder order = m_sortOrder;
        setTable(std::move(table));
        // The grid sorts a reset model again by its title; a model shown without one sorts here.
        if (column >= 0 && m_sortColumn < 0)
            sort(column, order);
        return;
    }
    // The rows already shown are the same first rows, so only the new ones up to Batch are
    // inserted: 200 shown and 5000 read inserts rows 200 to 999.
    m_table = std::move(table);
    const int shown = std::min(after, Batch);
    if (shown > before) {
        beginInsertRows({}, before, shown - 1);
        m_shown = shown;
        endInsertRows();
    }
}

bool TotalsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_table && m_shown < m_table->rowCount();
}

void TotalsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // For example, 1000 of 1500 rows shown gives 1500, so the last fetch inserts 500 rows.
    const int shown = std::min(m_table->rowCount(), m_shown + Batch);
    beginInsertRows({}, m_shown, shown - 1);
    m_shown = shown;
    endInsertRows();
}

int TotalsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int TotalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

int TotalsModel::sourceRow(int row) const
{
    // An empty m_order means the order as read; otherwise entry n is the table row shown at view
    // row n.
    return m_order.empty() ? row : m_order[size_t(row)];
}

QVariant TotalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_table->value(sourceRow(index.row()), index.column());
}

QVariant TotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TotalsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Each sort takes a run number of its own, and the finished handler compares it against the
    // latest.
    const quint64 run = ++m_sortRun;
    if (!m_table) {
        setSorting(false);
        return;
    }
    if (m_table->rowCount() <= SortAtOnce) {
        Q_EMIT layoutAboutToBeChanged();
        m_order = m_table->sortedOrder(column, order);
        Q_EMIT layoutChanged();
        setSorting(false);
        return;
    }
    // The thread holds the table it sorts; a newer table or sort makes its answer go unused.
    auto result = std::make_shared<std::vector<int>>();
    QThread *worker = QThread::create(
        [table = m_table, result, column, order] { *result = table->sortedOrder(column, order); });
    // `this` is the context object, so the handler runs in the model's thread; a mismatched run
    // means setTable or a later sort came in meanwhile.
    connect(worker, &QThread::finished, this, [this, run, result] {
        if (run != m_sortRun)
            return;
        Q_EMIT layoutAboutToBeChanged();
        m_order = std::move(*result);
        Q_EMIT layoutChanged();
        setSorting(false);
    });
    // The QThread object deletes itself once it has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    setSorting(true);
    worker->start(QThread::LowPriority);
}

void TotalsModel::setSorting(bool sorting)
{
    // The signal is emitted only on a real change, so setTable's setSorting(false) is quiet when
    // no sort was running.
    if (sorting == m_sorting)
        return;
    m_sorting = sorting;
    Q_EMIT sortingChanged(sorting);
}
