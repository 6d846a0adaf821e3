/*
 * Sums the requested columns over every row a SELECT returns by wrapping it as a derived table in
 * one query, so totals do not depend on which rows a grid has loaded.
 */
#include "platform/grid/sumbyquery.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

Result<QVariantMap> sumByQuery(const QSqlDatabase &db, const QString &selectSql, const QVariantMap &bindings,
                               const QStringList &fields)
{
    // No fields means no query: an empty map.
    if (fields.isEmpty())
        return QVariantMap();
    QStringList sums;
    for (const QString &f : fields)
        sums << QStringLiteral("SUM(COALESCE(%1, 0))")
                    .arg(db.driver()->escapeIdentifier(f, QSqlDriver::FieldName));
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    bool ok = q.prepare(
        QStringLiteral("SELECT %1 FROM (%2) summed").arg(sums.join(QLatin1String(", ")), selectSql));
    if (ok) {
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
            const QString name =
                it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            q.bindValue(name, it.value());
        }
        ok = q.exec() && q.next();
    }
    if (!ok)
        return Status::failure(QStringLiteral("合计计算失败：") + systemerror::told(q.lastError().text()));
    QVariantMap result;
    for (int i = 0; i < fields.size(); ++i)
        result.insert(fields[i], q.value(i).isNull() ? 0.0 : q.value(i).toDouble());
    return result;
}
