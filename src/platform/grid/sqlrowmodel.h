#pragma once

#include "platform/core/status.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>
#include <functional>

// Editable rows of one table, loaded by a SELECT with bound values and identified by a key
// column. Edits are buffered for one row at a time and written by submitRow(); a DataGrid
// calls it when the user leaves the row. Before every write the before-write hook may change
// values of the row (a carton line is recomputed there) or refuse the write; a refused row
// keeps its edits so that the user can correct them.
//
// The model writes nothing itself: rows are stored by the writer and deleted by the remover its
// owner sets, which hand them to the service that checks and stores them. Without a writer the
// rows are read-only.
//
// All rows are read at once: editable grids are short (a customer's lines, a formula table).
// Long read-only lists belong in SqlListModel. Sorting is done here, on the loaded rows.
class SqlRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using BeforeWrite = std::function<Status(SqlRowModel &model, int row)>;
    // Stores a row: it gets the changed fields (every filled field of a new row) with the key of an
    // existing row, and returns the row as stored.
    using Writer = std::function<Result<QVariantMap>(const QVariantMap &fields, bool isNew)>;
    // Deletes the stored row with this key.
    using Remover = std::function<Status(const QVariant &key)>;
    // Recomputes a row given as values by field name, in place.
    using Recompute = std::function<Status(QVariantMap &values)>;

    SqlRowModel(QSqlDatabase db, QString table, QString keyField, QObject *parent = nullptr);

    // Runs the SELECT and replaces all rows; pending edits are dropped, so write them first.
    Status select(const QString &sql, const QVariantMap &bindings = {});
    // Runs the last SELECT again.
    Status reload();

    void setBeforeWrite(BeforeWrite hook) { m_beforeWrite = std::move(hook); }
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setRemover(Remover remover) { m_remover = std::move(remover); }

    QSqlDatabase database() const { return m_db; }
    const QString &tableName() const { return m_table; }
    const QString &keyField() const { return m_keyField; }
    const QString &selectText() const { return m_sql; }
    const QVariantMap &bindings() const { return m_bindings; }

    int fieldIndex(const QString &field) const;
    QString fieldName(int column) const;
    QVariant value(int row, const QString &field) const;
    QVariant key(int row) const;
    int rowOfKey(const QVariant &key) const;
    // Puts a value into the row's edit buffer; nothing is written. A number field refuses text
    // that is not a number (inputRejected tells why). Editing another row first writes the
    // pending one; if that write is refused the edit is refused too.
    bool setValue(int row, const QString &field, const QVariant &value);
    // The name a refusal gives a field: the title the user sees over its column (the field name
    // when none is set).
    void setFieldTitle(const QString &field, const QString &title);
    QString fieldTitle(const QString &field) const;
    // Hands the row's values (shown fields and the unshown ones set on it) to `recompute` and puts
    // back the values it changed, as setValue() would: nothing is written. The before-write hook
    // does not run, so the hook itself may use this. When `recompute` fails, the row stays as it
    // was. Another row with unwritten edits is written first, as for setValue().
    Status recomputeRow(int row, const Recompute &recompute);

    // Row with unwritten edits, or -1.
    int dirtyRow() const { return m_dirtyRow; }
    bool isDirty(int row) const { return row >= 0 && row == m_dirtyRow; }
    bool isNew(int row) const;
    // Writes the pending row (if any): hook first, then the writer.
    Status submitRow();
    // Drops the pending edits; a new row that was never written disappears.
    void revertRow();

    // Appends a row holding the given values, pending until submitRow() or the grid leaves it.
    // Returns the row number, or -1 when a pending row could not be written first.
    int appendRow(const QVariantMap &values = {});
    // Deletes the row through the remover at once (a pending new row is simply dropped).
    Status removeRow(int row);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The view calls submit() whenever an editor closes; rows are written only by submitRow().
    bool submit() override { return true; }
    void revert() override {}

Q_SIGNALS:
    void rowWritten(int row);
    void writeRefused(int row, const QString &message);
    void inputRejected(int row, const QString &field, const QString &message);

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original; // values before the first edit
        QSet<int> changed;
        QVariantMap extra; // values for table columns that the SELECT does not show
        bool isNew = false;
    };

    bool isTableColumn(int column) const;
    // A column the user may edit: a column of the table, and the model has a writer.
    bool isWritable(int column) const;
    bool isNumeric(int column) const;
    // Puts a value of a known field into the row's buffer, the row being free to take edits; false
    // with the reason when a number field gets text that is not a number.
    bool storeValue(int row, const QString &field, const QVariant &value, QString *rejection);
    QHash<QString, QString> m_titles;
    Status writeRow(int row);
    // What every successful write ends with: the row is clean again and the views hear of it.
    Status finishWrite(int row);
    void setDirty(int row);

    QSqlDatabase m_db;
    QString m_table;
    QString m_keyField;
    QString m_sql;
    QVariantMap m_bindings;
    QSqlRecord m_record;      // columns of the SELECT
    QSqlRecord m_tableRecord; // columns of the table, for writing
    QVector<Row> m_rows;
    int m_keyColumn = -1;
    int m_dirtyRow = -1;
    BeforeWrite m_beforeWrite;
    Writer m_writer;
    Remover m_remover;
    bool m_inHook = false;
};
