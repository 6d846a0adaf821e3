#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Writes single rows of one table, the way every editable grid stores a row: the service behind the
// grid checks its own rules first and then hands the row here. The values are checked against the
// table's columns before anything is written, so a number column never receives text (or NaN),
// whichever window or import the value came from. This is the one place a grid's row reaches the
// database.
class TableRowWriter
{
public:
    TableRowWriter(QSqlDatabase db, QString table, QString keyField);

    const QString &table() const { return m_table; }
    const QString &keyField() const { return m_keyField; }

    // The fields as they will be stored: a number column takes a number, a number text (full-width
    // digits too) or nothing, and an empty text there becomes NULL. Text that is no finite number
    // in a number column refuses the whole row with a message naming the field. Fields that are no
    // column of the table pass unchecked, for services that pick their columns themselves.
    Result<QVariantMap> checked(const QVariantMap &fields) const;
    // Stores a row: a new row is inserted with its filled fields; an existing one (its key in
    // fields[keyField]) gets an UPDATE of the other fields. A field that is no column of the table
    // refuses the row, and so does an existing row that is no longer there (another clerk deleted
    // it). Returns the row as the table holds it afterwards (defaults, the new key),
    // column name → value.
    Result<QVariantMap> write(const QVariantMap &fields, bool isNew) const;
    // An existing row of which only the `allowed` fields may change (a picker's tick, say): a new
    // row or another field refuses the write.
    Result<QVariantMap> update(const QVariantMap &fields, bool isNew, const QStringList &allowed) const;
    // Deletes the row with this key.
    Status remove(const QVariant &key) const;

    // Whether the column holds numbers.
    bool isNumberColumn(const QString &field) const;

private:
    const QSqlRecord &columns() const;
    Result<QVariantMap> readBack(const QVariant &key) const;

    QSqlDatabase m_db;
    QString m_table;
    QString m_keyField;
    mutable QSqlRecord m_columns;
    mutable bool m_columnsRead = false;
};
