#include "statistics/totalsmodel.h"

TotalsModel::TotalsModel(QObject *parent) : QAbstractTableModel(parent), m_fields(statistics::totalFields())
{
}

void TotalsModel::setRows(statistics::Rows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TotalsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TotalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TotalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(index.row()).value(index.column());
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
    Q_EMIT layoutAboutToBeChanged();
    statistics::sortRows(m_rows, column, order);
    Q_EMIT layoutChanged();
}
