#include "notelistmodel.h"

#include "sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

const QString NoteNo = QStringLiteral("送货单号");
const QString Mark = QStringLiteral("选择");

} // namespace

NoteListModel::NoteListModel(QSqlDatabase db, QObject *parent) : SqlListModel(std::move(db), parent) {}

void NoteListModel::queryChange()
{
    m_changed.clear();
}

QString NoteListModel::noteNo(int row) const
{
    const int c = fieldIndex(NoteNo);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    return QSqlQueryModel::data(index(row, c), Qt::EditRole).toString();
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!m_changed.isEmpty() && index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const auto it = m_changed.constFind(noteNo(index.row()));
        if (it != m_changed.cend()) {
            const QString field = record().fieldName(index.column());
            const auto v = it->constFind(field);
            if (v != it->cend())
                return *v;
        }
    }
    return SqlListModel::data(index, role);
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = SqlListModel::flags(index);
    if (index.isValid() && record().fieldName(index.column()) == Mark)
        f |= Qt::ItemIsEditable;
    return f;
}

bool NoteListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || record().fieldName(index.column()) != Mark)
        return false;
    const QString no = noteNo(index.row());
    if (no.isEmpty() || !m_writeMark)
        return false;
    const bool mark = value.toInt() != 0;
    if (Status s = m_writeMark(no, mark); !s) {
        Q_EMIT writeFailed(s.error());
        return false;
    }
    m_changed[no].insert(Mark, mark ? 1 : 0);
    noteChanged(no);
    return true;
}

bool NoteListModel::refreshNote(const QString &noteNo)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!sql::exec(q, QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :sno"),
                   {{QStringLiteral(":sno"), noteNo}})
             .ok() ||
        !q.next())
        return false;
    const QSqlRecord r = q.record();
    QVariantMap &values = m_changed[noteNo];
    for (int i = 0; i < r.count(); ++i)
        values.insert(r.fieldName(i), r.value(i));
    noteChanged(noteNo);
    return true;
}

void NoteListModel::noteChanged(const QString &noteNo)
{
    const int c = fieldIndex(NoteNo);
    for (int row = 0; row < rowCount(); ++row)
        if (QSqlQueryModel::data(index(row, c), Qt::EditRole).toString() == noteNo)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}
