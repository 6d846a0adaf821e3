/*
 * Test helpers that insert one row into a named table and return the key it got. row() builds a
 * parameterised INSERT from a column map through the database's SqlDialect. The named builders
 * fill in a few default columns, let the caller's map override or add to them, and pass the result
 * to row().
 */
#include "support/builders.h"

#include "platform/sql/sqldialect.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace build
{

// Columns are quoted by the dialect and bound by position as :p0, :p1 and so on, in the map's key
// order. Both loops walk the same map, so each placeholder meets its own value.
int row(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    const SqlDialect dialect = SqlDialect::of(db);
    QStringList columns, params;
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        columns << dialect.quoted(it.key());
        params << QStringLiteral(":p%1").arg(i);
    }
    // The key SQLite hands back as the last row id, asked for by name on the server.
    static const QMap<QString, QString> keys{
        {QStringLiteral("cust"), QStringLiteral("psid")}, {QStringLiteral("sp"), QStringLiteral("编号")},
        {QStringLiteral("shd"), QStringLiteral("rowid")}, {QStringLiteral("ddd"), QStringLiteral("ID")},
        {QStringLiteral("cgd"), QStringLiteral("ID")},    {QStringLiteral("purd"), QStringLiteral("ID")},
        {QStringLiteral("gs"), QStringLiteral("编号")},   {QStringLiteral("bbmc"), QStringLiteral("编号")},
        {QStringLiteral("zp"), QStringLiteral("编号")},   {QStringLiteral("zllb"), QStringLiteral("zid")}};
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(dialect.quoted(table), columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    // Tables not in the map get the key id, except the five listed, which are inserted without
    // asking for a key.
    QString key = keys.value(table);
    if (key.isEmpty() && !QStringList{QStringLiteral("shdsp"), QStringLiteral("ddM"), QStringLiteral("cgM"),
                                      QStringLiteral("purM"), QStringLiteral("djno")}
                              .contains(table))
        key = QStringLiteral("id");
    QSqlQuery q(db);
    q.prepare(key.isEmpty() ? insert : dialect.returning(insert, key));
    i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i)
        q.bindValue(QStringLiteral(":p%1").arg(i), it.value());
    // A failed insert fails the running test through QTest::qFail and returns -1.
    if (!q.exec()) {
        QTest::qFail(qPrintable(QStringLiteral("build::row %1: %2").arg(table, q.lastError().text())),
                     __FILE__, __LINE__);
        return -1;
    }
    return dialect.insertedId(q).toInt();
}

int customer(const QSqlDatabase &db, const QString &name, int fatherId, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("客户名称"), name}, {QStringLiteral("FatherId"), fatherId}};
    // Inserting a map replaces defaults with the same key, so callers can change the name or
    // parent as well as add columns.
    v.insert(values);
    return row(db, QStringLiteral("cust"), v);
}

int product(const QSqlDatabase &db, const QString &code, const QVariantMap &values)
{
    // The name defaults to 产品 followed by the code, so products built with different codes get
    // different names.
    QVariantMap v{{QStringLiteral("商品编号"), code},
                  {QStringLiteral("名称"), QString(QStringLiteral("产品") + code)},
                  {QStringLiteral("单位"), QStringLiteral("个")},
                  {QStringLiteral("售价"), 1.0}};
    v.insert(values);
    return row(db, QStringLiteral("sp"), v);
}

int workingLine(const QSqlDatabase &db, int psid, const QString &customer, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("psid"), psid},
                  {QStringLiteral("客户名称"), customer},
                  {QStringLiteral("商品编号"), QStringLiteral("P001")},
                  {QStringLiteral("名称"), QStringLiteral("纸箱")}};
    v.insert(values);
    // Writes to cust_sp, which gets the key id under the rule in row().
    return row(db, QStringLiteral("cust_sp"), v);
}

int note(const QSqlDatabase &db, const QString &number, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("送货单号"), number},
                  {QStringLiteral("日期"), QStringLiteral("2024年03月05日")},
                  {QStringLiteral("日期2"), QStringLiteral("2024-03-05")},
                  {QStringLiteral("客户名称"), QStringLiteral("客户甲")},
                  {QStringLiteral("状态"), QStringLiteral("未打印")},
                  {QStringLiteral("录入人员"), QStringLiteral("管理员")},
                  {QStringLiteral("录入时间"), QStringLiteral("2024-03-05 09:00:00")}};
    v.insert(values);
    return row(db, QStringLiteral("shd"), v);
}

int noteLine(const QSqlDatabase &db, const QString &number, int id, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("送货单号"), number},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("商品编号"), QStringLiteral("P001")},
                  {QStringLiteral("名称"), QStringLiteral("纸箱")}};
    v.insert(values);
    // shdsp is inserted without asking for a key, and the line's id column is the value passed in.
    return row(db, QStringLiteral("shdsp"), v);
}

} // namespace build
