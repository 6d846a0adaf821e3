#pragma once

#include "status.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantMap>
#include <QVector>

class NoteEditService;

// The lines of one stored note as the modify form edits them. A line is identified by the note
// number and its id together (ids count per note), so every write goes through NoteEditService,
// which also recomputes carton lines before storing them. Edits are held for one line at a time.
class NoteLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    NoteLinesModel(QSqlDatabase db, NoteEditService &service, QObject *parent = nullptr);

    Status load(const QString &noteNo);
    Status reload() { return load(m_noteNo); }
    const QString &noteNo() const { return m_noteNo; }

    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    int fieldIndex(const QString &field) const { return m_record.indexOf(field); }
    QVariant value(int row, const QString &field) const;
    // Puts a value into the line's edit buffer; a number column refuses text that is no number.
    bool setValue(int row, const QString &field, const QVariant &value);

    int dirtyRow() const { return m_dirty; }
    // The user left a cell: a carton line shows its recomputed 面积, 平方价 and 金额 (not stored).
    Status recompute(int row);
    // Stores the pending line (recomputed first); a refusal keeps its edits.
    Status submitRow();
    void revertRow();
    // Appends an empty line, pending until submitRow(); -1 when the pending line cannot be stored.
    int appendRow();
    int lineId(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void rowWritten(int row);
    void inputRejected(const QString &message);

private:
    struct Line {
        QVector<QVariant> values;
        QVector<QVariant> original;
        QSet<int> changed;
        bool isNew = false;
    };

    bool isEditableColumn(int column) const;
    void markChanged(int row, int column, const QVariant &v);
    QVariantMap lineMap(int row) const;

    QSqlDatabase m_db;
    NoteEditService &m_service;
    QString m_noteNo;
    QSqlRecord m_table;  // columns of shdsp with their types
    QSqlRecord m_record; // columns as the lines query returns them
    QVector<Line> m_lines;
    int m_dirty = -1;
    bool m_editable = false;
};
