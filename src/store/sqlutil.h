#pragma once

#include "status.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

// Small helpers around QSqlQuery: every statement is prepared and its values bound by name.
namespace sql
{

using Binds = QVariantMap;

// Prepares `text` on `query`, binds every ":name" of `binds` and runs it.
Status exec(QSqlQuery &query, const QString &text, const Binds &binds = {});
// Every row of a query, column name → value.
Result<QList<QVariantMap>> rows(const QSqlDatabase &db, const QString &text, const Binds &binds = {});
// Runs a statement that returns no rows.
Status run(const QSqlDatabase &db, const QString &text, const Binds &binds = {});
// First column of the first row; an invalid QVariant when there is no row.
Result<QVariant> scalar(const QSqlDatabase &db, const QString &text, const Binds &binds = {});

// A stored number; empty (NULL) or not a number counts as 0.
double num(const QVariant &value);
// The text of a database failure, in a sentence for the user.
QString failure(const QString &what, const QString &driverText);

} // namespace sql
