#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QVariantMap>

// Read-only rows of a SELECT for long lists. Rows are fetched in batches as the view scrolls
// (QSqlQueryModel's fetchMore), never all at once.
//
// Sorting by a title click runs the query again as
//   SELECT * FROM (<query>) sorted ORDER BY <field> [DESC]
// so the database sorts the whole result and batching keeps working; a LIMIT inside the query
// still applies first, so a "newest 200" list sorts those 200 rows.
class SqlListModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    explicit SqlListModel(QSqlDatabase db, QObject *parent = nullptr);

    // Runs the SELECT; a previous sort order is dropped.
    Status setQuery(const QString &sql, const QVariantMap &bindings = {});
    Status reload();
    // Empties the list and forgets its query, so that sums over it and reload() find no rows.
    void clearQuery();

    QSqlDatabase database() const { return m_db; }
    const QString &selectText() const { return m_sql; }
    const QVariantMap &bindings() const { return m_bindings; }

    int fieldIndex(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    // Fetches batches until the row is loaded or the result ends; -1 when not found.
    int findRow(const QString &field, const QVariant &value);

    // A failed sort leaves the list empty and says why through readFailed.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void readFailed(const QString &message);

private:
    Status run(const QString &sql);

    QSqlDatabase m_db;
    QString m_sql;
    QVariantMap m_bindings;
    QString m_orderBy;
};
