/*
 * Injects write failures through triggers and checks rollbacks with table snapshots. refuse()
 * creates a trigger whose name starts with a shared prefix and whose body raises DiskFull. allow()
 * finds every trigger with that prefix in the catalog and drops it. snapshot() renders tables as
 * sorted text, to be compared before and after an operation. On the server the trigger calls one
 * shared plpgsql function, while on SQLite the trigger body aborts directly, and a statement that
 * fails here fails the running test.
 */
#include "support/faults.h"

#include "platform/sql/sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace fault
{

namespace
{
// allow() tells injected triggers from the schema's own only by this prefix, so every name
// refuse() builds must start with it.
const QString TriggerPrefix = QStringLiteral("test_refuse_");

void run(const QSqlDatabase &db, const QString &text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
}
} // namespace

void refuse(const QSqlDatabase &db, const QString &table, const QString &operation, const QString &when)
{
    // The name hashes table, operation and condition together. The same call made twice gives the
    // same name and so a duplicate-trigger error, while another operation on the same table gets a
    // trigger of its own.
    const QString name = TriggerPrefix + QString::number(qHash(table + operation + when));
    // An empty condition leaves the trigger unconditional.
    const QString condition = when.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(when);
    const SqlDialect dialect = SqlDialect::of(db);
    if (dialect.isServer()) {
        // CREATE OR REPLACE lets every refuse() call redefine the one shared function without an
        // error.
        run(db, QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$BEGIN RAISE EXCEPTION '%1'; END$$")
                    .arg(DiskFull));
        run(db, QStringLiteral(
                    "CREATE TRIGGER \"%1\" BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION test_refuse()")
                    .arg(name, operation, dialect.quoted(table), condition));
        return;
    }
    run(db, QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %2 ON \"%3\"%4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                .arg(name, operation, table, condition, DiskFull));
}

void allow(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    QStringList drops;
    if (SqlDialect::of(db).isServer()) {
        // pg_trigger also lists internal triggers, which the prefix filter leaves out. The table
        // name is read as well because the server's DROP TRIGGER must name its table.
        if (q.exec(QStringLiteral(
                "SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid")))
            while (q.next())
                if (q.value(0).toString().startsWith(TriggerPrefix))
                    drops << QStringLiteral("DROP TRIGGER \"%1\" ON \"%2\"")
                                 .arg(q.value(0).toString(), q.value(1).toString());
    } else if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"))) {
        while (q.next())
            if (q.value(0).toString().startsWith(TriggerPrefix))
                drops << QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString());
    }
    // Names are collected first and dropped only after the catalog query's rows are all read.
    for (const QString &drop : drops)
        run(db, drop);
}

QString snapshot(const QSqlDatabase &db, const QStringList &tables)
{
    QStringList out;
    for (const QString &table : tables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(SqlDialect::of(db).quoted(table)))) {
            QTest::qFail(qPrintable(table + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
            // A table that cannot be read fails the test and is skipped, so the remaining tables
            // still appear in the text.
            continue;
        }
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows << row.join(QLatin1Char('|'));
        }
        // Sorting makes the text independent of the order the database returns rows in. For
        // example, rows "2|b" and "1|a" always come out as "1|a" then "2|b".
        rows.sort();
        out << QStringLiteral("-- ") + table << rows;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace fault
