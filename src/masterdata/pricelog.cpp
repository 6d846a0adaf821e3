/*
 * Saves or deletes one price row and records the price change in the operation log, all inside one
 * transaction. write and remove both read the stored row through storedRow and change it through
 * TableRowWriter. They then compare only the configured price columns, before and after, with
 * auditlog::changes. document builds the log line's document text, and actor stamps the line with
 * the user and the current time.
 */
#include "masterdata/pricelog.h"

#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QDateTime>

namespace pricelog
{

namespace
{

// Selects by the writer's own table and key field. A key that matches nothing gives an empty map
// rather than a failure, and callers treat that as "no row before".
Result<QVariantMap> storedRow(const QSqlDatabase &db, const TableRowWriter &rows, const QVariant &key)
{
    auto found =
        sql::rows(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = :k").arg(rows.table(), rows.keyField()),
                  {{QStringLiteral(":k"), key}});
    if (!found)
        return found.status();
    return found.value().isEmpty() ? QVariantMap() : found.value().first();
}

auditlog::Actor actor(const QString &user)
{
    return {user, QDateTime::currentDateTime()};
}

} // namespace

// Keeps only the listed columns, read through sql::field, so two rows are compared on their prices
// alone. Every listed column gets an entry, even for an empty row.
QVariantMap prices(const QVariantMap &row, const QStringList &columns)
{
    QVariantMap out;
    for (const QString &c : columns)
        out.insert(c, sql::field(row, c));
    return out;
}

// Columns 编号 and 名称 holding 12 and 纸箱 give "12 / 纸箱".
QString document(const QVariantMap &row, const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << sql::field(row, c).toString();
    return parts.join(QStringLiteral(" / "));
}

Result<QVariantMap> write(const QSqlDatabase &db, const TableRowWriter &rows, const QVariantMap &fields,
                          bool isNew, const QString &user, const Logged &logged)
{
    const QString what = QStringLiteral("保存价格");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    QVariantMap before;
    // A new row has no stored version, so its prices are compared against an empty map.
    if (!isNew) {
        const Result<QVariantMap> stored = storedRow(db, rows, fields.value(rows.keyField()));
        if (!stored)
            return rolledBack(what, stored.status());
        before = stored.value();
    }
    const Result<QVariantMap> after = rows.write(fields, isNew);
    if (!after)
        return after.status();
    const QString changed =
        auditlog::changes(prices(before, logged.priceColumns), prices(after.value(), logged.priceColumns));
    // Logs only when the price columns differ, so edits to other fields leave no log line. A new
    // row's line is prefixed 新增：.
    if (!changed.isEmpty())
        if (Status s = auditlog::record(db, actor(user), logged.kind,
                                        document(after.value(), logged.documentColumns),
                                        (isNew ? QStringLiteral("新增：") : QString()) + changed);
            !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return after;
}

Status remove(const QSqlDatabase &db, const TableRowWriter &rows, const QVariant &key, const QString &user,
              const Logged &logged)
{
    const QString what = QStringLiteral("删除价格");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    // The row is read before it is removed, because afterwards there is nothing left to describe
    // it with.
    const Result<QVariantMap> before = storedRow(db, rows, key);
    if (!before)
        return rolledBack(what, before.status());
    if (Status s = rows.remove(key); !s)
        return rolledBack(what, s);
    // If the key matched no stored row, the removal still runs but no log line is written.
    if (!before.value().isEmpty())
        if (Status s = auditlog::record(
                db, actor(user), logged.kind, document(before.value(), logged.documentColumns),
                QStringLiteral("删除：") + auditlog::changes(prices(before.value(), logged.priceColumns),
                                                             prices(QVariantMap(), logged.priceColumns)));
            !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

} // namespace pricelog
