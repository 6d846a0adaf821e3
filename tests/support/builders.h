#pragma once

#include <QSqlDatabase>
#include <QVariantMap>

// Builders for test data: each inserts one row with sensible defaults, overridden by `values`
// (column name → value), and returns the new row's key.
namespace build
{

int customer(const QSqlDatabase &db, const QString &name, int fatherId = 0, const QVariantMap &values = {});
int product(const QSqlDatabase &db, const QString &code, const QVariantMap &values = {});
int workingLine(const QSqlDatabase &db, int psid, const QString &customer, const QVariantMap &values = {});
// Inserts a row with the given columns into any table; returns the last insert id.
int row(const QSqlDatabase &db, const QString &table, const QVariantMap &values);

} // namespace build
