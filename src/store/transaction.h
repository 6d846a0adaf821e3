#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QSqlError>

// Begins a transaction on construction; rolls it back on destruction unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool active() const { return m_active; }
    // False when the writes are not kept: the caller reports failure() or error().
    [[nodiscard]] bool commit();
    // The driver's text of the failed begin or commit.
    QString error() const { return m_error; }
    // The failed begin or commit as a Status saying what was being done; a conflict when another
    // clerk's save explains it (see sql::failed).
    Status failure(const QString &what) const;

private:
    void ended();

    QSqlDatabase m_db;
    bool m_active = false;
    bool m_lost = false; // the server connection was lost under the begin or the commit
    QString m_error;
    QSqlError m_sqlError;
};

// A failure met inside an operation's transaction, for the user: the transaction is rolled back
// on the way out, so the message says what was being done, that none of it was kept, and why.
inline Status rolledBack(const QString &what, const Status &cause)
{
    return cause.reworded(QStringLiteral("%1没有完成，资料保持原样。\n%2").arg(what, cause.error()));
}
