#pragma once

#include "platform/core/status.h"
#include "store/writewait.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVariantMap>

class QSqlError;
class SqlDialect;

// Small helpers around QSqlQuery: every statement is prepared and its values bound by name.
namespace sql
{

using Binds = QVariantMap;

// Prepares `text` on `query`, binds every ":name" of `binds` and runs it.
Status exec(QSqlQuery &query, const QString &text, const Binds &binds = {});
// Every row of a query, column name → value.
Result<QList<QVariantMap>> rows(const QSqlDatabase &db, const QString &text, const Binds &binds = {});
// Every row of a query as the driver's records, which keep the columns in the statement's order.
Result<QList<QSqlRecord>> records(const QSqlDatabase &db, const QString &text, const Binds &binds = {});
// A column of a row that rows() read, found whatever letter case its name came back in: the server
// hands an unquoted ID back as "id", SQLite as the schema spells it.
QVariant field(const QVariantMap &row, const QString &name);
// The smart search of the lists: "(column LIKE :mark) OR …" over the given columns (mark → column),
// each mark bound to the text anywhere in the value, letter case ignored on both backends.
QString anyColumnLike(const QList<std::pair<QString, QString>> &columns, const QString &text, Binds *binds,
                      const SqlDialect &dialect);
// Runs a statement that returns no rows.
Status run(const QSqlDatabase &db, const QString &text, const Binds &binds = {});
// First column of the first row; an invalid QVariant when there is no row.
Result<QVariant> scalar(const QSqlDatabase &db, const QString &text, const Binds &binds = {});

// A stored number; empty (NULL) or not a number counts as 0.
double num(const QVariant &value);
// The text of a database failure, in a sentence for the user: the common causes in Chinese, the
// driver's own text kept for the details (systemerror).
QString failure(const QString &what, const QString &driverText);

// A failed statement or transaction as a Status whose message says what was being done: a
// conflict when a second try of the whole transaction may get past it (another clerk took the same
// unique key a moment earlier, the file stayed busy, or the server gave up a transaction in a
// serialization failure or deadlock), a plain failure otherwise.
Status failed(const QString &what, const QSqlError &error);
// The refusal of an action that met conflicts until the wait ran out (`waitedMs`), with the cause.
QString gaveUp(qint64 waitedMs, const QString &cause);

// Runs `attempt` (one whole transaction, returning Status or Result) and runs it again while it
// fails with a conflict (Status::mayRetry()), as long as a wait for a locked file may last; then
// reports that clearly, as a plain failure so that no caller tries again. `attempt` must leave
// nothing behind when it fails (its transaction rolls back).
template <typename F> auto retried(F &&attempt) -> decltype(attempt())
{
    QElapsedTimer waited;
    waited.start();
    for (int i = 1;; ++i) {
        auto r = attempt();
        if (r.ok() || !r.mayRetry())
            return r;
        if (waited.elapsed() >= writewait::limitMs())
            return Status::failure(gaveUp(waited.elapsed(), r.error()));
        writewait::pauseBeforeRetry(i, waited.elapsed());
    }
}

} // namespace sql
