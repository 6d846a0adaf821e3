#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>

// Begins a transaction on construction; rolls it back on destruction unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool active() const { return m_active; }
    bool commit();
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// A failure met inside an operation's transaction, for the user: the transaction is rolled back
// on the way out, so the message says what was being done, that none of it was kept, and why.
inline Status rolledBack(const QString &what, const Status &cause)
{
    return Status::failure(QStringLiteral("%1没有完成，资料保持原样。\n%2").arg(what, cause.error()));
}
