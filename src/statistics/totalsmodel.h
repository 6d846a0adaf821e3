#pragma once

#include "statistics/statisticsquery.h"

#include <QAbstractTableModel>

// The rows of a total as read, for the grid: a title click sorts them where they are.
class TotalsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TotalsModel(QObject *parent = nullptr);

    void setRows(statistics::Rows rows);
    const statistics::Rows &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QStringList m_fields;
    statistics::Rows m_rows;
};
