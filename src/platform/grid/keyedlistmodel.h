#pragma once

#include "platform/core/status.h"
#include "platform/sql/sqldialect.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>
#include <functional>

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
    // `sortBy` is a column, with " DESC" for a descending order.
    QString keysText(const QString &sortBy = QString(), const SqlDialect &dialect = SqlDialect()) const;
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
    // The list's first keys, read elsewhere (a connection of another thread) by firstKeysText():
    // nothing of the list is read here, and its key statement runs only when rows past those
    // are wanted.
    static QString firstKeysText(const KeyedSelect &select, const SqlDialect &dialect);
    // How many keys that text asks for; a list given that many goes on past the last of them.
    static int firstKeysAsked(const SqlDialect &dialect);
    Status setQueryWithFirstKeys(const KeyedSelect &select, const QString &firstKeys);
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
    // Row of `key` among the keys read so far, reading nothing; -1 when not read yet.
    int rowOfReadKey(qint64 key) const { return int(m_rowKeys.indexOf(key)); }

    // Finding a row again after a title sort without reading every key before it: a statement
    // counting the rows ahead of `key` in the current order (one indexed COUNT, which may still
    // take a moment over a million rows, so the caller chooses where it runs), then placeKey()
    // with that count. Empty text when the list is in its own order, is limited, or may list a
    // row more than once: rowOfKey() finds those.
    struct Statement {
        QString text;
        QVariantMap binds;
    };
    Statement positionQuery(qint64 key) const;
    // Shows `key` at `row` (as counted by positionQuery()); the keys before it are read when
    // their rows are shown. False when the list no longer has it there.
    bool placeKey(qint64 key, int row);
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
    // Where a title sort's first keys are read. Without a reader sort() reads them here, at once;
    // with one, sort() hands it the statement of the sorted list's first keys (one row of text,
    // as firstKeysText()) and the list stays as it is until sortWithFirstKeys() brings them, so
    // a sort over a million rows can be read on another thread. An empty text means the list is
    // already in that order: a read still running is not wanted any more.
    using SortReader = std::function<void(int column, Qt::SortOrder order, const QString &firstKeysText,
                                          const QVariantMap &binds)>;
    void setSortReader(SortReader reader) { m_sortReader = std::move(reader); }
    Status sortWithFirstKeys(int column, Qt::SortOrder order, const QString &firstKeys);

    // Shows column `field` of the table as `expression` over the row instead of what the row
    // stores (a tick kept apart from the row, say), its values bound by name. Kept across lists.
    void setColumnExpression(const QString &field, const QString &expression, const QVariantMap &binds);

    // Pages of values held now (for tests of the memory bound).
    int cachedPages() const { return int(m_pages.size()); }

Q_SIGNALS:
    void readFailed(const QString &message);

protected:
    // A new list was set (not a reload or a sort).
    virtual void queryChange() {}

private:
    struct Arm {
        QString condition;
        QString order;
    };
    Status run(const QString *firstKeys = nullptr);
    Status readColumns();
    // Opens the key statement at `position` (the rows before it are read or placed already).
    // The keys from row `position` on; `after`, the key of the row before it when known.
    bool openKeys(qsizetype position, qint64 after = -1);
    // The next key of the open statement; on the server the next window is opened at
    // `position` when the last one is used up.
    // The key of row `position`; `before`, the key of the row before it (-1: none or unknown).
    bool nextKey(qint64 *key, qsizetype position, qint64 before);
    // Whether the keys are read in windows (m_window) rather than from one open statement.
    bool readsInWindows() const;
    int readKeys(int count);
    QVariant sortValue(qint64 key) const;
    // The rows that follow the row (`value`, `key`) in the title order read forwards or backwards,
    // as conditions whose results follow one another, each with its own order.
    QList<Arm> armsFrom(const QVariant &value, bool forwards, bool withKey) const;
    QString armsText(const QList<Arm> &arms) const;
    void fillKeys(int row) const;
    const QVector<QVariant> *rowValues(int row) const;

    QString orderByOf(const QString &field, Qt::SortOrder order) const;

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    SortReader m_sortReader;
    KeyedSelect m_select;
    QString m_exprField;
    QString m_expression;
    QVariantMap m_exprBinds;
    QString m_orderBy; // the title sort, empty for the list's own order
    QString m_sortField;
    bool m_sortDescending = false;
    QSqlRecord m_record;
    QSqlQuery m_keys;
    bool m_more = false;
    bool m_keysOpen = false; // the key statement runs, past the keys read so far
    // The server hands a statement's rows over all at once, so there the keys are read in
    // windows of the key statement (LIMIT/OFFSET from the first row not read), each twice the
    // last: scrolling a million rows never waits for all their keys. 0: one open statement that
    // gives its rows as they are read (SQLite), or a limited list.
    int m_window = 0;
    int m_windowRead = 0;   // rows read from the open window
    qint64 m_lastRead = -1; // the last key read from it
    // -1: a row between the first screen and a placed key, read when shown.
    mutable QVector<qint64> m_rowKeys;
    // Page number → values of its rows; m_pageOrder is oldest first.
    mutable QHash<int, QVector<QVector<QVariant>>> m_pages;
    mutable QList<int> m_pageOrder;
};
