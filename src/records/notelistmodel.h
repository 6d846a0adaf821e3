#pragma once

#include "sqllistmodel.h"
#include "status.h"

#include <QHash>
#include <QVariantMap>
#include <functional>

// A list of note headers (shd rows) fetched in batches, whose 选择 tick is written to the
// database at once. Rows changed after the list was read (a tick, a status command) show their
// stored values without running the whole list again.
class NoteListModel : public SqlListModel
{
    Q_OBJECT
public:
    using MarkWriter = std::function<Status(const QString &noteNo, bool mark)>;

    explicit NoteListModel(QSqlDatabase db, QObject *parent = nullptr);

    void setMarkWriter(MarkWriter writer) { m_writeMark = std::move(writer); }

    QString noteNo(int row) const;
    // Reads the note's stored row again and shows it in every row that lists the note (a product
    // search lists a note once per matching line). False when the note is gone.
    bool refreshNote(const QString &noteNo);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void writeFailed(const QString &message);

protected:
    void queryChange() override;

private:
    void noteChanged(const QString &noteNo);

    MarkWriter m_writeMark;
    QHash<QString, QVariantMap> m_changed; // 送货单号 → column → stored value
};
