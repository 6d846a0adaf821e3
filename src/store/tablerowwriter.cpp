/*
 * Turns a grid row (column name → value) into one INSERT or UPDATE on a fixed table and key
 * column, then reads the stored row back. The table's column list is read once and cached; write
 * checks the names against it, checked converts number columns, and the SQL is built from quoted
 * names with every value bound. update narrows write to a few allowed fields, and remove deletes
 * by key. None of these methods opens a transaction itself.
 */
#include "store/tablerowwriter.h"

#include "platform/core/numbertext.h"
#include "platform/core/numbervalue.h"
#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

TableRowWriter::TableRowWriter(QSqlDatabase db, QString table, QString keyField)
    : m_db(std::move(db)), m_table(std::move(table)), m_keyField(std::move(keyField))
{
}

const QSqlRecord &TableRowWriter::columns() const
{
    // The column list is read on first use and kept for the writer's lifetime, so a later change
    // to the table's columns is not seen.
    if (!m_columnsRead) {
        m_columns = SqlDialect::tableRecord(m_db, m_table);
        m_columnsRead = true;
    }
    return m_columns;
}

bool TableRowWriter::isNumberColumn(const QString &field) const
{
    const int i = columns().indexOf(field);
    // A field that is not a column of the table never counts as a number column, so checked passes
    // it through unchanged.
    return i >= 0 && numbervalue::isNumberType(columns().field(i).metaType().id());
}

Result<QVariantMap> TableRowWriter::checked(const QVariantMap &fields) const
{
    QVariantMap out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QString &field = it.key();
        QVariant value = it.value();
        if (isNumberColumn(field)) {
            // storedNumber gives nothing for text that is no number, and one such field refuses
            // the whole row.
            const std::optional<QVariant> number = numbertext::storedNumber(value);
            if (!number)
                return Status::failure(numbertext::notANumber(field, value));
            value = *number;
        }
        out.insert(field, value);
    }
    return out;
}

Result<QVariantMap> TableRowWriter::write(const QVariantMap &fields, bool isNew) const
{
    const SqlDialect dialect = SqlDialect::of(m_db);
    const auto quoted = [&dialect](const QString &name) { return dialect.quoted(name); };
    const QVariant key = fields.value(m_keyField);
    // Names are checked before the SQL text is built, because they are pasted into it as column
    // names.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (!columns().contains(it.key()))
            return Status::failure(
                QStringLiteral("保存数据失败：表 %1 没有“%2”这一栏。").arg(m_table, it.key()));
    QVariantMap given = fields;
    // On an update the key goes only into the WHERE clause; on an insert a null key is left out so
    // that the database assigns one.
    if (!isNew)
        given.remove(m_keyField);
    else if (key.isNull())
        given.remove(m_keyField);
    const Result<QVariantMap> values = checked(given);
    if (!values)
        return values.status();
    // An update that carries nothing but the key changes nothing, so the row is only read back.
    if (!isNew && values.value().isEmpty())
        return readBack(key);

    QStringList names;
    QStringList marks;
    for (auto it = values.value().cbegin(); it != values.value().cend(); ++it) {
        // On insert, null fields are left out so that column defaults apply; on update they are
        // kept and set the column to NULL.
        if (isNew && it.value().isNull())
            continue;
        names << quoted(it.key());
        // Marks are numbered by written position: the third written field gets :v2. The binding
        // loop below skips the same null fields in the same order, so each value lands on its own
        // mark.
        marks << QStringLiteral(":v%1").arg(marks.size());
    }
    const QString table = quoted(m_table);
    QString text;
    if (isNew) {
        // When every field was skipped, DEFAULT VALUES inserts a row made only of defaults.
        text = names.isEmpty()
                   ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                   : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        text = dialect.returning(text, quoted(m_keyField));
    } else {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names[i] + QStringLiteral(" = ") + marks[i];
        text = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :k")
                   .arg(table, sets.join(QLatin1String(", ")), quoted(m_keyField));
    }

    QSqlQuery q(m_db);
    bool ok = q.prepare(text);
    if (ok) {
        int i = 0;
        for (auto it = values.value().cbegin(); it != values.value().cend(); ++it)
            if (!(isNew && it.value().isNull()))
                q.bindValue(marks[i++], it.value());
        if (!isNew)
            q.bindValue(QStringLiteral(":k"), key);
        ok = q.exec();
    }
    if (!ok)
        return Status::failure(QStringLiteral("保存数据失败：") + systemerror::told(q.lastError().text()));
    // Another clerk may have deleted the row meanwhile: saying it was saved would lose the edit.
    if (!isNew && q.numRowsAffected() == 0)
        return Status::failure(QStringLiteral("这条资料（%1 %2）已不在表中，可能已被别人删除，修改没有保存。")
                                   .arg(m_keyField, key.toString()));

    QVariant storedKey = key;
    // A key the caller gave is kept; otherwise the key comes from the insert, and if the driver
    // gives none, from the highest key in the table.
    if (isNew && storedKey.isNull()) {
        storedKey = dialect.insertedId(q);
        if (!storedKey.isValid()) {
            QSqlQuery max(m_db);
            if (max.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(quoted(m_keyField), table)) &&
                max.next())
                storedKey = max.value(0);
        }
    }
    return readBack(storedKey);
}

Result<QVariantMap> TableRowWriter::update(const QVariantMap &fields, bool isNew,
                                           const QStringList &allowed) const
{
    if (isNew)
        return Status::failure(QStringLiteral("这里不能增加新行。"));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key().compare(m_keyField, Qt::CaseInsensitive) != 0 && !allowed.contains(it.key()))
            return Status::failure(QStringLiteral("这里不能修改“%1”。").arg(it.key()));
    return write(fields, false);
}

Result<QVariantMap> TableRowWriter::readBack(const QVariant &key) const
{
    const SqlDialect dialect = SqlDialect::of(m_db);
    QSqlQuery back(m_db);
    back.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :k")
                     .arg(dialect.quoted(m_table), dialect.quoted(m_keyField)));
    back.bindValue(QStringLiteral(":k"), key);
    if (!back.exec())
        return Status::failure(QStringLiteral("读取数据失败：") + systemerror::told(back.lastError().text()));
    QVariantMap row;
    // When no row has that key, the result is still a success that holds only the key.
    if (back.next()) {
        const QSqlRecord rec = back.record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), back.value(i));
    } else {
        row.insert(m_keyField, key);
    }
    return row;
}

Status TableRowWriter::remove(const QVariant &key) const
{
    const SqlDialect dialect = SqlDialect::of(m_db);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :k")
                  .arg(dialect.quoted(m_table), dialect.quoted(m_keyField)));
    q.bindValue(QStringLiteral(":k"), key);
    // Deleting a key that matches no row still reports success.
    if (!q.exec())
        return Status::failure(QStringLiteral("删除数据失败：") + systemerror::told(q.lastError().text()));
    return Status::success();
}
