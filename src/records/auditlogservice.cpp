/*
 * Builds the operation-log SELECT from a filter as SQL text plus named binds. Conditions are
 * joined with AND: the dates become a half-open text range on 时间, and the other fields become
 * exact matches on trimmed text. Rows come newest first, with id breaking ties. rows() adds the
 * dialect's row limit, and users() lists the distinct names in usertable.
 */
#include "records/auditlogservice.h"

#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/sqlutil.h"

#include <QSqlQuery>

namespace
{
// Appended to an ISO date so it compares as text against stored "yyyy-MM-dd HH:mm:ss" values.
const QString TimeOfDayStart = QStringLiteral(" 00:00:00");
}

AuditLogService::AuditLogService(const AppContext &ctx) : m_ctx(ctx) {}

QStringList AuditLogService::columns()
{
    return {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("类别"), QStringLiteral("单据"),
            QStringLiteral("内容")};
}

BoundSql AuditLogService::query(const AuditLogFilter &filter)
{
    QStringList where;
    QVariantMap binds;
    // 时间 is "yyyy-MM-dd HH:mm:ss": a half-open range of texts keeps to the index.
    if (filter.from) {
        where << QStringLiteral("时间 >= :from");
        binds.insert(QStringLiteral(":from"), QString(filter.from->toString(Qt::ISODate) + TimeOfDayStart));
    }
    if (filter.to) {
        where << QStringLiteral("时间 < :to");
        // A `to` of day D binds D+1 " 00:00:00" with <, so a row written at D 23:59:59 still
        // matches while the next midnight does not.
        binds.insert(QStringLiteral(":to"),
                     QString(filter.to->addDays(1).toString(Qt::ISODate) + TimeOfDayStart));
    }
    const auto exact = [&](const QString &column, const QString &mark, const QString &value) {
        // A blank or whitespace-only value adds no condition; a value of " A1 " is matched as
        // "A1".
        if (value.trimmed().isEmpty())
            return;
        where << QStringLiteral("%1 = %2").arg(column, mark);
        binds.insert(mark, value.trimmed());
    };
    exact(QStringLiteral("用户"), QStringLiteral(":who"), filter.user);
    exact(QStringLiteral("单据"), QStringLiteral(":doc"), filter.document);
    exact(QStringLiteral("类别"), QStringLiteral(":kind"), filter.kind);
    // The selected columns come from columns(), so the grid headers and the query keep the same
    // order, with id placed first.
    QString text = QStringLiteral("SELECT id, %1 FROM 操作日志").arg(columns().join(QStringLiteral(", ")));
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    text += QStringLiteral(" ORDER BY 时间 DESC, id DESC");
    return {text, binds};
}

Result<QList<QVariantMap>> AuditLogService::rows(const AuditLogFilter &filter, int limit) const
{
    const BoundSql q = query(filter);
    // The limit is appended after ORDER BY, so it keeps the newest rows.
    return sql::rows(m_ctx.db(), q.text + SqlDialect::of(m_ctx.db()).limit(limit), q.binds);
}

Result<QStringList> AuditLogService::users() const
{
    auto found = sql::rows(m_ctx.db(), QStringLiteral("SELECT DISTINCT 用户 FROM usertable ORDER BY 用户"));
    if (!found)
        return found.status();
    QStringList out;
    for (const QVariantMap &row : found.value())
        out << sql::field(row, QStringLiteral("用户")).toString();
    return out;
}
