#pragma once

#include "account.h"
#include "loginservice.h"
#include "status.h"

#include <QSqlDatabase>
#include <optional>

// Keeping accounts: a manager sees and keeps all of them, anyone else only the own account.
class UserService
{
public:
    explicit UserService(QSqlDatabase db) : m_db(std::move(db)) {}

    Result<QList<UserRow>> visibleAccounts(const Account &who) const;
    // Appends an empty account and returns its id.
    Result<int> addEmpty();
    // Saves name, job title and right; `newPassword` set means the password was changed
    // (an empty one removes it).
    Status save(int id, const QString &name, const QString &title, const QString &right,
                const std::optional<QString> &newPassword);
    Status remove(int id);

private:
    QSqlDatabase m_db;
};
