#pragma once

#include "platform/core/status.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>

// Read-only rows of a SELECT for long lists. Rows are read in batches as the view scrolls
// (fetchMore), never all at once, and kept here.
//
// Every batch is a short statement of its own (SqlDialect::page),
//   SELECT * FROM (<query>) page LIMIT <n> OFFSET <rows read>
// read whole and finished before the read returns. A statement left half-read between two turns
// of the event loop would keep SQLite's read lock on the file, and no other clerk could save until
// the list window closed. A row another clerk adds or deletes between two batches may therefore
// shift the later batches by a row; reload() reads the list afresh.
//
// Sorting by a title click runs the query again as
//   SELECT * FROM (<query>) sorted ORDER BY <field> [DESC]
// so the database sorts the whole result and batching keeps working; a LIMIT inside the query
// still applies first, so a "newest 200" list sorts those 200 rows.
class SqlListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Rows read by setQuery(); each fetchMore() reads as many as are there already, up to 16384.
    static constexpr int BatchRows = 256;

    explicit SqlListModel(QSqlDatabase db, QObject *parent = nullptr);

    // Runs the SELECT; a previous sort order is dropped.
    Status setQuery(const QString &sql, const QVariantMap &bindings = {});
    // The queries given end their ORDER BY on a unique key: on the server a batch is then planned
    // for its own rows (a million-line statement's first screen in milliseconds, not seconds). A
    // title sort, whose order has ties, still reads its batches from the whole sorted result.
    void setTotalOrder(bool total) { m_totalOrder = total; }
    Status reload();
    // Empties the list and forgets its query, so that sums over it and reload() find no rows.
    void clearQuery();

    QSqlDatabase database() const { return m_db; }
    const QString &selectText() const { return m_sql; }
    const QVariantMap &bindings() const { return m_bindings; }
    // The columns of the result (without values).
    QSqlRecord record() const { return m_record; }

    int fieldIndex(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    // Reads batches until the row is loaded or the result ends; -1 when not found.
    int findRow(const QString &field, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    // A batch that cannot be read ends the list where it is and says why through readFailed.
    void fetchMore(const QModelIndex &parent = {}) override;

    // A failed sort leaves the list empty and says why through readFailed.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void readFailed(const QString &message);

private:
    using Rows = QVector<QVector<QVariant>>;
    struct Page {
        QSqlRecord record;
        Rows rows;
        bool more = false;
    };

    bool m_totalOrder = false;
    // The query as the list shows it: with the sort order applied.
    QString listText() const;
    // Up to `count` rows of the list from row `offset` on, the statement finished.
    Result<Page> readPage(int offset, int count) const;
    Status run();
    // Appends the next batch; false when there were no more rows or they could not be read.
    bool fetchRows();

    QSqlDatabase m_db;
    QString m_sql;
    QVariantMap m_bindings;
    QString m_orderBy;
    QSqlRecord m_record;
    Rows m_rows;
    bool m_more = false;
};
