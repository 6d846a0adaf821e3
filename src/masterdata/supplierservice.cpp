/*
 * Builds the SQL text for the supplier table gys and passes writes and deletes on to a
 * TableRowWriter keyed on id. listColumns fixes the shown column order once. listQuery and
 * searchQuery both select id first, then those columns, sorted by code with id breaking ties, so
 * the full list and a search result line up column for column. searchQuery leaves the match
 * condition and its bind values to sql::anyColumnLike, which fills the caller's map.
 */
#include "masterdata/supplierservice.h"

#include "store/sqlutil.h"

SupplierService::SupplierService(QSqlDatabase db)
    : m_rows(std::move(db), QStringLiteral("gys"), QStringLiteral("id"))
{
}

const QStringList &SupplierService::listColumns()
{
    static const QStringList columns = {
        QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("电话"),
        QStringLiteral("手机"), QStringLiteral("传真"), QStringLiteral("EMAIL"),
        QStringLiteral("QQ"),   QStringLiteral("MSN"),  QStringLiteral("地址")};
    return columns;
}

QString SupplierService::listQuery()
{
    return QStringLiteral("SELECT id, %1 FROM gys ORDER BY 编号, id")
        .arg(listColumns().join(QStringLiteral(", ")));
}

QString SupplierService::searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect)
{
    // Each bind name is paired with the column it searches; every list column except 传真 is
    // searched.
    static const QList<std::pair<QString, QString>> searched = {
        {QStringLiteral(":bh"), QStringLiteral("编号")}, {QStringLiteral(":mc"), QStringLiteral("名称")},
        {QStringLiteral(":dz"), QStringLiteral("地址")}, {QStringLiteral(":dh"), QStringLiteral("电话")},
        {QStringLiteral(":sj"), QStringLiteral("手机")}, {QStringLiteral(":qqq"), QStringLiteral("QQ")},
        {QStringLiteral(":ms"), QStringLiteral("MSN")},  {QStringLiteral(":em"), QStringLiteral("EMAIL")}};
    return QStringLiteral("SELECT id, %1 FROM gys WHERE %2 ORDER BY 编号, id")
        .arg(listColumns().join(QStringLiteral(", ")), sql::anyColumnLike(searched, text, binds, dialect));
}

Result<QVariantMap> SupplierService::write(const QVariantMap &fields, bool isNew) const
{
    return m_rows.write(fields, isNew);
}

Status SupplierService::remove(const QVariant &id) const
{
    return m_rows.remove(id);
}
