#pragma once

#include "platform/core/status.h"
#include "platform/grid/keyedlistmodel.h"

#include <functional>

// A list of note headers (shd rows) with bounded memory, whose 选择 tick is written to the
// database at once. Rows changed after the list was read (a tick, a status command) are read
// again by their key without running the whole list again.
class NoteListModel : public KeyedListModel
{
    Q_OBJECT
public:
    using MarkWriter = std::function<Status(const QString &noteNo, bool mark)>;

    explicit NoteListModel(QSqlDatabase db, QObject *parent = nullptr);

    void setMarkWriter(MarkWriter writer) { m_writeMark = std::move(writer); }

    QString noteNo(int row) const;
    // Shows the note's stored row again in every row that lists it (a product search lists a
    // note once per matching line). False when the note is gone.
    bool refreshNote(const QString &noteNo);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void writeFailed(const QString &message);

private:
    MarkWriter m_writeMark;
};
