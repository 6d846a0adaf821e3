#include "masterdata/tickchooser.h"

#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

QString TickChooser::table() const
{
    return m_kind == Kind::Customers ? QStringLiteral("cust") : QStringLiteral("gys");
}

QString TickChooser::keyField() const
{
    return m_kind == Kind::Customers ? QStringLiteral("psid") : QStringLiteral("id");
}

QString TickChooser::codeField() const
{
    return m_kind == Kind::Customers ? QStringLiteral("客户编号") : QStringLiteral("编号");
}

QString TickChooser::nameField() const
{
    return m_kind == Kind::Customers ? QStringLiteral("客户名称") : QStringLiteral("名称");
}

QString TickChooser::searchCondition(const QString &search, QVariantMap *binds) const
{
    const QString text = search.trimmed();
    if (text.isEmpty())
        return QStringLiteral("1 = 1");
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    binds->insert(QStringLiteral(":bh"), pattern);
    binds->insert(QStringLiteral(":mc"), pattern);
    return QStringLiteral("(%1 LIKE :bh OR %2 LIKE :mc)").arg(codeField(), nameField());
}

QString TickChooser::listQuery(const QString &search, QVariantMap *binds) const
{
    return QStringLiteral("SELECT %1, 选择, %2, %3 FROM %4 WHERE %5 ORDER BY %2, %1")
        .arg(keyField(), codeField(), nameField(), table(), searchCondition(search, binds));
}

Status TickChooser::setTicks(bool on, const QString &search) const
{
    QVariantMap binds;
    const QString where = searchCondition(search, &binds);
    binds.insert(QStringLiteral(":on"), on ? 1 : 0);
    return sql::run(m_db, QStringLiteral("UPDATE %1 SET 选择 = :on WHERE %2").arg(table(), where), binds);
}

TickChooser::TickChooser(QSqlDatabase db, Kind kind)
    : m_db(db), m_kind(kind), m_ticks(db, table(), keyField())
{
}

Result<QVariantMap> TickChooser::writeTick(const QVariantMap &fields, bool isNew) const
{
    return m_ticks.update(fields, isNew, {QStringLiteral("选择")});
}

Status TickChooser::clearAllTicks() const
{
    return sql::run(m_db, QStringLiteral("UPDATE %1 SET 选择 = 0 WHERE 选择 <> 0").arg(table()));
}

Result<int> TickChooser::createPrices(const QString &productCode) const
{
    const QString what =
        m_kind == Kind::Customers ? QStringLiteral("加入客户价格") : QStringLiteral("加入供应商价格");
    if (productCode.isEmpty())
        return Status::failure(QStringLiteral("请先在产品资料里选择商品（新增的商品要先保存）。"));
    const QString insert =
        m_kind == Kind::Customers
            ? QStringLiteral(
                  "INSERT INTO khdj (商品编号, 客户编号, 客户名称) "
                  "SELECT :spno, 客户编号, 客户名称 FROM cust WHERE 选择 <> 0 ORDER BY 客户编号, psid")
            : QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) "
                             "SELECT :spno, 编号, 名称 FROM gys WHERE 选择 <> 0 ORDER BY 编号, id");
    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    QSqlQuery q(m_db);
    if (Status s = sql::exec(q, insert, {{QStringLiteral(":spno"), productCode}}); !s)
        return rolledBack(what, s);
    const int added = q.numRowsAffected();
    if (Status s = clearAllTicks(); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return added;
}
