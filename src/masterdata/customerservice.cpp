#include "masterdata/customerservice.h"

#include "masterdata/customertreeservice.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

namespace
{

const QString What = QStringLiteral("保存客户资料");
const QString Name = QStringLiteral("客户名称");

} // namespace

const QStringList &CustomerService::listColumns()
{
    static const QStringList columns = {
        QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("参数1"),
        QStringLiteral("参数2"),    QStringLiteral("送货地址"), QStringLiteral("联系人"),
        QStringLiteral("联系电话"), QStringLiteral("手机"),     QStringLiteral("传真"),
        QStringLiteral("QQ"),       QStringLiteral("MSN"),      QStringLiteral("EMAIL"),
        QStringLiteral("备注")};
    return columns;
}

QString CustomerService::listQuery()
{
    return QStringLiteral("SELECT psid, %1 FROM cust ORDER BY 客户编号, psid")
        .arg(listColumns().join(QStringLiteral(", ")));
}

QString CustomerService::searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect)
{
    static const QList<std::pair<const char *, QString>> searched = {
        {":bh", QStringLiteral("客户编号")}, {":mc", QStringLiteral("客户名称")},
        {":dz", QStringLiteral("送货地址")}, {":dh", QStringLiteral("联系电话")},
        {":sj", QStringLiteral("手机")},     {":qqq", QStringLiteral("QQ")},
        {":ms", QStringLiteral("MSN")},      {":em", QStringLiteral("EMAIL")}};
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    QStringList tests;
    for (const auto &[mark, column] : searched) {
        tests << QStringLiteral("(%1 %2 %3)").arg(column, dialect.like(), QLatin1String(mark));
        binds->insert(QLatin1String(mark), pattern);
    }
    return QStringLiteral("SELECT psid, %1 FROM cust WHERE %2 ORDER BY 客户编号, psid")
        .arg(listColumns().join(QStringLiteral(", ")), tests.join(QStringLiteral(" OR ")));
}

Result<QVariantMap> CustomerService::update(int psid, const QVariantMap &fields) const
{
    // The list's rows name QQ and EMAIL in lower case when the server answered: matched whatever
    // their case, and stored under the listed name.
    QVariantMap stored;
    const QStringList columns = listColumns();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        for (const QString &c : columns)
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                stored.insert(c, it.value());
    if (stored.isEmpty())
        return stored;

    CustomerTreeService tree(m_db);
    const bool renaming = stored.contains(Name);
    if (renaming) {
        const QString name = CustomerTreeService::cleanName(stored.value(Name).toString());
        if (name.isEmpty())
            return Status::failure(QStringLiteral("客户名称不能为空。"));
        if (Status s = tree.refuseDuplicate(name, psid); !s)
            return s;
        stored.insert(Name, name);
    }

    QStringList sets;
    sql::Binds binds{{QStringLiteral(":id"), psid}};
    int i = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it, ++i) {
        if (it.key() == Name)
            continue;
        const QString mark = QStringLiteral(":v%1").arg(i);
        sets << QStringLiteral("%1 = %2").arg(it.key(), mark);
        binds.insert(mark, it.value());
    }

    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(What, Status::failure(tx.error()));
    if (!sets.isEmpty())
        if (Status s = sql::run(
                m_db,
                QStringLiteral("UPDATE cust SET %1 WHERE psid = :id").arg(sets.join(QStringLiteral(", "))),
                binds);
            !s)
            return rolledBack(What, s);
    if (renaming)
        if (Status s = CustomerTreeService::applyRename(m_db, psid, stored.value(Name).toString()); !s)
            return rolledBack(What, s);
    if (!tx.commit())
        return rolledBack(What, Status::failure(tx.error()));
    return stored;
}
