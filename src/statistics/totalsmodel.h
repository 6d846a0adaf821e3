#pragma once

#include "statistics/totaltable.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of a total as read, for the grid: a title click sorts them where they are, a long table
// on a thread of its own so that the window answers meanwhile. The grid is given the rows a batch
// at a time as it scrolls, so that a table of three quarters of a million rows does not also
// take a header section per row.
class TotalsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TotalsModel(QObject *parent = nullptr);

    // Shows a new table (null: none).
    void setTable(statistics::SharedTotals table);
    // The whole table of the read whose first rows are shown: the rows after them are added below,
    // leaving the clerk where he is (a sorted list is sorted again).
    void extendTo(statistics::SharedTotals table);
    const statistics::SharedTotals &table() const { return m_table; }
    // A title sort is being worked out.
    bool sorting() const { return m_sorting; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int Batch = 1000;

    // Tables up to this many rows are sorted at once; longer ones in the background.
    static constexpr int SortAtOnce = 20000;

Q_SIGNALS:
    void sortingChanged(bool sorting);

private:
    void setSorting(bool sorting);
    int sourceRow(int row) const;

    QStringList m_fields;
    statistics::SharedTotals m_table;
    std::vector<int> m_order; // empty: the order read
    int m_shown = 0;          // rows given to the grid so far
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    quint64 m_sortRun = 0;
    bool m_sorting = false;
};
