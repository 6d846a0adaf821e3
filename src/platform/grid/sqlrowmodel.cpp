/*
 * Keeps every row of one SELECT in memory and buffers edits for one dirty row at a time, tracked
 * by m_dirtyRow. select() loads the rows with the SELECT's record and the table's record.
 * setValue(), recomputeRow() and appendRow() route values into a row's buffers and mark it dirty
 * through setDirty(). Editing another row, appending or sorting first calls submitRow(), which
 * runs writeRow(): the before-write hook, then the writer callback, then finishWrite() to clear
 * the buffers. m_inHook stops the hook from starting writes of other rows.
 */
#include "platform/grid/sqlrowmodel.h"
#include "platform/core/numbertext.h"
#include "platform/core/numbervalue.h"
#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace
{

// Bindings may be named with or without the leading colon; both "qty" and ":qty" bind ":qty".
QString placeholder(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

// Null-aware equality: two nulls are equal and a null never equals a non-null, whatever types they
// carry; otherwise QVariant comparison decides.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Nulls first, numbers by value, everything else as text.
int compareValues(const QVariant &a, const QVariant &b)
{
    // A null sorts before any non-null value, and two nulls compare equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Numbers compare by value only when both sides are numbers; 9 against 10 gives -1 here, where
    // as text "10" would come first.
    if (numbervalue::isNumber(a) && numbervalue::isNumber(b)) {
        const double da = a.toDouble();
        const double db = b.toDouble();
        return da < db ? -1 : (da > db ? 1 : 0);
    }
    // Mixed number and text pairs also land here and compare as text.
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

SqlRowModel::SqlRowModel(QSqlDatabase db, QString table, QString keyField, QObject *parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_table(std::move(table)),
      m_keyField(std::move(keyField))
{
}

// The query is prepared and run before the model is touched, so a failed query keeps the old rows,
// SQL and bindings, and views see no reset.
Status SqlRowModel::select(const QString &sql, const QVariantMap &bindings)
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (!q.prepare(sql))
        return Status::failure(QStringLiteral("读取数据失败：") + systemerror::told(q.lastError().text()));
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        q.bindValue(placeholder(it.key()), it.value());
    if (!q.exec())
        return Status::failure(QStringLiteral("读取数据失败：") + systemerror::told(q.lastError().text()));

    // Between beginResetModel and endResetModel the whole state is replaced at once; views must
    // not read in between.
    beginResetModel();
    m_sql = sql;
    m_bindings = bindings;
    // Column indices follow the SELECT's record, so q.value(c) below fills values[c] in the same
    // order.
    m_record = q.record();
    // The table's own columns are fetched again on every select; they decide which columns are
    // editable, numeric and written.
    m_tableRecord = SqlDialect::tableRecord(m_db, m_table);
    // When the SELECT does not include the key field this is -1; key() then returns an invalid
    // value and rowOfKey() never finds a row.
    m_keyColumn = m_record.indexOf(m_keyField);
    m_rows.clear();
    // Any pending edit is dropped here without being written.
    m_dirtyRow = -1;
    while (q.next()) {
        Row r;
        r.values.resize(m_record.count());
        for (int c = 0; c < m_record.count(); ++c)
            r.values[c] = q.value(c);
        m_rows.append(std::move(r));
    }
    endResetModel();
    return Status::success();
}

Status SqlRowModel::reload()
{
    return select(m_sql, m_bindings);
}

int SqlRowModel::fieldIndex(const QString &field) const
{
    return m_record.indexOf(field);
}

QString SqlRowModel::fieldName(int column) const
{
    return m_record.fieldName(column);
}

// A field the SELECT does not show is looked up in the row's extra map, so values set for unshown
// table columns can be read before they are written.
QVariant SqlRowModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size())
        return {};
    if (c < 0)
        return m_rows[row].extra.value(field);
    return m_rows[row].values[c];
}

QVariant SqlRowModel::key(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_keyColumn < 0)
        return {};
    return m_rows[row].values[m_keyColumn];
}

// Linear scan returning the first match; sameValue lets a null key find a row whose key is still
// null.
int SqlRowModel::rowOfKey(const QVariant &key) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_rows[r].values.isEmpty() && m_keyColumn >= 0 && sameValue(m_rows[r].values[m_keyColumn], key))
            return r;
    return -1;
}

bool SqlRowModel::isNew(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].isNew;
}

// Joined or computed columns of the SELECT are not in the table record, so they are never editable
// or sent to the writer.
bool SqlRowModel::isTableColumn(int column) const
{
    return column >= 0 && m_tableRecord.contains(fieldName(column));
}

bool SqlRowModel::isWritable(int column) const
{
    return m_writer && isTableColumn(column);
}

// The type comes from the table record, not from the SELECT, for the column's name.
bool SqlRowModel::isNumeric(int column) const
{
    return numbervalue::isNumberType(m_tableRecord.field(fieldName(column)).metaType().id());
}

bool SqlRowModel::setValue(int row, const QString &field, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // A field that is neither shown nor in the table is refused without emitting inputRejected.
    if (fieldIndex(field) < 0 && !m_tableRecord.contains(field))
        return false;
    if (m_dirtyRow >= 0 && m_dirtyRow != row) {
        // Inside the hook only the row being written may change.
        if (m_inHook || !submitRow().ok())
            return false;
    }
    QString rejection;
    if (storeValue(row, field, value, &rejection))
        return true;
    // Only storeValue refusals (text in a number field) reach inputRejected; a refused write of
    // the pending row is reported by writeRefused inside writeRow.
    Q_EMIT inputRejected(row, field, rejection);
    return false;
}

// An empty title removes the entry, so fieldTitle falls back to the field name.
void SqlRowModel::setFieldTitle(const QString &field, const QString &title)
{
    if (title.isEmpty())
        m_titles.remove(field);
    else
        m_titles.insert(field, title);
}

QString SqlRowModel::fieldTitle(const QString &field) const
{
    return m_titles.value(field, field);
}

Status SqlRowModel::recomputeRow(int row, const Recompute &recompute)
{
    // An out-of-range row does nothing and still reports success.
    if (row < 0 || row >= m_rows.size())
        return Status::success();
    if (m_dirtyRow >= 0 && m_dirtyRow != row) {
        if (m_inHook)
            return Status::failure(QStringLiteral("正在保存另一行，这一行现在不能重算。"));
        if (Status s = submitRow(); !s)
            return s;
    }

    // Unshown extra values go in first and shown columns overwrite them, so a name present in both
    // carries the shown value.
    QVariantMap values = m_rows[row].extra;
    for (int c = 0; c < m_record.count(); ++c)
        values.insert(fieldName(c), m_rows[row].values[c]);
    // The snapshot lets only the values the recompute changed be stored afterwards.
    const QVariantMap before = values;
    // A failing recompute returns before anything is stored, so the row keeps its values.
    if (Status s = recompute(values); !s)
        return s;

    // Values for fields the table does not have are the recompute's own business and stay out.
    QString rejection;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Unchanged values are skipped; a key the recompute added is missing from the snapshot and
        // so always counts as changed.
        if (it.value() == before.value(it.key()))
            continue;
        if (fieldIndex(it.key()) < 0 && !m_tableRecord.contains(it.key()))
            continue;
        QString why;
        // Every changed field is still stored after a refusal; only the first refusal's message is
        // returned.
        if (!storeValue(row, it.key(), it.value(), &why) && rejection.isEmpty())
            rejection = why;
    }
    return rejection.isEmpty() ? Status::success() : Status::failure(rejection);
}

// A number column turns the input into its stored number first; all other values are stored as
// given.
bool SqlRowModel::storeValue(int row, const QString &field, const QVariant &value, QString *rejection)
{
    const int c = fieldIndex(field);
    QVariant v = value;
    // Parsing only applies to columns the SELECT shows; an unshown field goes to extra untouched.
    if (c >= 0 && isNumeric(c)) {
        const std::optional<QVariant> number = numbertext::storedNumber(value);
        if (!number) {
            *rejection = numbertext::notANumber(fieldTitle(field), value);
            return false;
        }
        v = *number;
    }

    Row &r = m_rows[row];
    // An unshown field marks the row dirty even when the value is unchanged, and emits no
    // dataChanged since no column shows it.
    if (c < 0) {
        r.extra.insert(field, v);
        setDirty(row);
        return true;
    }
    // Writing the value already held succeeds without dirtying the row.
    if (sameValue(r.values[c], v))
        return true;
    // The snapshot is taken only at the first change, so revertRow restores the values from before
    // all edits, not just the last.
    if (r.changed.isEmpty() && r.original.isEmpty())
        r.original = r.values;
    r.values[c] = v;
    // For an existing row this set picks the columns writeRow sends.
    r.changed.insert(c);
    setDirty(row);
    Q_EMIT dataChanged(index(row, c), index(row, c));
    return true;
}

void SqlRowModel::setDirty(int row)
{
    if (m_dirtyRow == row)
        return;
    m_dirtyRow = row;
    // The vertical header shows "*" for the dirty row, so it is told to repaint.
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

Status SqlRowModel::submitRow()
{
    if (m_dirtyRow < 0)
        return Status::success();
    return writeRow(m_dirtyRow);
}

Status SqlRowModel::writeRow(int row)
{
    // m_inHook makes a nested writeRow skip the hook, and makes setValue and recomputeRow refuse
    // other rows while the hook runs.
    if (m_beforeWrite && !m_inHook) {
        m_inHook = true;
        const Status s = m_beforeWrite(*this, row);
        m_inHook = false;
        if (!s.ok()) {
            // On refusal the buffers and m_dirtyRow stay, so the edits survive for correction.
            Q_EMIT writeRefused(row, s.error());
            return s;
        }
    }

    Row &r = m_rows[row];
    QStringList fields;
    QVariantList values;
    // A new row sends every non-null table column; an existing row sends only its changed table
    // columns.
    if (r.isNew) {
        for (int c = 0; c < r.values.size(); ++c) {
            if (isTableColumn(c) && !r.values[c].isNull()) {
                fields << fieldName(c);
                values << r.values[c];
            }
        }
    } else {
        QList<int> cols = r.changed.values();
        // QSet order is unspecified; sorting gives the writer fields in column order.
        std::sort(cols.begin(), cols.end());
        for (int c : cols) {
            if (isTableColumn(c)) {
                fields << fieldName(c);
                values << r.values[c];
            }
        }
    }
    // Extra values are sent only for table columns and never twice: a shown column already listed
    // wins.
    for (auto it = r.extra.cbegin(); it != r.extra.cend(); ++it) {
        if (m_tableRecord.contains(it.key()) && !fields.contains(it.key())) {
            fields << it.key();
            values << it.value();
        }
    }

    // An existing row with nothing to send is cleaned without calling the writer, and rowWritten
    // is not emitted; a new row goes to the writer even when empty.
    if (fields.isEmpty() && !r.isNew) {
        r.changed.clear();
        r.original.clear();
        m_dirtyRow = -1;
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        return Status::success();
    }

    // Without a writer the row stays dirty and keeps its edits.
    if (!m_writer) {
        const QString message = QStringLiteral("这些资料不能在这里修改。");
        Q_EMIT writeRefused(row, message);
        return Status::failure(message);
    }
    QVariantMap given;
    for (int i = 0; i < fields.size(); ++i)
        given.insert(fields[i], values[i]);
    // The key comes from the row's values, so it is sent even when the key column did not change;
    // a new row carries it only if one was filled in.
    if (!r.isNew)
        given.insert(m_keyField, key(row));
    // A failed write leaves the buffers and m_dirtyRow as they were.
    const Result<QVariantMap> stored = m_writer(given, r.isNew);
    if (!stored) {
        Q_EMIT writeRefused(row, stored.error());
        return stored.status();
    }
    // The stored row shows as the table holds it (defaults, the new key, numbers as stored); the
    // server hands Latin names back folded, so they are matched whatever their letter case.
    for (auto it = stored.value().cbegin(); it != stored.value().cend(); ++it) {
        // Returned fields the SELECT does not show are dropped.
        const int c = fieldIndex(it.key());
        if (c >= 0)
            r.values[c] = it.value();
    }
    return finishWrite(row);
}

Status SqlRowModel::finishWrite(int row)
{
    Row &r = m_rows[row];
    r.isNew = false;
    r.changed.clear();
    r.original.clear();
    // Extra values are cleared so they are not sent again with the next edit.
    r.extra.clear();
    m_dirtyRow = -1;
    // Values are empty only when the SELECT has no columns; skipping then avoids an index range
    // ending at column -1.
    if (!r.values.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT rowWritten(row);
    return Status::success();
}

void SqlRowModel::revertRow()
{
    const int row = m_dirtyRow;
    if (row < 0)
        return;
    // Cleared before any row removal so m_dirtyRow never points at a removed row.
    m_dirtyRow = -1;
    Row &r = m_rows[row];
    // A row that was never written has nothing to restore and is removed.
    if (r.isNew) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return;
    }
    // Original is empty when only extra values were set, and the shown values then stay as they
    // are.
    if (!r.original.isEmpty())
        r.values = r.original;
    r.original.clear();
    r.changed.clear();
    r.extra.clear();
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

int SqlRowModel::appendRow(const QVariantMap &values)
{
    // A pending row is written first; if it is refused no row is added.
    if (m_dirtyRow >= 0 && !submitRow().ok())
        return -1;
    const int row = m_rows.size();
    Row r;
    r.values.resize(m_record.count());
    r.isNew = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = fieldIndex(it.key());
        if (c >= 0) {
            r.values[c] = it.value();
            // These marks are not used when writing a new row, which sends every non-null table
            // column instead.
            r.changed.insert(c);
        } else {
            r.extra.insert(it.key(), it.value());
        }
    }
    beginInsertRows({}, row, row);
    m_rows.append(std::move(r));
    endInsertRows();
    // The new row is dirty at once, so leaving it writes it.
    setDirty(row);
    return row;
}

Status SqlRowModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return Status::success();
    // A stored row is deleted through the remover first; if that fails the row stays in the model.
    if (!m_rows[row].isNew) {
        if (!m_remover)
            return Status::failure(QStringLiteral("这些资料不能在这里删除。"));
        if (Status s = m_remover(key(row)); !s)
            return s;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // The dirty index follows removals above it: dirty row 5 becomes 4 when row 2 is removed.
    if (m_dirtyRow == row)
        m_dirtyRow = -1;
    else if (m_dirtyRow > row)
        --m_dirtyRow;
    endRemoveRows();
    return Status::success();
}

int SqlRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SqlRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant SqlRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // QVector::value returns an empty QVariant for a column past the row's values.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[index.row()].values.value(index.column());
    return {};
}

bool SqlRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return setValue(index.row(), fieldName(index.column()), value);
}

Qt::ItemFlags SqlRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool isKey = index.column() == m_keyColumn;
    // The key column is editable only on new rows, so an existing row's key cannot be changed from
    // the grid.
    if (isWritable(index.column()) && (!isKey || isNew(index.row())))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SqlRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    // The dirty row shows "*"; others show a number counted from 1.
    if (section == m_dirtyRow)
        return QStringLiteral("*");
    return section + 1;
}

void SqlRowModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // A pending row is written first; if it is refused nothing is sorted. After success m_dirtyRow
    // is -1, so it needs no remapping.
    if (m_dirtyRow >= 0 && !submitRow().ok())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorting a permutation instead of the rows keeps each old row's new position known for the
    // persistent indexes.
    QVector<int> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    // stable_sort and a flipped comparison for descending order keep rows with equal values in
    // their current order either way.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int cmp = compareValues(m_rows[a].values[column], m_rows[b].values[column]);
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    QVector<Row> sorted;
    sorted.reserve(m_rows.size());
    QVector<int> newRowOf(m_rows.size());
    for (int i = 0; i < perm.size(); ++i) {
        sorted.append(std::move(m_rows[perm[i]]));
        // Old row to new row: perm {2, 0, 1} gives newRowOf {1, 2, 0}.
        newRowOf[perm[i]] = i;
    }
    m_rows = std::move(sorted);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &i : old)
        moved << index(newRowOf.value(i.row(), i.row()), i.column());
    changePersistentIndexList(old, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
