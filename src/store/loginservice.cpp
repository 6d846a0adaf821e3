#include "loginservice.h"

#include "passwordhash.h"

#include <QSqlQuery>

QList<UserRow> LoginService::accounts() const
{
    QList<UserRow> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, 用户, 职务, 权限, 密码 FROM usertable ORDER BY id")))
        return out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    !q.value(4).toString().trimmed().isEmpty()});
    return out;
}

LoginService::Outcome LoginService::check(int accountId, const QString &typedName,
                                          const QString &typedPassword) const
{
    if (typedName.isEmpty())
        return Outcome::EmptyName;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 用户, 密码 FROM usertable WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), accountId);
    if (!q.exec() || !q.next())
        return Outcome::Refused;
    if (q.value(0).toString().trimmed().toUpper() != typedName.trimmed().toUpper())
        return Outcome::Refused;
    return passwordhash::matches(q.value(1).toString(), typedPassword) ? Outcome::Success : Outcome::Refused;
}
