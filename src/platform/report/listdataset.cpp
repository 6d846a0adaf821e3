/*
 * Holds program-built rows as a list of maps; field names are gathered once here from every row's
 * keys.
 */
#include "platform/report/listdataset.h"

#include "platform/core/fieldlookup.h"

ListDataset::ListDataset(QList<QVariantMap> rows, int currentRow)
    : m_rows(std::move(rows)), m_current(currentRow)
{
    // A key differing only in letter case from an earlier one is not added again; the first
    // spelling is kept.
    for (const QVariantMap &row : std::as_const(m_rows))
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!m_fields.contains(it.key(), Qt::CaseInsensitive))
                m_fields << it.key();
}

QVariant ListDataset::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return fieldValue(m_rows.at(row), field);
}
