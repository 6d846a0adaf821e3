#pragma once

#include "platform/core/status.h"
#include "store/account.h"
#include "store/loginservice.h"

#include <QSqlDatabase>
#include <optional>

// Keeping accounts: a manager sees and keeps all of them, anyone else only the own account.
class UserService
{
public:
    // `user`: who is logged in, named in the operation log beside each change of an account.
    explicit UserService(QSqlDatabase db, QString user = {}) : m_db(std::move(db)), m_user(std::move(user)) {}

    Result<QList<UserRow>> visibleAccounts(const Account &who) const;
    // Stores a new account and returns its id. Refused without a name: a nameless account would
    // show in the login list. `password` unset or empty: no password.
    Result<int> add(const QString &name, const QString &title, const QString &right,
                    const std::optional<QString> &password);
    // Saves name, job title and right; `newPassword` set means the password was changed
    // (an empty one removes it). Refused without a name or with a password of blanks only.
    Status save(int id, const QString &name, const QString &title, const QString &right,
                const std::optional<QString> &newPassword);
    Status remove(int id);
    // Gives account `id` its first password; refused when it is empty or blanks only, since the
    // account would stay open to anyone.
    Status setFirstPassword(int id, const QString &password);

private:
    static Status checkFields(const QString &name, const std::optional<QString> &password);
    // Name, job title and right of an account (empty when it is gone), for the log.
    Result<QVariantMap> loggedFields(int id) const;
    // The same, refused with a message when another manager removed the account meanwhile.
    Result<QVariantMap> existingFields(int id) const;
    Status log(const QString &account, const QString &details) const;

    QSqlDatabase m_db;
    QString m_user;
};
