#include "keyedlistmodel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

namespace
{

QString limitText(int limit)
{
    return limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString();
}

} // namespace

QString KeyedSelect::rowsText() const
{
    QString s = QStringLiteral("SELECT %1.* FROM %2").arg(table, from);
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        s += QStringLiteral(" ORDER BY ") + order;
    return s + limitText(limit);
}

QString KeyedSelect::keysText(const QString &sortBy) const
{
    const QString filtered = QStringLiteral(" FROM %1").arg(from) +
                             (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (sortBy.isEmpty())
        return QStringLiteral("SELECT %1.rowid%2").arg(table, filtered) +
               (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order) + limitText(limit);
    if (limit > 0)
        // A limited list ("the newest 200") sorts those rows, not the whole table.
        return QStringLiteral(
                   "SELECT k FROM (SELECT %1.rowid AS k, %1.*%2 ORDER BY %3%4) limited ORDER BY %5")
            .arg(table, filtered, order, limitText(limit), sortBy);
    // No second key: an index on the column alone gives the sorted rows at once, with equal
    // values in the index's own order.
    return QStringLiteral("SELECT %1.rowid%2 ORDER BY %1.%3").arg(table, filtered, sortBy);
}

KeyedListModel::KeyedListModel(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_keys(m_db)
{
}

Status KeyedListModel::setQuery(const KeyedSelect &select)
{
    m_select = select;
    m_orderBy.clear();
    queryChange();
    return run();
}

Status KeyedListModel::reload()
{
    return run();
}

Status KeyedListModel::run()
{
    beginResetModel();
    m_keys = QSqlQuery(m_db);
    m_keys.setForwardOnly(true);
    m_rowKeys.clear();
    m_rowKeys.squeeze();
    m_pages.clear();
    m_pageOrder.clear();
    m_more = false;

    Status status = Status::success();
    {
        QSqlQuery columns(m_db);
        if (columns.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(m_select.table)))
            m_record = columns.record();
        else
            status = Status::failure(QStringLiteral("查询失败：") + columns.lastError().text());
    }
    if (status) {
        bool ok = m_keys.prepare(m_select.keysText(m_orderBy));
        if (ok) {
            for (auto it = m_select.binds.cbegin(); it != m_select.binds.cend(); ++it) {
                const QString name =
                    it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
                m_keys.bindValue(name, it.value());
            }
            ok = m_keys.exec();
        }
        if (!ok)
            status = Status::failure(QStringLiteral("查询失败：") + m_keys.lastError().text());
    }
    if (status) {
        m_more = true;
        QVector<qint64> first;
        while (first.size() < FirstBatch && m_keys.next())
            first << m_keys.value(0).toLongLong();
        m_more = first.size() == FirstBatch;
        m_rowKeys = first;
        if (!m_more)
            m_keys.finish();
    } else {
        m_record = QSqlRecord();
    }
    endResetModel();
    return status;
}

int KeyedListModel::readKeys(int count)
{
    if (!m_more)
        return 0;
    QVector<qint64> more;
    more.reserve(count);
    while (more.size() < count && m_keys.next())
        more << m_keys.value(0).toLongLong();
    if (more.size() < count) {
        m_more = false;
        m_keys.finish();
    }
    if (more.isEmpty())
        return 0;
    const int first = int(m_rowKeys.size());
    // A page read while it was the last, short one grows now: read it again when shown.
    if (first % PageRows != 0) {
        m_pages.remove(first / PageRows);
        m_pageOrder.removeAll(first / PageRows);
    }
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    m_rowKeys += more;
    endInsertRows();
    return int(more.size());
}

QVariant KeyedListModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        return {};
    return data(index(row, c), Qt::EditRole);
}

qint64 KeyedListModel::keyAt(int row) const
{
    return row >= 0 && row < m_rowKeys.size() ? m_rowKeys[row] : -1;
}

int KeyedListModel::rowOfKey(qint64 key)
{
    int found = int(m_rowKeys.indexOf(key));
    while (found < 0 && m_more) {
        const int from = int(m_rowKeys.size());
        if (readKeys(KeyBatch * 16) == 0)
            break;
        found = int(m_rowKeys.indexOf(key, from));
    }
    return found;
}

void KeyedListModel::keyChanged(qint64 key)
{
    m_pages.clear();
    m_pageOrder.clear();
    for (int row = 0; row < m_rowKeys.size(); ++row)
        if (m_rowKeys[row] == key)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowKeys.size());
}

int KeyedListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

const QVector<QVariant> *KeyedListModel::rowValues(int row) const
{
    if (row < 0 || row >= m_rowKeys.size())
        return nullptr;
    const int page = row / PageRows;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend() || it->size() <= row % PageRows) {
        const int first = page * PageRows;
        const int last = std::min(int(m_rowKeys.size()), first + PageRows);
        // The keys come from the database as integers; no text of anybody's goes into this.
        QStringList keys;
        for (int r = first; r < last; ++r)
            keys << QString::number(m_rowKeys[r]);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                        .arg(m_select.table, keys.join(QLatin1Char(',')))))
            return nullptr;
        QHash<qint64, QVector<QVariant>> byKey;
        const int columns = m_record.count();
        while (q.next()) {
            QVector<QVariant> values(columns);
            for (int c = 0; c < columns; ++c)
                values[c] = q.value(c + 1);
            byKey.insert(q.value(0).toLongLong(), values);
        }
        QVector<QVector<QVariant>> rows;
        rows.reserve(last - first);
        for (int r = first; r < last; ++r)
            rows << byKey.value(m_rowKeys[r], QVector<QVariant>(columns));
        m_pageOrder.removeAll(page);
        m_pageOrder << page;
        it = m_pages.insert(page, rows);
        while (m_pageOrder.size() > CachedPages)
            m_pages.remove(m_pageOrder.takeFirst());
        it = m_pages.constFind(page);
    }
    const auto &rows = *it;
    return &rows[row % PageRows];
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVector<QVariant> *values = rowValues(index.row());
    if (!values || index.column() >= values->size())
        return {};
    return values->at(index.column());
}

QVariant KeyedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return m_record.fieldName(section);
    return section + 1;
}

bool KeyedListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void KeyedListModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        readKeys(KeyBatch);
}

void KeyedListModel::sort(int column, Qt::SortOrder order)
{
    const QString field = m_record.fieldName(column);
    if (field.isEmpty() || m_select.table.isEmpty())
        return;
    QString orderBy = m_db.driver()->escapeIdentifier(field, QSqlDriver::FieldName);
    if (order == Qt::DescendingOrder)
        orderBy += QStringLiteral(" DESC");
    if (orderBy == m_orderBy)
        return; // already in that order: a reload keeps it
    const QString previous = m_orderBy;
    m_orderBy = orderBy;
    if (Status s = reload(); !s) {
        m_orderBy = previous;
        Q_EMIT readFailed(s.error());
    }
}
