#pragma once

#include "status.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>

// A list whose rows are rows of one table, in an order and under a condition given in parts, so
// that the model can ask for the keys alone and sort in the database.
struct KeyedSelect {
    QString table; // the table whose rowid keys every listed row; its columns are the model's
    QString from;  // FROM clause: the table itself or a join that lists a row more than once
    QString where; // condition without WHERE; empty for every row
    QVariantMap binds;
    QString order; // ORDER BY of the list
    int limit = 0; // 0: no limit

    // The rows themselves, as one SELECT (for whoever wants them all at once).
    QString rowsText() const;
    // Only the keys, in list order; `sortBy` (an ORDER BY) re-orders the list's rows.
    QString keysText(const QString &sortBy = QString()) const;
};

// Read-only rows of a long list with bounded memory, for lists of a million rows:
//  - the keys (rowids) are read in list order from one statement, a batch at a time as the view
//    scrolls: eight bytes a row, whatever is scrolled;
//  - the values are read by key for the rows on screen, a page at a time, and only a few pages
//    are kept;
//  - a title sort runs the key statement again with that order, so the database sorts (through
//    an index where there is one) and the first screen comes as soon as the sorted query gives it.
class KeyedListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FirstBatch = 64; // a screen and a bit: what a new list reads at once
    static constexpr int KeyBatch = 256;
    static constexpr int PageRows = 64;
    static constexpr int CachedPages = 48;

    explicit KeyedListModel(QSqlDatabase db, QObject *parent = nullptr);

    // Runs the list; a previous sort order is dropped. A failure leaves the list empty.
    Status setQuery(const KeyedSelect &select);
    // Reads the same list again, in its current sort order.
    Status reload();

    QSqlDatabase database() const { return m_db; }
    const KeyedSelect &select() const { return m_select; }
    const QSqlRecord &record() const { return m_record; }
    int fieldIndex(const QString &field) const { return m_record.indexOf(field); }
    QVariant value(int row, const QString &field) const;

    qint64 keyAt(int row) const;
    // Row of the first listing of `key`, reading further keys (only keys) until it is found; -1
    // when the list does not hold it.
    int rowOfKey(qint64 key);
    // The stored values of `key` changed: its rows are read again when next shown.
    void keyChanged(qint64 key);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    // A failed sort leaves the list empty and says why through readFailed.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Pages of values held now (for tests of the memory bound).
    int cachedPages() const { return int(m_pages.size()); }

Q_SIGNALS:
    void readFailed(const QString &message);

protected:
    // A new list was set (not a reload or a sort).
    virtual void queryChange() {}

private:
    Status run();
    int readKeys(int count);
    const QVector<QVariant> *rowValues(int row) const;

    QSqlDatabase m_db;
    KeyedSelect m_select;
    QString m_orderBy; // the title sort, empty for the list's own order
    QSqlRecord m_record;
    QSqlQuery m_keys;
    bool m_more = false;
    QVector<qint64> m_rowKeys;
    // Page number → values of its rows; m_pageOrder is oldest first.
    mutable QHash<int, QVector<QVector<QVariant>>> m_pages;
    mutable QList<int> m_pageOrder;
};
