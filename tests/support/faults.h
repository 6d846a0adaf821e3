#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Fault injection for rollback tests: a trigger makes one kind of write on one table fail midway
// through an operation, and a snapshot of whole tables shows that the failure changed nothing.
namespace fault
{

// The message every injected failure carries.
inline const QString DiskFull = QStringLiteral("磁盘已满");

// Makes every `operation` ("INSERT", "UPDATE", "UPDATE OF column" or "DELETE") on `table` fail with DiskFull
// from now on; with `when` (a condition on NEW, e.g. "NEW.name = 'x'") only the rows it holds for.
// Fails the running test when the trigger cannot be made.
void refuse(const QSqlDatabase &db, const QString &table, const QString &operation, const QString &when = {});
// Removes every trigger refuse() made.
void allow(const QSqlDatabase &db);

// Every row of each table (or view), in a stable order, as one text.
QString snapshot(const QSqlDatabase &db, const QStringList &tables);

} // namespace fault
