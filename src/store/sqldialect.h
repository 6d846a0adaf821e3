#pragma once

#include <QSqlDatabase>
#include <QString>

// The few places where SQLite and PostgreSQL spell things differently.
class SqlDialect
{
public:
    enum class Kind { Sqlite, Postgres };

    explicit SqlDialect(Kind kind = Kind::Sqlite) : m_kind(kind) {}
    static SqlDialect of(const QSqlDatabase &db);

    Kind kind() const { return m_kind; }
    // "yyyy-MM" of an ISO date text expression.
    QString monthOf(const QString &dateExpr) const;
    // Case-insensitive LIKE for ASCII letters (SQLite's LIKE already is).
    QString like() const;
    // Suffix limiting a SELECT to n rows.
    QString limit(int n) const;
    // Text concatenation operator is || in both; kept for completeness of the list.
    QString concat(const QString &a, const QString &b) const;

private:
    Kind m_kind;
};
