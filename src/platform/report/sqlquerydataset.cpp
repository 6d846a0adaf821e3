/*
 * Copies an executed query's field names and all of its rows into memory once, keeping the row the
 * query stood on as the current row.
 */
#include "platform/report/sqlquerydataset.h"

SqlQueryDataset::SqlQueryDataset(QSqlQuery &query)
{
    const QSqlRecord shape = query.record();
    for (int i = 0; i < shape.count(); ++i)
        m_fields << shape.fieldName(i);
    // An inactive or non-select query gives the field names but no rows.
    if (!query.isActive() || !query.isSelect())
        return;
    const int at = query.at();
    if (at >= 0)
        m_current = at;
    // A forward-only query cannot go back: read on from where it stands, keeping its current row.
    if (query.isForwardOnly()) {
        // The row the query stands on becomes row 0 and is kept, since a forward-only query cannot
        // return to it.
        if (at >= 0) {
            m_current = 0;
            m_rows << query.record();
        }
        while (query.next())
            m_rows << query.record();
        return;
    }
    if (!query.first())
        return;
    do {
        m_rows << query.record();
    } while (query.next());
    // Puts a scrollable query back on the row it stood on before.
    if (at >= 0)
        query.seek(at);
}

QVariant SqlQueryDataset::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}
