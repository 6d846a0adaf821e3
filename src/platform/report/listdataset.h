/*
 * A Dataset over rows held in memory, one QVariantMap per row, with field names collected from the
 * rows and a current row fixed at construction.
 */
#pragma once

#include "platform/report/dataset.h"

#include <QList>
#include <QVariantMap>

// Rows built by the program itself, one map per row.
class ListDataset : public Dataset
{
public:
    explicit ListDataset(QList<QVariantMap> rows, int currentRow = 0);

    int rowCount() const override { return int(m_rows.size()); }
    QStringList fields() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override;
    int currentRow() const override { return m_current; }

private:
    QList<QVariantMap> m_rows;
    QStringList m_fields;
    int m_current = 0;
};
