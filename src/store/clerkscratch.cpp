/*
 * Deletes one clerk run's rows from the three scratch tables, either by session or by age. Each
 * set of deletes runs in one transaction and stops at the first failure.
 */
#include "store/clerkscratch.h"

#include "store/sqlutil.h"
#include "store/transaction.h"

namespace
{
const QStringList Tables{QStringLiteral("xzcp"), QStringLiteral("xzjhcp"), QStringLiteral("xzbj")};
} // namespace

namespace clerkscratch
{

QString stamp(const QDateTime &at)
{
    // This format sorts as text in time order, which the "<" comparison in removeStale relies on.
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Status endSession(const QSqlDatabase &db, const QString &session)
{
    const QString what = QStringLiteral("清理本次的选择");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    for (const QString &table : Tables)
        if (Status s = sql::run(db, QStringLiteral("DELETE FROM %1 WHERE 会话 = :s").arg(table),
                                {{QStringLiteral(":s"), session}});
            !s)
            return rolledBack(what, s);
    // Only after all three deletes succeed is anything committed.
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Status removeStale(const QSqlDatabase &db, const QDateTime &before)
{
    const QString what = QStringLiteral("清理以前留下的选择");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    for (const QString &table : Tables)
        if (Status s = sql::run(
                db, QStringLiteral("DELETE FROM %1 WHERE 建立时间 IS NULL OR 建立时间 < :t").arg(table),
                {{QStringLiteral(":t"), stamp(before)}});
            !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

} // namespace clerkscratch
