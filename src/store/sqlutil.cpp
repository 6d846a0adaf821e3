/*
 * Wraps QSqlQuery for the store: each statement is prepared, its values bound by name, and a
 * failure turned into a Status whose message is Chinese. run, records and scalar pass the
 * connection through alive before the statement and afterFailure after it, so a connection the
 * server dropped is made again for the next action. rows builds name-keyed maps from records, and
 * failed marks retryable driver errors as conflicts for the retried loop.
 */
#include "store/sqlutil.h"

#include "platform/core/fieldlookup.h"
#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"
#include "store/liveconnection.h"

#include <QSqlError>
#include <QSqlRecord>

namespace sql
{

QString anyColumnLike(const QList<std::pair<QString, QString>> &columns, const QString &text, Binds *binds,
                      const SqlDialect &dialect)
{
    // The text is wrapped in % on both sides so it matches anywhere in the value: "ab" becomes
    // "%ab%", and every mark is bound to that same pattern.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    QStringList tests;
    for (const auto &[mark, column] : columns) {
        tests << QStringLiteral("(%1 %2 %3)").arg(column, dialect.like(), mark);
        binds->insert(mark, pattern);
    }
    return tests.join(QStringLiteral(" OR "));
}

namespace
{

// Before a statement outside a transaction, a connection the server has closed is made again; after
// a failed one, a connection lost meanwhile is, so that the clerk's next action works.
QSqlDatabase alive(const QSqlDatabase &db)
{
    QSqlDatabase checked = db;
    // Only outside a transaction is the connection checked; the outcome is ignored, and the
    // statement's own error reports any failure.
    if (!liveconnection::inTransaction(checked.connectionName()))
        (void)liveconnection::ensureAlive(checked);
    return checked;
}

Status afterFailure(const QSqlDatabase &db, const Status &s)
{
    // A reconnect is tried only when the statement failed and the driver says the connection is
    // lost; the original failure is returned either way.
    if (!s && liveconnection::isLost(db.driver()))
        (void)alive(db);
    return s;
}

Status statementFailed(const QSqlQuery &query, const QString &what)
{
    // A lost connection gets the shared lost-connection message instead of the driver's text.
    if (liveconnection::isLost(query.driver()))
        return Status::failure(liveconnection::lostMessage());
    return failed(what, query.lastError());
}

} // namespace

Status exec(QSqlQuery &query, const QString &text, const Binds &binds)
{
    if (!query.prepare(text))
        return statementFailed(query, QStringLiteral("准备数据库语句"));
    // Values are bound after prepare, as QSqlQuery requires, each under its own ":name".
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        return statementFailed(query, QStringLiteral("执行数据库语句"));
    return Status::success();
}

Status failed(const QString &what, const QSqlError &error)
{
    const QString message = failure(what, error.text());
    return SqlDialect::isRetryableError(error) ? Status::conflict(message) : Status::failure(message);
}

QString gaveUp(qint64 waitedMs, const QString &cause)
{
    // Milliseconds are rounded up to whole seconds: 1500 ms shows as 2, 1000 ms as 1, and 1 ms as
    // 1.
    return QStringLiteral("数据库被其他程序占用，等了 %1 秒仍未能保存，资料保持原样，请稍后再试。\n%2")
        .arg((waitedMs + 999) / 1000)
        .arg(cause);
}

Status run(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    // The query runs on the checked connection, while failure handling looks at the driver of the
    // db handle passed in.
    QSqlQuery query(alive(db));
    return afterFailure(db, exec(query, text, binds));
}

Result<QList<QSqlRecord>> records(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    QSqlQuery q(alive(db));
    SqlDialect::streamRows(q);
    if (Status s = exec(q, text, binds); !s)
        return afterFailure(db, s);
    QList<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    return out;
}

Result<QList<QVariantMap>> rows(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    const Result<QList<QSqlRecord>> read = records(db, text, binds);
    if (!read)
        return read.status();
    QList<QVariantMap> out;
    // Each record becomes a map keyed by field name; if two columns share a name, the later one's
    // value wins.
    out.reserve(read.value().size());
    for (const QSqlRecord &r : read.value()) {
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), r.value(i));
        out.append(row);
    }
    return out;
}

QVariant field(const QVariantMap &row, const QString &name)
{
    return fieldValue(row, name);
}

Result<QVariant> scalar(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    QSqlQuery query(alive(db));
    SqlDialect::streamRows(query);
    if (Status s = exec(query, text, binds); !s)
        return afterFailure(db, s);
    // No row yields an invalid QVariant as a success, which callers tell apart from a failed
    // statement by the Result's status.
    if (!query.next())
        return QVariant();
    return query.value(0);
}

double num(const QVariant &value)
{
    // NULL and text that is no number both give 0.0, so "abc" counts as 0.
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

QString failure(const QString &what, const QString &driverText)
{
    // `what` names the action, giving for example "准备数据库语句时数据库出错：" followed by the driver's text
    // as systemerror words it.
    return QStringLiteral("%1时数据库出错：%2").arg(what, systemerror::told(driverText));
}

} // namespace sql
