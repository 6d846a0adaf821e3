/*
 * Lists the accounts in usertable and checks a login against the row of the chosen account.
 * accounts() selects UserRow::columns() and hands the executed query to UserRow::fromQuery, which
 * reads the columns by position. check() reads only the name and the stored password, and leaves
 * the password comparison to passwordhash::matches.
 */
#include "store/loginservice.h"

#include "platform/sql/sqldialect.h"

#include "store/passwordhash.h"
#include "store/sqlutil.h"

#include <QSqlQuery>

QList<UserRow> UserRow::fromQuery(QSqlQuery &q)
{
    QList<UserRow> out;
    // Column 4 is the stored password. Only whether it holds anything but blanks is kept, in
    // hasPassword.
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    !q.value(4).toString().trimmed().isEmpty()});
    return out;
}

Result<QList<UserRow>> LoginService::accounts() const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s =
            sql::exec(q, QStringLiteral("SELECT %1 FROM usertable ORDER BY id").arg(UserRow::columns()));
        !s)
        return Status::failure(QStringLiteral("读取用户列表失败：") + s.error());
    return UserRow::fromQuery(q);
}

Result<LoginService::Outcome> LoginService::check(int accountId, const QString &typedName,
                                                  const QString &typedPassword) const
{
    if (typedName.isEmpty())
        return Outcome::EmptyName;
    QSqlQuery q(m_db);
    if (Status s = sql::exec(q, QStringLiteral("SELECT 用户, 密码 FROM usertable WHERE id = :id"),
                             {{QStringLiteral(":id"), accountId}});
        !s)
        return Status::failure(QStringLiteral("读取用户资料失败：") + s.error());
    // An id with no row is refused like a wrong password rather than reported as a database
    // failure.
    if (!q.next())
        return Outcome::Refused;
    // Both sides are trimmed and upper-cased, so a typed " admin " matches a stored "Admin".
    if (q.value(0).toString().trimmed().toUpper() != typedName.trimmed().toUpper())
        return Outcome::Refused;
    return passwordhash::matches(q.value(1).toString(), typedPassword) ? Outcome::Success : Outcome::Refused;
}
