/*
 * Reads and changes rows of usertable for the account screens, and writes an operation-log entry
 * for each change in the same transaction as the change. Each write method first checks its input
 * and makes any password hash before a Transaction is begun. It then reads the account's current
 * fields where the log or a removal needs them, runs the statement, logs, and commits. Any failure
 * after the begin returns through rolledBack, and the Transaction destructor rolls the writes
 * back. loggedFields and existingFields share one SELECT, and the second turns a missing row into
 * a refusal.
 */
#include "store/userservice.h"

#include "platform/sql/sqldialect.h"
#include "store/auditlog.h"
#include "store/passwordhash.h"
#include "store/rights.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QDateTime>

Result<QList<UserRow>> UserService::visibleAccounts(const Account &who) const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    const QString select = QStringLiteral("SELECT %1 FROM usertable ").arg(UserRow::columns());
    const QString order = QStringLiteral(" ORDER BY 用户, 权限");
    // A manager gets every row. Anyone else gets only rows whose trimmed name equals the trimmed
    // login name, ignoring case: logged in as "li", a stored "Li " matches.
    Status s = rights::isManager(who)
                   ? sql::exec(q, select + order)
                   : sql::exec(q, select + QStringLiteral("WHERE upper(trim(用户)) = upper(:u)") + order,
                               {{QStringLiteral(":u"), who.name.trimmed()}});
    if (!s)
        return Status::failure(QStringLiteral("读取用户列表失败：") + s.error());
    return UserRow::fromQuery(q);
}

Status UserService::checkFields(const QString &name, const std::optional<QString> &password)
{
    // An unset or empty password passes and means no password. A password of blanks only, such as
    // "   ", is refused.
    if (name.trimmed().isEmpty())
        return Status::failure(QStringLiteral("请输入用户名，没有用户名的用户不能保存。"));
    // Blanks alone would be stored as "no password" and then not open the account.
    if (password && !password->isEmpty() && password->trimmed().isEmpty())
        return Status::failure(QStringLiteral("密码不能只有空格；不设密码请把密码留空。"));
    return Status::success();
}

Result<int> UserService::add(const QString &name, const QString &title, const QString &right,
                             const std::optional<QString> &password)
{
    // Checking and hashing come before the Transaction, so a refused name or a failed hash never
    // begins a write.
    if (Status s = checkFields(name, password); !s)
        return s;
    // No password is stored as an empty text, as the accounts of older files have it.
    const Result<QString> stored = passwordhash::hash(password.value_or(QString()));
    if (!stored)
        return Status::failure(QStringLiteral("用户没有保存：") + stored.error());
    const QString what = QStringLiteral("保存用户");
    Transaction t(m_db);
    if (!t.active())
        return t.failure(what);
    QSqlQuery q(m_db);
    const SqlDialect dialect = SqlDialect::of(m_db);
    // 提示 starts at 0 for every new account. The id is read back from this same query at the next
    // step, in whatever way the dialect provides it.
    if (Status s =
            sql::exec(q,
                      dialect.returning(QStringLiteral("INSERT INTO usertable (用户, 密码, 职务, 权限, 提示) "
                                                       "VALUES (:u, :p, :t, :r, 0)"),
                                        QStringLiteral("id")),
                      {{QStringLiteral(":u"), name.trimmed()},
                       {QStringLiteral(":p"), stored.value()},
                       {QStringLiteral(":t"), title},
                       {QStringLiteral(":r"), right}});
        !s)
        return Status::failure(QStringLiteral("用户没有保存：") + s.error());
    const int id = dialect.insertedId(q).toInt();
    // If the log entry fails, the inserted row is not kept: the Transaction is still active on
    // return and rolls it back.
    if (Status s = log(name.trimmed(), QStringLiteral("新增用户；职务: %1；权限: %2").arg(title, right)); !s)
        return rolledBack(what, s);
    // A failed commit has already rolled back inside Transaction::commit, so failure() only
    // reports it.
    if (!t.commit())
        return t.failure(what);
    return id;
}

Status UserService::save(int id, const QString &name, const QString &title, const QString &right,
                         const std::optional<QString> &newPassword)
{
    if (Status s = checkFields(name, newPassword); !s)
        return s;
    sql::Binds binds{{QStringLiteral(":id"), id},
                     {QStringLiteral(":u"), name.trimmed()},
                     {QStringLiteral(":t"), title},
                     {QStringLiteral(":r"), right}};
    QString text = QStringLiteral("UPDATE usertable SET 用户 = :u, 职务 = :t, 权限 = :r");
    // The password column is added to the UPDATE only when newPassword is set. Unset keeps the
    // stored hash; set but empty stores the hash of no password.
    if (newPassword) {
        // A hash that cannot be made leaves the account as it was, never without its password.
        const Result<QString> stored = passwordhash::hash(*newPassword);
        if (!stored)
            return Status::failure(QStringLiteral("用户没有保存：") + stored.error());
        text += QStringLiteral(", 密码 = :p");
        binds.insert(QStringLiteral(":p"), stored.value());
    }
    text += QStringLiteral(" WHERE id = :id");
    const QString what = QStringLiteral("保存用户");
    Transaction t(m_db);
    if (!t.active())
        return t.failure(what);
    // The old fields are read inside the transaction, before the UPDATE. An account removed
    // meanwhile is refused, and these are the values the log compares against.
    const Result<QVariantMap> before = existingFields(id);
    if (!before)
        return rolledBack(what, before.status());
    if (Status s = sql::run(m_db, text, binds); !s)
        return rolledBack(what, s);
    // details stays empty when none of the three fields differs from before.
    QString details = auditlog::changes(before.value(), {{QStringLiteral("用户"), name.trimmed()},
                                                         {QStringLiteral("职务"), title},
                                                         {QStringLiteral("权限"), right}});
    if (newPassword)
        details += (details.isEmpty() ? QString() : QStringLiteral("；")) + QStringLiteral("修改密码");
    // A save that changed nothing still runs the UPDATE and commits, but writes no log line.
    if (!details.isEmpty())
        if (Status s = log(name.trimmed(), details); !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Status UserService::setFirstPassword(int id, const QString &password)
{
    // Unlike save, an empty password is refused here as well as one of blanks only.
    if (password.trimmed().isEmpty())
        return Status::failure(QStringLiteral("新密码不能为空，也不能只有空格。"));
    const Result<QString> stored = passwordhash::hash(password);
    if (!stored)
        return Status::failure(QStringLiteral("密码没有保存：") + stored.error());
    const QString what = QStringLiteral("保存密码");
    Transaction t(m_db);
    if (!t.active())
        return t.failure(what);
    // Only the id is given, so the account name for the log comes from this read.
    const Result<QVariantMap> before = existingFields(id);
    if (!before)
        return rolledBack(what, before.status());
    if (Status s = sql::run(m_db, QStringLiteral("UPDATE usertable SET 密码 = :p WHERE id = :id"),
                            {{QStringLiteral(":p"), stored.value()}, {QStringLiteral(":id"), id}});
        !s)
        return rolledBack(what, s);
    if (Status s =
            log(before.value().value(QStringLiteral("用户")).toString(), QStringLiteral("设置首次密码"));
        !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Status UserService::remove(int id)
{
    const QString what = QStringLiteral("删除用户");
    Transaction t(m_db);
    if (!t.active())
        return t.failure(what);
    // loggedFields rather than existingFields: an account that is already gone is not an error
    // here.
    const Result<QVariantMap> before = loggedFields(id);
    if (!before)
        return rolledBack(what, before.status());
    // Nothing was written, so the destructor's rollback of the open transaction loses nothing.
    if (before.value().isEmpty())
        return Status::success();
    if (Status s = sql::run(m_db, QStringLiteral("DELETE FROM usertable WHERE id = :id"),
                            {{QStringLiteral(":id"), id}});
        !s)
        return rolledBack(what, s);
    // The name and right are the ones read before the DELETE, since the row no longer exists to be
    // read.
    if (Status s = log(before.value().value(QStringLiteral("用户")).toString(),
                       QStringLiteral("删除用户；权限: %1")
                           .arg(before.value().value(QStringLiteral("权限")).toString()));
        !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Result<QVariantMap> UserService::loggedFields(int id) const
{
    auto rows = sql::rows(m_db, QStringLiteral("SELECT 用户, 职务, 权限 FROM usertable WHERE id = :id"),
                          {{QStringLiteral(":id"), id}});
    if (!rows)
        return rows.status();
    // Only the first row is used; with no row the result is an empty map, not a failure.
    return rows.value().isEmpty() ? QVariantMap() : rows.value().first();
}

Result<QVariantMap> UserService::existingFields(int id) const
{
    Result<QVariantMap> fields = loggedFields(id);
    // Only a read that succeeded and found nothing becomes a refusal; read errors pass through
    // unchanged.
    if (fields && fields.value().isEmpty())
        return Status::failure(QStringLiteral("这个用户已经不存在（也许刚被别人删除）。"));
    return fields;
}

Status UserService::log(const QString &account, const QString &details) const
{
    // Each entry names the logged-in user m_user, the current time, and the account being changed.
    return auditlog::record(m_db, {m_user, QDateTime::currentDateTime()}, auditlog::Kind::Account, account,
                            details);
}
