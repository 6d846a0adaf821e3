#include "platform/grid/keyedlistmodel.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

namespace
{

// Prepares `text` with those of `binds` it names and runs it.
bool execBound(QSqlQuery &q, const QString &text, const QVariantMap &binds)
{
    if (!q.prepare(text))
        return false;
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        if (text.contains(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key()))
            q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                        it.value());
    return q.exec();
}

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

namespace
{
constexpr int FirstWindow = 256;
constexpr int LastWindow = 65536;
} // namespace

QString KeyedSelect::keysText(const QString &sortBy, const SqlDialect &dialect) const
{
    const QString filtered = QStringLiteral(" FROM %1").arg(from) +
                             (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (sortBy.isEmpty())
        return QStringLiteral("SELECT %1.rowid AS k%2").arg(table, filtered) +
               (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order) + limitText(limit);
    const bool descending = sortBy.endsWith(QStringLiteral(" DESC"));
    const QString column = descending ? sortBy.chopped(5) : sortBy;
    if (limit > 0)
        // A limited list ("the newest 200") sorts those rows, not the whole table.
        return QStringLiteral(
                   "SELECT k FROM (SELECT %1.rowid AS k, %1.*%2 ORDER BY %3%4) limited ORDER BY %5")
            .arg(table, filtered, order, limitText(limit), dialect.orderTerm(column, descending));
    // Equal values in key order: the order an index on the column alone already holds (so the
    // sorted rows still come at once), and one a row's place can be counted in.
    return QStringLiteral("SELECT %1.rowid AS k%2 ORDER BY %3, %1.rowid%4")
        .arg(table, filtered, dialect.orderTerm(table + QLatin1Char('.') + column, descending),
             descending ? QStringLiteral(" DESC") : QString());
}

KeyedListModel::KeyedListModel(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_dialect(SqlDialect::of(m_db)), m_keys(m_db)
{
}

Status KeyedListModel::setQuery(const KeyedSelect &select)
{
    m_select = select;
    m_orderBy.clear();
    m_sortField.clear();
    m_sortDescending = false;
    queryChange();
    return run();
}

Status KeyedListModel::reload()
{
    return run();
}

Status KeyedListModel::readColumns()
{
    QSqlQuery columns(m_db);
    if (!columns.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(m_select.table)))
        return Status::failure(QStringLiteral("查询失败：") + systemerror::told(columns.lastError().text()));
    m_record = columns.record();
    return Status::success();
}

bool KeyedListModel::openKeys(qsizetype position, qint64 after)
{
    m_keys = QSqlQuery(m_db);
    SqlDialect::streamRows(m_keys);
    QString text = m_select.keysText(m_orderBy, m_dialect);
    QVariantMap binds = m_select.binds;
    if (readsInWindows()) {
        m_window = m_window == 0 ? FirstWindow : std::min(m_window * 2, LastWindow);
        // After a key read already, a title-sorted list goes on from that key through the sort
        // index; an OFFSET would make the server step over every row before it (a note placed
        // 900,000 rows down took a second on the window's thread).
        if (after >= 0 && !m_sortField.isEmpty() && m_select.from == m_select.table) {
            const QVariant value = sortValue(after);
            binds.insert(QStringLiteral(":kk"), after);
            if (!value.isNull())
                binds.insert(QStringLiteral(":kv"), value);
            text = armsText(armsFrom(value, true, false)) + QStringLiteral(" LIMIT %1").arg(m_window);
        } else {
            text += QStringLiteral(" LIMIT %1 OFFSET %2").arg(m_window).arg(position);
        }
    } else {
        m_window = 0;
    }
    m_windowRead = 0;
    m_keysOpen = execBound(m_keys, text, binds);
    return m_keysOpen;
}

bool KeyedListModel::readsInWindows() const
{
    return m_dialect.kind() == SqlDialect::Kind::Postgres && m_select.limit <= 0;
}

bool KeyedListModel::nextKey(qint64 *key, qsizetype position, qint64 before)
{
    if (!m_keys.next()) {
        // A window read to its end was full: the list goes on in the next one.
        if (m_window == 0 || m_windowRead < m_window || !openKeys(position, before) || !m_keys.next())
            return false;
    }
    ++m_windowRead;
    *key = m_keys.value(0).toLongLong();
    return true;
}

int KeyedListModel::firstKeysAsked(const SqlDialect &dialect)
{
    // One more than a batch tells whether the list goes on. The server is asked for a window:
    // asked for a few rows in an order an index holds, its planner walks that index even for a
    // rare text (a whole note number took over a second at a million notes); asked for a window
    // it looks the text up through its trigram indexes first.
    return dialect.kind() == SqlDialect::Kind::Postgres ? FirstWindow : FirstBatch + 1;
}

QString KeyedListModel::firstKeysText(const KeyedSelect &select, const SqlDialect &dialect)
{
    // One row of text, so that a reader giving back one row carries them all; the keys come in
    // list order.
    return dialect.joinedKeys(select.keysText(QString(), dialect), firstKeysAsked(dialect));
}

Status KeyedListModel::setQueryWithFirstKeys(const KeyedSelect &select, const QString &firstKeys)
{
    m_select = select;
    m_orderBy.clear();
    m_sortField.clear();
    m_sortDescending = false;
    queryChange();
    return run(&firstKeys);
}

Status KeyedListModel::run(const QString *firstKeys)
{
    beginResetModel();
    m_keys = QSqlQuery(m_db);
    m_keysOpen = false;
    m_window = 0;
    m_rowKeys.clear();
    m_rowKeys.squeeze();
    m_pages.clear();
    m_pageOrder.clear();
    m_more = false;

    Status status = readColumns();
    if (status && firstKeys) {
        QVector<qint64> first;
        for (const QStringView k : QStringView(*firstKeys).split(QLatin1Char(','), Qt::SkipEmptyParts))
            first << k.toLongLong();
        m_more = first.size() >= firstKeysAsked(m_dialect);
        if (m_more)
            first.removeLast();
        m_rowKeys = first;
    } else if (status) {
        if (!openKeys(0))
            status =
                Status::failure(QStringLiteral("查询失败：") + systemerror::told(m_keys.lastError().text()));
    }
    if (status && m_keysOpen) {
        QVector<qint64> first;
        qint64 key = 0;
        while (first.size() < FirstBatch &&
               nextKey(&key, first.size(), first.isEmpty() ? -1 : first.constLast()))
            first << key;
        m_more = first.size() == FirstBatch;
        m_rowKeys = first;
        if (!m_more)
            m_keys.finish();
    }
    if (!status)
        m_record = QSqlRecord();
    endResetModel();
    return status;
}

int KeyedListModel::readKeys(int count)
{
    if (!m_more)
        return 0;
    if (!m_keysOpen) {
        // The first keys came from elsewhere: the statement starts here, past them.
        if (!openKeys(m_rowKeys.size(), m_rowKeys.isEmpty() ? -1 : m_rowKeys.constLast())) {
            m_more = false;
            Q_EMIT readFailed(QStringLiteral("查询失败：") + systemerror::told(m_keys.lastError().text()));
            return 0;
        }
        // A window starts past them already; one statement over the whole list reads past them.
        for (int skipped = 0; m_window == 0 && skipped < m_rowKeys.size() && m_keys.next(); ++skipped) {
        }
    }
    QVector<qint64> more;
    more.reserve(count);
    qint64 key = 0;
    while (more.size() < count && nextKey(&key, m_rowKeys.size() + more.size(),
                                          !more.isEmpty()       ? more.constLast()
                                          : m_rowKeys.isEmpty() ? -1
                                                                : m_rowKeys.constLast()))
        more << key;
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
    if (row < 0 || row >= m_rowKeys.size())
        return -1;
    if (m_rowKeys[row] < 0)
        fillKeys(row);
    return m_rowKeys[row];
}

QVariant KeyedListModel::sortValue(qint64 key) const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :kk")
                  .arg(m_db.driver()->escapeIdentifier(m_sortField, QSqlDriver::FieldName), m_select.table));
    q.bindValue(QStringLiteral(":kk"), key);
    if (!q.exec() || !q.next())
        return QVariant(QMetaType::fromType<int>()); // gone: a null that no row matches by key
    return q.value(0);
}

QList<KeyedListModel::Arm> KeyedListModel::armsFrom(const QVariant &value, bool forwards, bool withKey) const
{
    const QString col = m_select.table + QLatin1Char('.') +
                        m_db.driver()->escapeIdentifier(m_sortField, QSqlDriver::FieldName);
    const QString key = m_select.table + QStringLiteral(".rowid");
    // Reading the list forwards in a descending sort is reading the column downwards.
    const bool up = forwards != m_sortDescending;
    const QString keyCmp = QString(up ? QLatin1Char('>') : QLatin1Char('<')) +
                           (withKey ? QStringLiteral("= :kk") : QStringLiteral(" :kk"));
    const QString dir = up ? QString() : QStringLiteral(" DESC");
    const QString byKey = key + dir;
    const QString byColumn = m_dialect.orderTerm(col, !up) + QStringLiteral(", ") + key + dir;
    // Empty values (NULL) come first in an ascending order (SQLite's rule; the server is told so).
    if (value.isNull()) {
        if (up)
            return {{col + QStringLiteral(" IS NULL AND ") + key + keyCmp, byKey},
                    {col + QStringLiteral(" IS NOT NULL"), byColumn}};
        return {{col + QStringLiteral(" IS NULL AND ") + key + keyCmp, byKey}};
    }
    QList<Arm> arms{{col + QStringLiteral(" = :kv AND ") + key + keyCmp, byKey},
                    {col + (up ? QStringLiteral(" > :kv") : QStringLiteral(" < :kv")), byColumn}};
    if (!up)
        arms.append({col + QStringLiteral(" IS NULL"), byKey});
    return arms;
}

QString KeyedListModel::armsText(const QList<Arm> &arms) const
{
    const QString where =
        m_select.where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(m_select.where);
    QStringList parts;
    for (const Arm &arm : arms)
        parts << QStringLiteral("SELECT %1.rowid AS k FROM %2 WHERE %3%4 ORDER BY %5")
                     .arg(m_select.table, m_select.from, where, arm.condition, arm.order);
    return m_dialect.orderedParts(parts);
}

KeyedListModel::Statement KeyedListModel::positionQuery(qint64 key) const
{
    if (m_sortField.isEmpty() || m_select.limit > 0 || m_select.from != m_select.table || key < 0)
        return {};
    const QVariant value = sortValue(key);
    const QString where =
        m_select.where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(m_select.where);
    QStringList counts;
    for (const Arm &arm : armsFrom(value, false, false))
        counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2%3)")
                      .arg(m_select.from, where, arm.condition);
    Statement s{QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), m_select.binds};
    s.binds.insert(QStringLiteral(":kk"), key);
    if (!value.isNull())
        s.binds.insert(QStringLiteral(":kv"), value);
    return s;
}

bool KeyedListModel::placeKey(qint64 key, int row)
{
    if (row < 0)
        return false;
    if (row < m_rowKeys.size())
        return keyAt(row) == key;
    const QVariant value = sortValue(key);
    QVariantMap binds = m_select.binds;
    binds.insert(QStringLiteral(":kk"), key);
    if (!value.isNull())
        binds.insert(QStringLiteral(":kv"), value);
    QSqlQuery from(m_db);
    SqlDialect::streamRows(from);
    // On the server only the first batch is asked for: the list goes on in windows of the key
    // statement from the row after it.
    const bool windowed = readsInWindows();
    if (!execBound(from,
                   armsText(armsFrom(value, true, true)) +
                       (windowed ? QStringLiteral(" LIMIT %1").arg(FirstBatch) : QString()),
                   binds))
        return false;
    QVector<qint64> first;
    while (first.size() < FirstBatch && from.next())
        first << from.value(0).toLongLong();
    if (first.isEmpty() || first.front() != key)
        return false;
    beginInsertRows(QModelIndex(), int(m_rowKeys.size()), row + int(first.size()) - 1);
    // Far down a long list the placeholders run to millions: one allocation of their size and the
    // next batch's, rather than doubling on the way.
    m_rowKeys.reserve(row + int(first.size()) + KeyBatch);
    m_rowKeys.resize(row, -1);
    m_rowKeys += first;
    m_pages.clear();
    m_pageOrder.clear();
    m_more = first.size() == FirstBatch;
    m_keys = std::move(from);
    m_keysOpen = true;
    m_window = windowed ? FirstBatch : 0;
    m_windowRead = int(first.size());
    if (!m_more)
        m_keys.finish();
    endInsertRows();
    return true;
}

void KeyedListModel::fillKeys(int row) const
{
    // The nearest read key below the row: the unread rows before it are read backwards from it,
    // a batch at a time, so scrolling up from a placed key costs no more than scrolling down.
    int next = row + 1;
    while (next < m_rowKeys.size() && m_rowKeys[next] < 0)
        ++next;
    int gapStart = row;
    while (gapStart > 0 && m_rowKeys[gapStart - 1] < 0)
        --gapStart;
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (next < m_rowKeys.size() && next - row <= KeyBatch) {
        const int count = std::min(KeyBatch, next - gapStart);
        const qint64 key = m_rowKeys[next];
        const QVariant value = sortValue(key);
        QVariantMap binds = m_select.binds;
        binds.insert(QStringLiteral(":kk"), key);
        if (!value.isNull())
            binds.insert(QStringLiteral(":kv"), value);
        if (execBound(q, armsText(armsFrom(value, false, false)) + QStringLiteral(" LIMIT %1").arg(count),
                      binds))
            for (int r = next - 1; r >= next - count && q.next(); --r)
                m_rowKeys[r] = q.value(0).toLongLong();
        return;
    }
    // A jump into the middle of the unread rows (the scroll bar dragged): read that batch by its
    // place in the list.
    const int first = std::max(gapStart, row - KeyBatch / 2);
    const int count = std::min(KeyBatch, next - first);
    if (execBound(q,
                  m_select.keysText(m_orderBy, m_dialect) +
                      QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(first),
                  m_select.binds))
        for (int r = first; r < first + count && q.next(); ++r)
            m_rowKeys[r] = q.value(0).toLongLong();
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
            keys << QString::number(keyAt(r));
        QSqlQuery q(m_db);
        SqlDialect::streamRows(q);
        const int exprColumn = m_expression.isEmpty() ? -1 : m_record.indexOf(m_exprField);
        const QString extra = exprColumn < 0 ? QString() : QStringLiteral(", (%1)").arg(m_expression);
        q.prepare(QStringLiteral("SELECT rowid, *%1 FROM %2 WHERE rowid IN (%3)")
                      .arg(extra, m_select.table, keys.join(QLatin1Char(','))));
        if (exprColumn >= 0)
            for (auto b = m_exprBinds.cbegin(); b != m_exprBinds.cend(); ++b)
                q.bindValue(b.key(), b.value());
        if (!q.exec())
            return nullptr;
        QHash<qint64, QVector<QVariant>> byKey;
        const int columns = m_record.count();
        while (q.next()) {
            QVector<QVariant> values(columns);
            for (int c = 0; c < columns; ++c)
                values[c] = q.value(c + 1);
            if (exprColumn >= 0)
                values[exprColumn] = q.value(columns + 1);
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

void KeyedListModel::setColumnExpression(const QString &field, const QString &expression,
                                         const QVariantMap &binds)
{
    m_exprField = field;
    m_expression = expression;
    m_exprBinds = binds;
    m_pages.clear();
    m_pageOrder.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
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

QString KeyedListModel::orderByOf(const QString &field, Qt::SortOrder order) const
{
    QString orderBy = m_db.driver()->escapeIdentifier(field, QSqlDriver::FieldName);
    if (order == Qt::DescendingOrder)
        orderBy += QStringLiteral(" DESC");
    return orderBy;
}

void KeyedListModel::sort(int column, Qt::SortOrder order)
{
    const QString field = m_record.fieldName(column);
    if (field.isEmpty() || m_select.table.isEmpty())
        return;
    const QString orderBy = orderByOf(field, order);
    if (orderBy == m_orderBy) {
        // Already in that order: a reload keeps it.
        if (m_sortReader)
            m_sortReader(column, order, QString(), {});
        return;
    }
    if (m_sortReader) {
        m_sortReader(column, order,
                     m_dialect.joinedKeys(m_select.keysText(orderBy, m_dialect), firstKeysAsked(m_dialect)),
                     m_select.binds);
        return;
    }
    const QString previous = m_orderBy;
    const QString previousField = m_sortField;
    const bool previousDescending = m_sortDescending;
    m_orderBy = orderBy;
    m_sortField = field;
    m_sortDescending = order == Qt::DescendingOrder;
    if (Status s = reload(); !s) {
        m_orderBy = previous;
        m_sortField = previousField;
        m_sortDescending = previousDescending;
        Q_EMIT readFailed(s.error());
    }
}

Status KeyedListModel::sortWithFirstKeys(int column, Qt::SortOrder order, const QString &firstKeys)
{
    const QString field = m_record.fieldName(column);
    if (field.isEmpty() || m_select.table.isEmpty())
        return Status::failure(QStringLiteral("排序失败：没有这一栏。"));
    m_orderBy = orderByOf(field, order);
    m_sortField = field;
    m_sortDescending = order == Qt::DescendingOrder;
    return run(&firstKeys);
}
