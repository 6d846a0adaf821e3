#pragma once

#include "platform/core/status.h"
#include "store/account.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

// An account as the login and user windows list it.
struct UserRow {
    int id = 0;
    QString name;
    QString title;
    QString right;
    bool hasPassword = false;

    // The columns every account list selects, in the order fromQuery() reads them.
    static QString columns() { return QStringLiteral("id, 用户, 职务, 权限, 密码"); }
    // Every row of an executed query over columns().
    static QList<UserRow> fromQuery(QSqlQuery &q);
};

// The login rules: names compared trimmed and without regard to case, passwords trimmed and
// with regard to case; an account without a password accepts only an empty box.
class LoginService
{
public:
    enum class Outcome { Success, EmptyName, Refused };

    explicit LoginService(QSqlDatabase db) : m_db(std::move(db)) {}

    // All accounts in table order (the login window's list).
    Result<QList<UserRow>> accounts() const;
    // Checks the typed name and password against the chosen account `accountId`. A failure is a
    // database that could not be read, not a wrong password.
    Result<Outcome> check(int accountId, const QString &typedName, const QString &typedPassword) const;

    static QString emptyNameMessage() { return QStringLiteral("请先选择或者输入用户ID!"); }
    static QString refusedMessage() { return QStringLiteral("密码不正确,请重新输入!"); }

private:
    QSqlDatabase m_db;
};
