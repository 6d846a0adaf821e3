/*
 * Chooses the spelling from the driver name alone: any driver whose name starts with QPSQL counts
 * as PostgreSQL, every other driver as SQLite.
 */
#include "sqldialect.h"

SqlDialect SqlDialect::of(const QSqlDatabase &db)
{
    return SqlDialect(db.driverName().startsWith(QLatin1String("QPSQL")) ? Kind::Postgres : Kind::Sqlite);
}

QString SqlDialect::monthOf(const QString &dateExpr) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("substr(CAST(%1 AS TEXT), 1, 7)").arg(dateExpr);
    return QStringLiteral("substr(%1, 1, 7)").arg(dateExpr);
}

QString SqlDialect::like() const
{
    return m_kind == Kind::Postgres ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
}

QString SqlDialect::limit(int n) const
{
    return QStringLiteral(" LIMIT %1").arg(n);
}

QString SqlDialect::concat(const QString &a, const QString &b) const
{
    return a + QStringLiteral(" || ") + b;
}
