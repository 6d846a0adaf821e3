#include "platform/sql/sqldialect.h"

#include "platform/sql/nativehandle.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>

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

QString SqlDialect::page(const QString &select, int n, int offset, bool totalOrder) const
{
    // On lines of their own, so that a comment ending the query does not swallow the rest; filled
    // in one pass, so that a % in the query is left alone. The server's sort bounded by a page may
    // put rows of equal sort value in another order for each page (rows twice, others lost): unless
    // the order is total, the page is taken from the whole result, materialized.
    const QString text =
        m_kind == Kind::Postgres && !totalOrder
            ? QStringLiteral("WITH page AS MATERIALIZED (\n%1\n) SELECT * FROM page LIMIT %2 OFFSET %3")
            : QStringLiteral("SELECT * FROM (\n%1\n) page LIMIT %2 OFFSET %3");
    return text.arg(select, QString::number(n), QString::number(offset));
}

QString SqlDialect::concat(const QString &a, const QString &b) const
{
    return a + QStringLiteral(" || ") + b;
}

QString SqlDialect::daysBetween(const QString &later, const QString &earlier) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("(CAST(NULLIF(%1, '') AS DATE) - CAST(NULLIF(%2, '') AS DATE))")
            .arg(later, earlier);
    return QStringLiteral("(julianday(%1) - julianday(%2))").arg(later, earlier);
}

QString SqlDialect::integerOf(const QString &textExpr) const
{
    if (m_kind == Kind::Postgres)
        return QStringLiteral("CAST(NULLIF(regexp_replace(%1, '[^0-9].*$', ''), '') AS BIGINT)")
            .arg(textExpr);
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(textExpr);
}

QString SqlDialect::forUpdate() const
{
    return m_kind == Kind::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

QString SqlDialect::beginWrite() const
{
    return m_kind == Kind::Postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString SqlDialect::orderTerm(const QString &expr, bool descending) const
{
    if (m_kind == Kind::Postgres)
        return expr + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    return descending ? expr + QStringLiteral(" DESC") : expr;
}

QString SqlDialect::joinedKeys(const QString &select, int limit) const
{
    // The server's array constructor keeps the order of its subquery; SQLite's group_concat keeps
    // the order of an ordered subquery in practice, and it is what the keystroke is measured with.
    if (m_kind == Kind::Postgres)
        return QStringLiteral("SELECT array_to_string(ARRAY(SELECT k FROM (%1) keys LIMIT %2), ',')")
            .arg(select)
            .arg(limit);
    return QStringLiteral("SELECT group_concat(k) FROM (SELECT k FROM (%1) LIMIT %2)").arg(select).arg(limit);
}

QString SqlDialect::orderedParts(const QStringList &partsWithOrder) const
{
    if (m_kind == Kind::Postgres) {
        // Parenthesised parts each keep their ORDER BY; the server appends them one after the other.
        QStringList parts;
        for (const QString &p : partsWithOrder)
            parts << QLatin1Char('(') + p + QLatin1Char(')');
        return parts.join(QStringLiteral(" UNION ALL "));
    }
    // SQLite gives the parts of UNION ALL one after the other, each in its own order.
    QStringList parts;
    for (const QString &p : partsWithOrder)
        parts << QStringLiteral("SELECT k FROM (%1)").arg(p);
    return parts.join(QStringLiteral(" UNION ALL "));
}

QString SqlDialect::quoted(const QString &name) const
{
    QString out = name;
    if (m_kind == Kind::Postgres)
        for (QChar &c : out)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
    return quotedAsIs(out);
}

QString SqlDialect::quotedAsIs(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QSqlRecord SqlDialect::tableRecord(const QSqlDatabase &db, const QString &table)
{
    const SqlDialect dialect = of(db);
    if (!dialect.isServer())
        return db.record(table);
    QString folded = table;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return db.record(folded);
}

QString SqlDialect::subqueryAlias(const QString &name) const
{
    return QLatin1Char(' ') + name;
}

QString SqlDialect::returning(const QString &insertText, const QString &idColumn) const
{
    if (m_kind == Kind::Postgres)
        return insertText + QStringLiteral(" RETURNING ") + idColumn;
    return insertText;
}

QVariant SqlDialect::insertedId(QSqlQuery &query) const
{
    if (m_kind == Kind::Postgres)
        return query.next() ? query.value(0) : QVariant();
    return query.lastInsertId();
}

void SqlDialect::streamRows(QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    query.setForwardOnly(!driver || driver->dbmsType() != QSqlDriver::PostgreSQL);
}

bool SqlDialect::isInterrupted(const QSqlError &error) const
{
    if (m_kind == Kind::Postgres)
        return error.nativeErrorCode() == QLatin1String("57014"); // query_canceled
    return error.nativeErrorCode() == QString::number(SQLITE_INTERRUPT);
}

bool SqlDialect::isRetryableError(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // The server's unique_violation, serialization_failure, deadlock_detected.
    if (code == QLatin1String("23505") || code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return true;
    // SQLite: the file stayed locked past the wait, or a unique key was taken.
    return code == QString::number(SQLITE_BUSY) ||
           error.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
}

QueryInterrupter::QueryInterrupter(const QSqlDatabase &db)
{
    m_sqlite = nativehandle::sqlite(db);
    if (PGconn *conn = nativehandle::server(db))
        m_cancel = PQgetCancel(conn);
}

QueryInterrupter::~QueryInterrupter()
{
    if (m_cancel)
        PQfreeCancel(static_cast<PGcancel *>(m_cancel));
}

void QueryInterrupter::interrupt() const
{
    if (m_sqlite)
        sqlite3_interrupt(static_cast<sqlite3 *>(m_sqlite));
    if (m_cancel) {
        char message[256];
        PQcancel(static_cast<PGcancel *>(m_cancel), message, sizeof message);
    }
}
