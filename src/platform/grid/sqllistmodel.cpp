/*
 * Reads a SELECT's result into memory a batch at a time for a Qt table view. Each batch is a
 * statement of its own: listText(), with any title sort, wrapped by the dialect's page form,
 * asking one row more than wanted and finished before the read returns. setQuery(), reload() and
 * sort() go through run(), which resets the model to the first batch. fetchMore() and findRow() go
 * through fetchRows(), which appends the next batch. A failed first read empties the list; a
 * failed later batch keeps the rows read and stops fetching.
 */
#include "platform/grid/sqllistmodel.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace
{

// Every batch reads again, and throws away, the rows before it; so a batch is as long as the rows
// already read (up to this many), which keeps reading a long list through, for an export or to
// find a row far down, proportional to its length.
constexpr int LargestBatchRows = 16384;

// Message of a failed statement: a fixed prefix, then the driver's error text as
// systemerror::told() gives it.
QString failureText(const QSqlQuery &q)
{
    return QStringLiteral("查询失败：") + systemerror::told(q.lastError().text());
}

} // namespace

SqlListModel::SqlListModel(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent), m_db(std::move(db))
{
}

Status SqlListModel::setQuery(const QString &sql, const QVariantMap &bindings)
{
    m_sql = sql;
    m_bindings = bindings;
    // A new query starts in its own order: a column sorted in the old query may not exist in this
    // one.
    m_orderBy.clear();
    return run();
}

Status SqlListModel::reload()
{
    return run();
}

void SqlListModel::clearQuery()
{
    beginResetModel();
    m_sql.clear();
    m_bindings.clear();
    m_orderBy.clear();
    m_record = QSqlRecord();
    m_rows.clear();
    m_more = false;
    endResetModel();
}

QString SqlListModel::listText() const
{
    if (m_orderBy.isEmpty())
        return m_sql;
    // The sort wraps the whole query, so a LIMIT inside it cuts the rows before they are ordered.
    return QStringLiteral("SELECT * FROM (\n%1\n) sorted ORDER BY %2").arg(m_sql, m_orderBy);
}

Result<SqlListModel::Page> SqlListModel::readPage(int offset, int count) const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    // One row more than asked tells whether the list goes on.
    bool ok = q.prepare(
        SqlDialect::of(m_db).page(listText(), count + 1, offset, m_totalOrder && m_orderBy.isEmpty()));
    // Bindings may be named with or without the colon: "id" is bound as ":id". The dialect hears
    // of a total order only without a title sort, whose ties would make a planned page unreliable.
    if (ok) {
        for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
            const QString name =
                it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            q.bindValue(name, it.value());
        }
        ok = q.exec();
    }
    if (!ok)
        return Status::failure(failureText(q));
    Page page;
    page.record = q.record();
    const int columns = page.record.count();
    page.rows.reserve(std::min(count, BatchRows));
    while (q.next()) {
        // With count 256 the statement asks for 257; reaching a 257th row sets more and drops that
        // row.
        if (page.rows.size() == count) {
            page.more = true;
            break;
        }
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = q.value(c);
        page.rows.append(std::move(row));
    }
    // A failure while stepping shows only after next() returns false, so it is checked once the
    // loop ends.
    if (q.lastError().isValid())
        return Status::failure(failureText(q));
    // Ends the statement before the read returns, whether or not every row was stepped through.
    q.finish();
    return page;
}

Status SqlListModel::run()
{
    // An empty query reads nothing and shows an empty list.
    Result<Page> first = m_sql.isEmpty() ? Result<Page>(Page()) : readPage(0, BatchRows);
    // The reset comes after the read, so the view keeps the old rows while the statement runs.
    beginResetModel();
    if (first) {
        m_record = first.value().record;
        m_rows = std::move(first.value().rows);
        m_more = first.value().more;
    } else {
        m_record = QSqlRecord();
        m_rows.clear();
        m_more = false;
    }
    endResetModel();
    return first.status();
}

bool SqlListModel::fetchRows()
{
    if (!m_more)
        return false;
    // The batch matches the rows held, between 256 and 16384: after 256 rows it reads 256, after
    // 1000 it reads 1000, after 20000 it reads 16384.
    const int count = std::clamp(int(m_rows.size()), BatchRows, LargestBatchRows);
    Result<Page> next = readPage(int(m_rows.size()), count);
    if (!next) {
        // The rows read stay; the view would otherwise ask again at once, and findRow() forever.
        m_more = false;
        Q_EMIT readFailed(next.error());
        return false;
    }
    Rows &rows = next.value().rows;
    m_more = next.value().more;
    // The previous batch can end exactly at the last row, so this one may find none.
    if (rows.isEmpty())
        return false;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
    return true;
}

bool SqlListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void SqlListModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetchRows();
}

int SqlListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SqlListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant SqlListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row()).value(index.column());
}

QVariant SqlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
        section < m_record.count())
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int SqlListModel::fieldIndex(const QString &field) const
{
    return m_record.indexOf(field);
}

QVariant SqlListModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(c);
}

int SqlListModel::findRow(const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return -1;
    // When r reaches the rows held, a batch is fetched first; findRow() returns -1 once
    // fetchRows() fails.
    for (int r = 0;; ++r) {
        if (r >= m_rows.size() && !fetchRows())
            return -1;
        if (m_rows.at(r).value(c) == value)
            return r;
    }
}

void SqlListModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column gives an empty field name, and the click is ignored.
    const QString field = m_record.fieldName(column);
    if (field.isEmpty() || m_sql.isEmpty())
        return;
    const QString previous = m_orderBy;
    // Empty values sort first going up and last going down, on either database.
    m_orderBy = SqlDialect::of(m_db).orderTerm(m_db.driver()->escapeIdentifier(field, QSqlDriver::FieldName),
                                               order == Qt::DescendingOrder);
    // On failure run() has already emptied the list; the old order is restored so reload() reads
    // the list as before.
    if (Status s = reload(); !s) {
        m_orderBy = previous;
        Q_EMIT readFailed(s.error());
    }
}
