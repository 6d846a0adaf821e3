/*
 * Holds the lines of one note in memory, one QVariant per column in the order the lines query
 * returns them, and lets one row at a time carry pending edits, named by m_dirty. Cell edits come
 * in through setData or setValue, which turns typed text into numbers for number columns, and are
 * recorded by markChanged. On the first change to a row, markChanged saves a copy of the row so
 * that revertRow can restore it. Leaving a row or appending one calls submitRow, which sends the
 * row to NoteEditService::saveLine and copies the stored line back into the row.
 */
#include "notelinesmodel.h"
#include "numbertext.h"

#include "noteeditservice.h"
#include "recordsquery.h"

#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>

namespace
{

// The column types for which setValue turns typed text into a number; columns of any other type
// keep the value as it was given.
bool isNumberType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Int || typeId == QMetaType::LongLong ||
           typeId == QMetaType::Float;
}

// A null value and a non-null value always count as different, so clearing a cell that held a
// value is recorded as a change; two nulls count as equal.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

NoteLinesModel::NoteLinesModel(QSqlDatabase db, NoteEditService &service, QObject *parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_service(service)
{
    // The columns are known before a note is loaded, so the grid can lay them out.
    m_table = m_db.record(QStringLiteral("shdsp"));
    // m_record starts as the table's own columns so that columnCount and headerData work before
    // any note is loaded; load then replaces it with the column order of the lines query.
    m_record = m_table;
}

Status NoteLinesModel::load(const QString &noteNo)
{
    QSqlQuery q(m_db);
    // The rows are read only once, straight into m_lines, so a forward-only query is enough.
    q.setForwardOnly(true);
    // When the query fails, the model keeps its current note and rows and no reset is signalled.
    if (Status s = RecordsQuery::open(q, RecordsQuery::lines(noteNo)); !s)
        return s;
    beginResetModel();
    m_noteNo = noteNo;
    m_record = q.record();
    m_lines.clear();
    // Pending edits of the previous note are dropped here without being stored.
    m_dirty = -1;
    while (q.next()) {
        Line l;
        // Every row gets exactly one slot per column, so the column positions in m_record index
        // straight into values.
        l.values.resize(m_record.count());
        for (int c = 0; c < m_record.count(); ++c)
            l.values[c] = q.value(c);
        m_lines.append(std::move(l));
    }
    endResetModel();
    return Status::success();
}

QVariant NoteLinesModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    // A row outside the list or a field the query does not return gives a null QVariant.
    if (row < 0 || row >= m_lines.size() || c < 0)
        return {};
    return m_lines[row].values[c];
}

int NoteLinesModel::lineId(int row) const
{
    const QVariant id = value(row, QStringLiteral("id"));
    // A new row has a null id until it is stored, so it reports -1 here.
    return id.isNull() ? -1 : id.toInt();
}

bool NoteLinesModel::isEditableColumn(int column) const
{
    const QString f = m_record.fieldName(column);
    // The id and the note number locate a line for saveLine, so the grid never lets the user edit
    // them.
    return m_editable && !f.isEmpty() && f != QLatin1String("id") && f != QStringLiteral("送货单号");
}

bool NoteLinesModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return false;
    // Editing a different row first stores the pending row. If that store is refused, the new edit
    // is dropped and the pending row keeps its edits.
    if (m_dirty >= 0 && m_dirty != row && !submitRow().ok())
        return false;
    QVariant v = value;
    // The type comes from m_table, the columns of shdsp. A field that shdsp lacks gives an unknown
    // type, so its text passes through unchanged.
    if (isNumberType(m_table.field(field).metaType().id()) && value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // A blank cell is stored as null, not as 0.
        if (text.isEmpty()) {
            v = QVariant();
        } else {
            // For example, "12.5" is stored as 12.5, while "12a" is refused with a message that
            // names both the field and the text.
            const std::optional<double> d = numbertext::parse(text);
            if (!d) {
                Q_EMIT inputRejected(QStringLiteral("“%1”须为数字，“%2”不是数字。").arg(field, text));
                return false;
            }
            v = *d;
        }
    }
    markChanged(row, c, v);
    return true;
}

void NoteLinesModel::markChanged(int row, int column, const QVariant &v)
{
    Line &l = m_lines[row];
    // An unchanged value takes no snapshot, does not mark the row and sends no signal.
    if (same(l.values[column], v))
        return;
    // The snapshot is taken only before the first change of an edit round, so revertRow restores
    // the values as they were loaded or last stored.
    if (l.original.isEmpty())
        l.original = l.values;
    l.values[column] = v;
    l.changed.insert(column);
    if (m_dirty != row) {
        m_dirty = row;
        // The vertical header shows "*" on the pending row, so the header has to be repainted.
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    }
    Q_EMIT dataChanged(index(row, column), index(row, column));
}

QVariantMap NoteLinesModel::lineMap(int row) const
{
    QVariantMap m;
    for (int c = 0; c < m_record.count(); ++c)
        m.insert(m_record.fieldName(c), m_lines[row].values[c]);
    return m;
}

Status NoteLinesModel::recompute(int row)
{
    if (row < 0 || row >= m_lines.size() || !m_editable)
        return Status::success();
    // The whole line is passed by column name, because the recomputation needs every input cell
    // and not only the ones that changed.
    QVariantMap line = lineMap(row);
    if (Status s = m_service.recomputeLine(line); !s)
        return s;
    for (auto it = line.cbegin(); it != line.cend(); ++it) {
        const int c = fieldIndex(it.key());
        // 客户名称 is never overwritten by the recomputation, and keys the query does not return are
        // ignored. Each recomputed cell marks the row as pending, so the next submitRow stores it.
        if (c >= 0 && it.key() != QStringLiteral("客户名称"))
            markChanged(row, c, it.value());
    }
    return Status::success();
}

Status NoteLinesModel::submitRow()
{
    const int row = m_dirty;
    if (row < 0)
        return Status::success();
    Line &l = m_lines[row];
    QVariantMap cells;
    // A new row sends every non-null cell except id, and saveLine appends it as a new line. An
    // existing row sends only its changed cells plus its id.
    if (l.isNew) {
        cells = lineMap(row);
        cells.remove(QStringLiteral("id"));
        for (auto it = cells.begin(); it != cells.end();)
            it = it.value().isNull() ? cells.erase(it) : std::next(it);
    } else {
        for (int c : std::as_const(l.changed))
            cells.insert(m_record.fieldName(c), l.values[c]);
        cells.insert(QStringLiteral("id"), value(row, QStringLiteral("id")));
    }
    auto stored = m_service.saveLine(m_noteNo, cells);
    // When the write is refused, the row stays pending with its changes and its snapshot, so
    // revertRow can still undo them.
    if (!stored)
        return stored.status();
    // Copies back the line as stored, for example the id given to a new line or the amounts
    // recomputed for it.
    for (auto it = stored.value().cbegin(); it != stored.value().cend(); ++it) {
        const int c = fieldIndex(it.key());
        if (c >= 0)
            l.values[c] = it.value();
    }
    l.isNew = false;
    l.changed.clear();
    l.original.clear();
    m_dirty = -1;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT rowWritten(row);
    return Status::success();
}

void NoteLinesModel::revertRow()
{
    const int row = m_dirty;
    if (row < 0)
        return;
    m_dirty = -1;
    // A row that was appended and never stored is simply removed.
    if (m_lines[row].isNew) {
        beginRemoveRows({}, row, row);
        m_lines.removeAt(row);
        endRemoveRows();
        return;
    }
    Line &l = m_lines[row];
    if (!l.original.isEmpty())
        l.values = l.original;
    l.original.clear();
    l.changed.clear();
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int NoteLinesModel::appendRow()
{
    if (m_dirty >= 0 && !submitRow().ok())
        return -1;
    const int row = m_lines.size();
    Line l;
    l.values.resize(m_record.count());
    l.isNew = true;
    const int no = fieldIndex(QStringLiteral("送货单号"));
    // The note number is filled in so that the line is stored under this note; because the row is
    // pending at once, the next submitRow stores it even if the user typed nothing.
    if (no >= 0)
        l.values[no] = m_noteNo;
    beginInsertRows({}, row, row);
    m_lines.append(std::move(l));
    endInsertRows();
    m_dirty = row;
    return row;
}

int NoteLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int NoteLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant NoteLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A column beyond the row's values gives a null QVariant.
    return m_lines[index.row()].values.value(index.column());
}

bool NoteLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole writes on editable columns are accepted, and they go through setValue's number
    // conversion.
    if (!index.isValid() || role != Qt::EditRole || !isEditableColumn(index.column()))
        return false;
    return setValue(index.row(), m_record.fieldName(index.column()), value);
}

Qt::ItemFlags NoteLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isEditableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant NoteLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_record.fieldName(section);
    // Rows are numbered from 1, and the pending row shows "*" instead of its number.
    return section == m_dirty ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
}
