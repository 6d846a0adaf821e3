/*
 * Runs a whole script on the native connection behind a Qt database and folds each outcome into a
 * Status. A PostgreSQL connection is tried first, through PQexec. Otherwise SQLite is used,
 * through sqlite3_exec.
 */
#include "store/schemascript.h"

#include "platform/core/systemerror.h"
#include "platform/sql/nativehandle.h"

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
    // PGRES_TUPLES_OK accepts a script whose last statement returns rows, and PGRES_EMPTY_QUERY
    // accepts an empty or comment-only script.
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    const QString text = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return ok ? Status::success() : Status::failure(text);
}

} // namespace

Status run(const QSqlDatabase &db, const QString &script)
{
    if (PGconn *connection = nativehandle::server(db))
        return runOnServer(connection, script);
    sqlite3 *connection = nativehandle::sqlite(db);
    if (!connection)
        return Status::failure(
            QStringLiteral("数据库连接没有打开（或不是 SQLite、PostgreSQL 连接），不能执行建库脚本。"));

    char *message = nullptr;
    const int rc = sqlite3_exec(connection, script.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return Status::success();
    // SQLite's own message is preferred; without one, the text for the result code is used. The
    // message buffer is freed whether or not it was set.
    const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    return Status::failure(systemerror::told(text));
}

} // namespace schemascript
