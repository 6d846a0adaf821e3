/*
 * Exposes a Qt item model as a Dataset. The constructor fixes the field names once, naming each
 * column from the SQL record for a QSqlQueryModel and from the horizontal header text otherwise.
 * value() maps a field to the first column with that name, ignoring case, and reads the cell.
 */
#include "platform/report/modeldataset.h"

#include <QAbstractItemModel>
#include <QSqlQueryModel>
#include <QSqlRecord>

ModelDataset::ModelDataset(const QAbstractItemModel *model, int currentRow)
    : m_model(model), m_current(currentRow)
{
    if (!model)
        return;
    const auto *sqlModel = qobject_cast<const QSqlQueryModel *>(model);
    const QSqlRecord record = sqlModel ? sqlModel->record() : QSqlRecord();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c < record.count())
            m_fields << record.fieldName(c);
        else
            m_fields << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
}

int ModelDataset::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant ModelDataset::value(int row, const QString &field) const
{
    if (!m_model)
        return {};
    int column = -1;
    for (int c = 0; c < m_fields.size() && column < 0; ++c)
        if (m_fields.at(c).compare(field, Qt::CaseInsensitive) == 0)
            column = c;
    // Unknown fields and out-of-range rows give an invalid QVariant.
    if (column < 0 || row < 0 || row >= m_model->rowCount())
        return {};
    const QModelIndex index = m_model->index(row, column);
    // The edit role is preferred, with display text as the fallback when it is invalid.
    const QVariant edit = m_model->data(index, Qt::EditRole);
    return edit.isValid() ? edit : m_model->data(index, Qt::DisplayRole);
}
