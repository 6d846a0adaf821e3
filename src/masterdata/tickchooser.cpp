/*
 * Maps each chooser kind to its table and fields (cust keyed by psid, gys keyed by id) and keeps
 * the ticks in a per-session ClerkTicks rather than in the rows. The list query shows a tick as a
 * computed 选择 column. writeTick lets only that column change. createPrices copies the ticked rows
 * into the price table and clears the ticks. The search condition and ClerkTicks fill the same
 * binds map, so their bind names have to stay distinct.
 */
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
    // A blank or whitespace-only search gives an always-true condition and adds no binds.
    if (text.isEmpty())
        return QStringLiteral("1 = 1");
    // Code and name both match the text anywhere: "12" becomes "%12%".
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    binds->insert(QStringLiteral(":bh"), pattern);
    binds->insert(QStringLiteral(":mc"), pattern);
    return QStringLiteral("(%1 LIKE :bh OR %2 LIKE :mc)").arg(codeField(), nameField());
}

QString TickChooser::listQuery(const QString &search, QVariantMap *binds) const
{
    // Called before searchCondition, so both write their binds into the same map.
    const QString ticked = m_ticks.column(binds);
    return QStringLiteral("SELECT %1, %6 AS 选择, %2, %3 FROM %4 WHERE %5 ORDER BY %2, %1")
        .arg(keyField(), codeField(), nameField(), table(), searchCondition(search, binds), ticked);
}

Status TickChooser::setTicks(bool on, const QString &search) const
{
    QVariantMap binds;
    const QString where = searchCondition(search, &binds);
    return m_ticks.setWhere(where, binds, on);
}

// m_ticks is built with table() and keyField(), which read m_kind; this works because m_kind is
// declared, and so initialized, before m_ticks.
TickChooser::TickChooser(QSqlDatabase db, const QString &session, Kind kind)
    : m_db(db), m_kind(kind), m_ticks(db, session, table(), keyField(), true)
{
}

Result<QVariantMap> TickChooser::writeTick(const QVariantMap &fields, bool isNew) const
{
    if (isNew)
        return Status::failure(QStringLiteral("这里不能增加新行。"));
    // Any key other than the key field (compared without case) or 选择 is refused, and the message
    // names that column.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key().compare(keyField(), Qt::CaseInsensitive) != 0 && it.key() != QStringLiteral("选择"))
            return Status::failure(QStringLiteral("这里不能修改“%1”。").arg(it.key()));
    const QVariant key = sql::field(fields, keyField());
    // A non-zero 选择 sets the tick and zero clears it; a row without 选择 changes nothing and is
    // returned as given.
    if (fields.contains(QStringLiteral("选择")))
        if (Status s = m_ticks.set(key, fields.value(QStringLiteral("选择")).toInt() != 0); !s)
            return s;
    return fields;
}

Status TickChooser::clearAllTicks() const
{
    return m_ticks.clear();
}

Result<int> TickChooser::createPrices(const QString &productCode) const
{
    const QString what =
        m_kind == Kind::Customers ? QStringLiteral("加入客户价格") : QStringLiteral("加入供应商价格");
    // An empty product code, as with a product not yet saved, is refused before any SQL runs.
    if (productCode.isEmpty())
        return Status::failure(QStringLiteral("请先在产品资料里选择商品（新增的商品要先保存）。"));
    sql::Binds binds{{QStringLiteral(":spno"), productCode}};
    const QString ticked = m_ticks.condition(&binds);
    const QString insert =
        (m_kind == Kind::Customers
             ? QStringLiteral("INSERT INTO khdj (商品编号, 客户编号, 客户名称) "
                              "SELECT :spno, 客户编号, 客户名称 FROM cust WHERE %1 ORDER BY 客户编号, psid")
             : QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) "
                              "SELECT :spno, 编号, 名称 FROM gys WHERE %1 ORDER BY 编号, id"))
            .arg(ticked);
    // The insert and the clearing of ticks share one transaction; each failure is reported through
    // rolledBack with the action's name.
    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    QSqlQuery q(m_db);
    if (Status s = sql::exec(q, insert, binds); !s)
        return rolledBack(what, s);
    // The count is taken from the insert query before the ticks are cleared.
    const int added = q.numRowsAffected();
    if (Status s = clearAllTicks(); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return added;
}
