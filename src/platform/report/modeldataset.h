#pragma once

#include "platform/report/dataset.h"

#include <QPersistentModelIndex>
#include <QPointer>

class QAbstractItemModel;

// The rows of a table model as they stand when printed. Fields are named by the column's field
// name for a QSqlQueryModel (so a retitled grid column keeps its name) and by the header text otherwise.
class ModelDataset : public Dataset
{
public:
    explicit ModelDataset(const QAbstractItemModel *model, int currentRow = 0);

    int rowCount() const override;
    QStringList fields() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override;
    int currentRow() const override { return m_current; }

private:
    QPointer<const QAbstractItemModel> m_model;
    QStringList m_fields;
    int m_current = 0;
};
