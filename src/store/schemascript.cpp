#include "store/schemascript.h"

#include "platform/core/systemerror.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace schemascript
{

namespace
{

Status runOnServer(PGconn *connection, const QString &script)
{
    PGresult *result = PQexec(connection, script.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    const QString text = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return ok ? Status::success() : Status::failure(text);
}

} // namespace

Status run(const QSqlDatabase &db, const QString &script)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
        if (!connection)
            return Status::failure(QStringLiteral("数据库连接没有打开，不能执行建库脚本。"));
        return runOnServer(connection, script);
    }
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return Status::failure(
            QStringLiteral("数据库连接不是 SQLite 或 PostgreSQL 连接，不能执行建库脚本。"));
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return Status::failure(QStringLiteral("数据库连接没有打开，不能执行建库脚本。"));

    char *message = nullptr;
    const int rc = sqlite3_exec(connection, script.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return Status::success();
    const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    return Status::failure(systemerror::told(text));
}

} // namespace schemascript
