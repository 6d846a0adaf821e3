#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QSqlError;
class QSqlQuery;

// The places where SQLite and PostgreSQL spell things differently, and the only code that knows
// which one it talks to. Everything else writes standard SQL that both read alike.
class SqlDialect
{
public:
    enum class Kind { Sqlite, Postgres };

    explicit SqlDialect(Kind kind = Kind::Sqlite) : m_kind(kind) {}
    static SqlDialect of(const QSqlDatabase &db);

    Kind kind() const { return m_kind; }
    bool isServer() const { return m_kind == Kind::Postgres; }

    // "yyyy-MM" of an ISO date text expression.
    QString monthOf(const QString &dateExpr) const;
    // Case-insensitive LIKE for ASCII letters (SQLite's LIKE already is).
    QString like() const;
    // Suffix limiting a SELECT to n rows.
    QString limit(int n) const;
    // Rows offset + 1 to offset + n of `select`, in its order. Reading a long result page by page
    // must give every row once: the server sorts the whole result for every page, as a sort bound
    // by the page would put rows of equal sort value in another order for each page, unless
    // `totalOrder` says the query's ORDER BY puts every row in one place (it ends on a unique key):
    // then the server plans for the page alone.
    QString page(const QString &select, int n, int offset, bool totalOrder = false) const;
    // Text concatenation operator is || in both; kept for completeness of the list.
    QString concat(const QString &a, const QString &b) const;
    // Whole days from the ISO date text `earlier` to `later` (a number, may be fractional on SQLite).
    QString daysBetween(const QString &later, const QString &earlier) const;
    // The text of an integer expression (for comparing it with text columns).
    QString integerOf(const QString &textExpr) const;
    // Suffix of a SELECT that reads a counter row it is about to advance: on the server the row is
    // locked until the transaction ends, so a second clerk waits instead of reading the same
    // number. SQLite's write transaction (begun IMMEDIATE) already lets one writer in at a time.
    QString forUpdate() const;
    // How a transaction that writes is begun: IMMEDIATE on SQLite, so that two programs never
    // both read a counter and then fight over writing it.
    QString beginWrite() const;
    // ORDER BY term for `expr` (with " DESC" when `descending`) that puts empty values where
    // SQLite does: first in an ascending order, last in a descending one.
    QString orderTerm(const QString &expr, bool descending) const;
    // One row, one text: the values of column `k` of `select` in its order, comma-separated, at
    // most `limit` of them.
    QString joinedKeys(const QString &select, int limit) const;
    // The parts of a UNION ALL whose rows must come part after part, each in its own order.
    QString orderedParts(const QStringList &partsWithOrder) const;
    // A table or column name, quoted. The schema writes names unquoted, which the server folds to
    // lower case (ASCII letters only): a quoted name must be folded the same way to find them.
    QString quoted(const QString &name) const;
    // A name quoted exactly as written (a role or database the administrator named), not folded.
    static QString quotedAsIs(const QString &name);
    // The columns of `table`. The server's driver looks a name up as typed, while the schema's
    // unquoted names were folded to lower case there: the name is folded first, as quoted() does.
    static QSqlRecord tableRecord(const QSqlDatabase &db, const QString &table);
    // A subquery in FROM needs a name on the server.
    QString subqueryAlias(const QString &name) const;

    // An INSERT's text with what it needs to hand back the new row's `idColumn`, and the id after
    // running it.
    QString returning(const QString &insertText, const QString &idColumn) const;
    QVariant insertedId(QSqlQuery &query) const;

    // Makes `query` hand its rows over one at a time where that is safe: on SQLite. The server's
    // driver reads rows one at a time only for one statement of a connection at once (a second
    // statement drops the rows the first had not handed over yet), and this program reads other
    // statements while walking a list, so there the whole result is fetched.
    static void streamRows(QSqlQuery &query);

    // The failure was a statement stopped by interrupt() (a newer request came).
    bool isInterrupted(const QSqlError &error) const;
    // The failure is one a retried transaction may get past: a unique key another clerk took a
    // moment earlier, a serialization failure or a deadlock.
    static bool isRetryableError(const QSqlError &error);

private:
    Kind m_kind;
};

// Stops the statement running on a connection from another thread: sqlite3_interrupt on SQLite,
// a cancel request on the server. Made while the connection is open, from its driver handle.
class QueryInterrupter
{
public:
    QueryInterrupter() = default;
    explicit QueryInterrupter(const QSqlDatabase &db);
    ~QueryInterrupter();
    QueryInterrupter(const QueryInterrupter &) = delete;
    QueryInterrupter &operator=(const QueryInterrupter &) = delete;

    // Thread-safe; does nothing when nothing is running.
    void interrupt() const;

private:
    void *m_sqlite = nullptr;
    void *m_cancel = nullptr;
};
