/*
 * Lists note headers through KeyedListModel and makes only the 选择 column editable. A tick is
 * written to the database at once through the mark writer the owner sets, and afterwards the row
 * is read again by its key. refreshNote looks up the note's rowid in shd and reads that row again
 * in the same way.
 */
#include "records/notelistmodel.h"

#include "store/sqlutil.h"

namespace
{

const QString NoteNo = QStringLiteral("送货单号");
const QString Mark = QStringLiteral("选择");

} // namespace

NoteListModel::NoteListModel(QSqlDatabase db, QObject *parent) : KeyedListModel(std::move(db), parent) {}

QString NoteListModel::noteNo(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return value(row, NoteNo).toString();
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = KeyedListModel::flags(index);
    if (index.isValid() && record().fieldName(index.column()) == Mark)
        f |= Qt::ItemIsEditable;
    return f;
}

bool NoteListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || record().fieldName(index.column()) != Mark)
        return false;
    const QString no = noteNo(index.row());
    // Without a mark writer, or for a row that has no note number, the tick is refused.
    if (no.isEmpty() || !m_writeMark)
        return false;
    // Any non-zero value counts as ticked. When the write fails, the message is passed on through
    // writeFailed and the row is left as it was.
    if (Status s = m_writeMark(no, value.toInt() != 0); !s) {
        Q_EMIT writeFailed(s.error());
        return false;
    }
    keyChanged(keyAt(index.row()));
    return true;
}

bool NoteListModel::refreshNote(const QString &noteNo)
{
    auto key = sql::scalar(database(), QStringLiteral("SELECT rowid FROM shd WHERE 送货单号 = :sno"),
                           {{QStringLiteral(":sno"), noteNo}});
    // A failed query, or a note with no row in shd (an invalid scalar), gives false.
    if (!key || !key.value().isValid())
        return false;
    keyChanged(key.value().toLongLong());
    return true;
}
