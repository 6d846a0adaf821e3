#include "userservice.h"

#include "passwordhash.h"
#include "rights.h"
#include "sqlutil.h"

Result<QList<UserRow>> UserService::visibleAccounts(const Account &who) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM usertable ").arg(UserRow::columns());
    const QString order = QStringLiteral(" ORDER BY 用户, 权限");
    Status s = rights::isManager(who)
                   ? sql::exec(q, select + order)
                   : sql::exec(q, select + QStringLiteral("WHERE upper(trim(用户)) = upper(:u)") + order,
                               {{QStringLiteral(":u"), who.name.trimmed()}});
    if (!s)
        return Status::failure(QStringLiteral("读取用户列表失败：") + s.error());
    return UserRow::fromQuery(q);
}

Result<int> UserService::addEmpty()
{
    QSqlQuery q(m_db);
    if (Status s = sql::exec(q, QStringLiteral("INSERT INTO usertable (用户, 密码, 职务, 权限, 提示) "
                                               "VALUES ('', '', '', '', 0)"));
        !s)
        return s;
    return q.lastInsertId().toInt();
}

Status UserService::save(int id, const QString &name, const QString &title, const QString &right,
                         const std::optional<QString> &newPassword)
{
    sql::Binds binds{{QStringLiteral(":id"), id},
                     {QStringLiteral(":u"), name.trimmed()},
                     {QStringLiteral(":t"), title},
                     {QStringLiteral(":r"), right}};
    QString text = QStringLiteral("UPDATE usertable SET 用户 = :u, 职务 = :t, 权限 = :r");
    if (newPassword) {
        text += QStringLiteral(", 密码 = :p");
        binds.insert(QStringLiteral(":p"), passwordhash::hash(*newPassword));
    }
    text += QStringLiteral(" WHERE id = :id");
    return sql::run(m_db, text, binds);
}

Status UserService::remove(int id)
{
    return sql::run(m_db, QStringLiteral("DELETE FROM usertable WHERE id = :id"),
                    {{QStringLiteral(":id"), id}});
}
