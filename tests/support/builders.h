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
// A stored delivery note (shd), dated 2024-03-05, "未打印", for 客户甲 unless `values` says otherwise.
int note(const QSqlDatabase &db, const QString &number, const QVariantMap &values = {});
// A line of a stored note (shdsp) with the given line id.
int noteLine(const QSqlDatabase &db, const QString &number, int id, const QVariantMap &values = {});
// Inserts a row with the given columns into any table; returns the last insert id.
int row(const QSqlDatabase &db, const QString &table, const QVariantMap &values);

} // namespace build
