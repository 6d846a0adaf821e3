#pragma once

#include "platform/report/dataset.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>

// The rows of an executed query, read once when bound. The query's position at that moment is
// the current row (the first row when it stands before the first or after the last).
class SqlQueryDataset : public Dataset
{
public:
    explicit SqlQueryDataset(QSqlQuery &query);

    int rowCount() const override { return int(m_rows.size()); }
    QStringList fields() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override;
    int currentRow() const override { return m_current; }

private:
    QStringList m_fields;
    QList<QSqlRecord> m_rows;
    int m_current = 0;
};
