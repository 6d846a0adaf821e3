/*
 * Holds table zp in memory as rows of QVariants, one per column in table order, each with a
 * per-column changed flag and an isNew mark. load reads the column names once through readFields,
 * then every row. setValue edits only memory and flags the column; save writes every dirty row
 * through TableRowWriter inside one Transaction, working on a copy so that a failure changes
 * nothing; remove deletes in the database at once. The model methods show the rows read-only, with
 * the field names as headers.
 */
#include "cheques/chequeregister.h"

#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// The grid's row order; the window's footer sums over this same query text.
const QString ChequeRegister::SelectText = QStringLiteral("SELECT * FROM zp ORDER BY 编号");
const QString ChequeRegister::KeyField = QStringLiteral("编号");

// m_db is declared before m_writer, so it is copied from `db` before `db` is moved into the
// writer.
ChequeRegister::ChequeRegister(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db),
      m_writer(std::move(db), QStringLiteral("zp"), QStringLiteral("编号"))
{
}

Status ChequeRegister::readFields()
{
    // The columns come from the table itself, not from the query; an empty record is taken as a
    // failure and reported with the connection's last error.
    const QSqlRecord record = SqlDialect::tableRecord(m_db, QStringLiteral("zp"));
    if (record.isEmpty())
        return Status::failure(sql::failure(QStringLiteral("读取支票登记表"), m_db.lastError().text()));
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    m_fields = fields;
    // -1 when the table has no 编号: rowOfKey then finds nothing and no key is stored after a write.
    m_keyColumn = int(m_fields.indexOf(KeyField));
    return Status::success();
}

Status ChequeRegister::load()
{
    // Read only once, so every later load builds rows of the same width as m_fields.
    if (m_fields.isEmpty())
        if (Status s = readFields(); !s)
            return s;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (Status s = sql::exec(query, SelectText); !s)
        return s;
    QVector<Row> rows;
    const QSqlRecord record = query.record();
    // Maps each field to its position in the result; a field the query does not return (-1) stays
    // null in every row instead of shifting later columns.
    QVector<int> columnOf(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        columnOf[i] = record.indexOf(m_fields.at(i));
    while (query.next()) {
        Row row;
        row.values.resize(m_fields.size());
        row.changed.fill(false, m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            if (columnOf.at(i) >= 0)
                row.values[i] = query.value(columnOf.at(i));
        rows << row;
    }
    // Rows are collected first: a failed query returns above with the old rows still shown, and
    // views see one reset rather than an insert per row.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return Status::success();
}

QVariant ChequeRegister::value(int row, const QString &field) const
{
    const int column = int(m_fields.indexOf(field));
    // Row -1, a row past the end or an unknown field all give an empty QVariant; the window relies
    // on this to show blank boxes while no cheque is selected.
    if (row < 0 || row >= m_rows.size() || column < 0)
        return QVariant();
    return m_rows.at(row).values.at(column);
}

QVariant ChequeRegister::key(int row) const
{
    return value(row, KeyField);
}

int ChequeRegister::rowOfKey(const QVariant &key) const
{
    // New rows are skipped, since their 编号 is still empty; keys are compared as 64-bit integers.
    if (key.isNull() || m_keyColumn < 0)
        return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows.at(i).isNew && m_rows.at(i).values.at(m_keyColumn).toLongLong() == key.toLongLong())
            return i;
    return -1;
}

bool ChequeRegister::setValue(int row, const QString &field, const QVariant &value)
{
    const int column = int(m_fields.indexOf(field));
    // 编号 is refused, so the only place it is ever set is writeRow, from the writer's result.
    if (row < 0 || row >= m_rows.size() || column < 0 || column == m_keyColumn)
        return false;
    Row &r = m_rows[row];
    // An empty box is an empty column, whatever type the box gives it.
    const QVariant stored =
        value.userType() == QMetaType::QString && value.toString().isEmpty() ? QVariant() : value;
    // Both the value and its nullness are compared, so moving between null and a value equal to it
    // still counts; an unchanged value returns true without flagging the column or emitting a
    // signal.
    if (r.values.at(column) == stored && r.values.at(column).isNull() == stored.isNull())
        return true;
    r.values[column] = stored;
    r.changed[column] = true;
    // The window listens to this to redraw its boxes.
    Q_EMIT dataChanged(index(row, column), index(row, column));
    return true;
}

int ChequeRegister::add()
{
    Row row;
    row.values.resize(m_fields.size());
    row.changed.fill(false, m_fields.size());
    row.isNew = true;
    const int row0 = int(m_rows.size());
    // A new row goes at the end whatever its future 编号; it keeps that place until the next load.
    beginInsertRows({}, row0, row0);
    m_rows << row;
    endInsertRows();
    // Through setValue, so 币别 is flagged as changed and viewers are told.
    setValue(row0, QStringLiteral("币别"), QStringLiteral("人民币"));
    return row0;
}

bool ChequeRegister::isNew(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).isNew;
}

bool ChequeRegister::isDirty(int row) const
{
    // A new row is dirty even when nothing was typed into it, so save writes an added blank cheque
    // too.
    return row >= 0 && row < m_rows.size() && (m_rows.at(row).isNew || m_rows.at(row).changed.contains(true));
}

bool ChequeRegister::hasPendingEdits() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (isDirty(i))
            return true;
    return false;
}

// The changed columns of one row (every filled column of a new one), through the table's writer,
// which checks the numbers.
Status ChequeRegister::writeRow(Row &row)
{
    QVariantMap fields;
    for (int i = 0; i < m_fields.size(); ++i) {
        // The key is never sent. An existing row sends only its changed columns; a new row sends
        // changed or non-null ones, e.g. a new cheque with only 币别 and 银行名称 set sends those two.
        if (i == m_keyColumn || !(row.changed.at(i) || (row.isNew && !row.values.at(i).isNull())))
            continue;
        fields.insert(m_fields.at(i), row.values.at(i));
    }
    // Nothing flagged on a stored row: there is nothing to write.
    if (!row.isNew && fields.isEmpty())
        return Status::success();
    // A stored row is named to the writer by its 编号.
    if (!row.isNew)
        fields.insert(QStringLiteral("编号"), row.values.at(m_keyColumn));
    const Result<QVariantMap> stored = m_writer.write(fields, row.isNew);
    if (!stored)
        return stored.status();
    // The writer returns the key given to the new row; putting it into the copy lets rowOfKey find
    // the cheque after save.
    if (row.isNew && m_keyColumn >= 0)
        row.values[m_keyColumn] = sql::field(stored.value(), QStringLiteral("编号"));
    return Status::success();
}

Status ChequeRegister::save()
{
    if (!hasPendingEdits())
        return Status::success();
    const QString what = QStringLiteral("保存支票资料");
    // The rows are written from a copy: a failed transaction leaves the register as the user left
    // it, new rows without keys and every edit still pending.
    QVector<Row> written = m_rows;
    {
        // Every row below is written through this one transaction; each early return hands the
        // cause to rolledBack with the same message heading.
        Transaction t(m_db);
        if (!t.active())
            return rolledBack(what, Status::failure(t.error()));
        for (Row &row : written)
            if (row.isNew || row.changed.contains(true))
                if (Status s = writeRow(row); !s)
                    return rolledBack(what, s);
        if (!t.commit())
            return rolledBack(what, Status::failure(t.error()));
    }
    // Reached only after the commit: flags are cleared and the copy, now carrying the new keys,
    // replaces the register.
    for (Row &row : written) {
        row.isNew = false;
        row.changed.fill(false);
    }
    m_rows = std::move(written);
    if (!m_rows.isEmpty() && m_keyColumn >= 0)
        Q_EMIT dataChanged(index(0, m_keyColumn), index(int(m_rows.size()) - 1, m_keyColumn));
    return Status::success();
}

Status ChequeRegister::remove(int row)
{
    // A row out of range is nothing to delete and counts as done.
    if (row < 0 || row >= m_rows.size())
        return Status::success();
    if (!m_rows.at(row).isNew) {
        // A stored cheque is deleted in the database first; on failure the row stays in the
        // register and the message says nothing changed.
        if (Status s = m_writer.remove(m_rows.at(row).values.at(m_keyColumn)); !s)
            return Status::failure(QStringLiteral("删除支票记录没有完成，资料保持原样。\n") + s.error());
    }
    // Only this row goes; later rows move up by one and keep their pending edits.
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return Status::success();
}

int ChequeRegister::rowCount(const QModelIndex &parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChequeRegister::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ChequeRegister::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return QVariant();
    // The same stored value for display and editing; every other role is empty.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row()).values.at(index.column());
    return QVariant();
}

QVariant ChequeRegister::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column headers are the field names themselves.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
