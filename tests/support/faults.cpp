#include "faults.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace fault
{

namespace
{
const QString TriggerPrefix = QStringLiteral("test_refuse_");

void run(const QSqlDatabase &db, const QString &text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
}
} // namespace

void refuse(const QSqlDatabase &db, const QString &table, const QString &operation)
{
    const QString name = TriggerPrefix + QString::number(qHash(table + operation));
    run(db, QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %2 ON \"%3\" BEGIN SELECT RAISE(ABORT, '%4'); END")
                .arg(name, operation, table, DiskFull));
}

void allow(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    QStringList names;
    if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        while (q.next())
            if (q.value(0).toString().startsWith(TriggerPrefix))
                names << q.value(0).toString();
    for (const QString &name : names)
        run(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
}

QString snapshot(const QSqlDatabase &db, const QStringList &tables)
{
    QStringList out;
    for (const QString &table : tables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            QTest::qFail(qPrintable(table + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
            continue;
        }
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows << row.join(QLatin1Char('|'));
        }
        rows.sort();
        out << QStringLiteral("-- ") + table << rows;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace fault
