#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

// An in-memory table of lines for the grid tests:
//   lines(id, 选择, 名称, 类别, 数量, 单价, 金额)
// with the rows (甲, 1, 2.5), (乙, 3, 1.25), (丙, null, 4).
struct GridTestDb {
    QString name = QUuid::createUuid().toString();
    QSqlDatabase db;

    GridTestDb()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        exec("CREATE TABLE lines (id INTEGER PRIMARY KEY AUTOINCREMENT, 选择 INTEGER DEFAULT 0, "
             "名称 TEXT, 类别 TEXT, 数量 REAL, 单价 REAL, 金额 REAL)");
        exec("INSERT INTO lines (名称, 数量, 单价) VALUES ('甲', 1, 2.5), ('乙', 3, 1.25), ('丙', NULL, 4)");
    }
    ~GridTestDb()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void exec(const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
    }
    QVariant value(const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return QVariant(QStringLiteral("<no row>"));
        return q.value(0);
    }
};
