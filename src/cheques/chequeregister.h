#pragma once

#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The cheque register (table zp) in 编号 order, as a read-only table for the grid. Cheques are
// added and edited here in memory, any number of them, and written together by save() in one
// transaction; removing a cheque deletes it at once.
class ChequeRegister : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QString SelectText; // every stored cheque, in 编号 order
    static const QString KeyField;   // 编号

    explicit ChequeRegister(QSqlDatabase db, QObject *parent = nullptr);

    // Reads the register again; pending edits are dropped, so save them first.
    Status load();

    QStringList fields() const { return m_fields; }
    QVariant value(int row, const QString &field) const;
    // Empty for a cheque not saved yet.
    QVariant key(int row) const;
    int rowOfKey(const QVariant &key) const;
    // Puts a value into the cheque; written by save(). An unknown field or the key is refused.
    bool setValue(int row, const QString &field, const QVariant &value);
    // Appends a new cheque in 人民币 and returns its row.
    int add();
    bool isNew(int row) const;
    bool isDirty(int row) const;
    bool hasPendingEdits() const;
    // Writes every new and changed cheque in one transaction; on failure nothing is written and
    // the edits stay pending.
    Status save();
    // Deletes the cheque from the table (a new one is only dropped); other pending edits stay.
    Status remove(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QVector<QVariant> values;
        QVector<bool> changed;
        bool isNew = false;
    };
    Status readFields();
    Status writeRow(Row &row);

    QSqlDatabase m_db;
    TableRowWriter m_writer;
    QStringList m_fields;
    int m_keyColumn = -1;
    QVector<Row> m_rows;
};
