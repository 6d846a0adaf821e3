/*
 * Serves the order picker. It lists a customer's orders that still have an undelivered quantity,
 * lists one order's lines with this clerk's ticks, and writes the tick and 进价 edits of a line.
 * confirm() copies the ticked order lines into cust_sp as working lines of the customer and prices
 * them through lineprices; deleteTicked() removes the ticked lines of an order. The ticks are kept
 * in ClerkTicks rather than in ddd, so each query that needs them takes its condition or column
 * from m_ticks, which adds its own binds to the caller's map.
 */
#include "entry/orderpicker.h"

#include "entry/lineprices.h"
#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

QString OrderPicker::ordersQuery(const QSqlDatabase &db, const QString &customerName, const QString &search,
                                 QVariantMap *binds)
{
    // DISTINCT because the join yields one row per open line: an order with three open lines
    // appears once. A line with 数量 10 and 送货数量 NULL counts as 10 still open.
    QString text =
        QStringLiteral("SELECT DISTINCT ddM.日期, ddM.单据编号, ddM.客户名称, ddM.仓库名称, ddM.工号, "
                       "ddM.审核, ddM.状态 FROM ddM INNER JOIN ddd ON ddM.单据编号 = ddd.单据编号 "
                       "WHERE ddM.客户名称 = :kh AND COALESCE(ddd.数量, 0) - COALESCE(ddd.送货数量, 0) > 0");
    binds->insert(QStringLiteral(":kh"), customerName);
    // The search text is trimmed and wrapped in % on both sides, so "12" matches any order number
    // containing 12. The LIKE operator comes from the dialect.
    if (!search.trimmed().isEmpty()) {
        text += QStringLiteral(" AND ddM.单据编号 %1 :bh").arg(SqlDialect::of(db).like());
        binds->insert(QStringLiteral(":bh"), QString(QLatin1Char('%') + search.trimmed() + QLatin1Char('%')));
    }
    return text + QStringLiteral(" ORDER BY ddM.单据编号");
}

Result<QList<QSqlRecord>> OrderPicker::orders(const QString &customerName, const QString &search) const
{
    sql::Binds binds;
    const QString text = ordersQuery(m_db, customerName, search, &binds);
    return sql::records(m_db, text, binds);
}

// The binds go into the caller's map, so the same map must be passed with the text when it runs.
QString OrderPicker::linesQuery(const QString &orderNo, QVariantMap *binds) const
{
    binds->insert(QStringLiteral(":djno"), orderNo);
    // Every column but the shared row's own 选择, which no clerk's tick goes into.
    return QStringLiteral(
               "SELECT ddd.ID, %1 AS 选择, ddd.单据编号, ddd.订单日期, ddd.送货日期, ddd.合同货号, "
               "ddd.商品编号, ddd.名称, ddd.纸质, ddd.规格型号, ddd.类别, ddd.纸箱类别, ddd.产地, "
               "ddd.单位, ddd.数量, ddd.送货数量, ddd.剩余数量, ddd.长, ddd.宽, ddd.高, ddd.平方价, "
               "ddd.售价, ddd.折扣, ddd.金额, ddd.进价, ddd.备注 FROM ddd "
               "WHERE ddd.单据编号 = :djno ORDER BY ddd.ID")
        .arg(m_ticks.column(binds));
}

Result<QList<QSqlRecord>> OrderPicker::lines(const QString &orderNo) const
{
    sql::Binds binds;
    const QString text = linesQuery(orderNo, &binds);
    return sql::records(m_db, text, binds);
}

Result<QVariantMap> OrderPicker::writeLine(const QVariantMap &fields, bool isNew) const
{
    const QString tick = QStringLiteral("选择");
    // 选择 is taken out because the clerk's tick goes to ClerkTicks, not to ddd; the remaining
    // fields go to the row writer.
    QVariantMap rest = fields;
    const QVariant ticked = rest.take(tick);
    const QVariant key = sql::field(fields, QStringLiteral("ID"));
    // The tick is written only for an existing line and only when the fields carry 选择 at all.
    if (ticked.isValid() && !isNew)
        if (Status s = m_ticks.set(key, ticked.toInt() != 0); !s)
            return s;
    auto stored = m_lines.update(rest, isNew, {QStringLiteral("进价")});
    if (!stored)
        return stored;
    QVariantMap row = stored.value();
    // The returned row takes 选择 from ClerkTicks again, as 1 or 0, so the grid shows the stored
    // tick rather than the one sent.
    auto now = m_ticks.isTicked(key);
    if (!now)
        return now.status();
    row.insert(tick, now.value() ? 1 : 0);
    return row;
}

Status OrderPicker::setTicked(int lineId, bool ticked)
{
    return m_ticks.set(lineId, ticked);
}

Status OrderPicker::clearTicks()
{
    return m_ticks.clear();
}

Result<int> OrderPicker::confirm(int psid, const QString &orderNo)
{
    // The customer's 参数1 and 参数2 are read before the transaction. An unknown psid fails with the
    // prompt to pick a customer first.
    QSqlQuery customer(m_db);
    SqlDialect::streamRows(customer);
    if (Status s = sql::exec(customer, QStringLiteral("SELECT 参数1, 参数2 FROM cust WHERE psid = :id"),
                             {{QStringLiteral(":id"), psid}});
        !s)
        return s;
    if (!customer.next())
        return Status::failure(QStringLiteral("请先在客户列表中选择客户。"));
    const double cs1 = sql::num(customer.value(0));
    const double cs2 = sql::num(customer.value(1));

    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("加入订单产品"));
    // With a hold set, the lines are added only if claim() succeeds for this psid; the message
    // template goes to claim().
    if (m_hold)
        if (Status s = m_hold->claim(psid, QStringLiteral("%1，订单产品没有加入送货清单。")); !s)
            return s;
    // The customer name comes from the order header, so settleNewLines prices the new lines for
    // the order's customer.
    auto orderCustomer = sql::scalar(m_db, QStringLiteral("SELECT 客户名称 FROM ddM WHERE 单据编号 = :djno"),
                                     {{QStringLiteral(":djno"), orderNo}});
    if (!orderCustomer)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + orderCustomer.error());
    // Read inside the transaction and before the insert. The lines added below get ids from
    // firstId on, and settleNewLines uses that to find them.
    const auto firstId = lineprices::nextLineId(m_db);
    if (!firstId)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + firstId.error());
    // The order line's prices come along: what was agreed on the order is what is delivered.
    sql::Binds binds{{QStringLiteral(":cs1"), cs1},
                     {QStringLiteral(":cs2"), cs2},
                     {QStringLiteral(":psid"), psid},
                     {QStringLiteral(":djno"), orderNo}};
    // m_ticks.condition() adds its own binds to binds, which the insert below then uses.
    const QString tickedLines =
        QStringLiteral("dd.ID IN (SELECT ddd.ID FROM ddd WHERE %1)").arg(m_ticks.condition(&binds));
    QSqlQuery q(m_db);
    // Only the ticked lines with 数量 above 0 are copied, in dd.ID order. 纸质 goes into 规格型号 and 进价
    // into 单位数量, and each new line records its order line's ID as 订单行号.
    if (Status s = sql::exec(
            q,
            QStringLiteral(
                "INSERT INTO cust_sp (采购单号, 商品编号, 名称, 单位, 规格型号, 售价, 平方价, "
                "长, 宽, 高, 参数1, 参数2, 数量, 单位数量, 客户名称, 备注, 单据编号, 订单行号, psid) "
                "SELECT dd.合同货号, dd.商品编号, dd.名称, dd.单位, dd.纸质, dd.售价, dd.平方价, "
                "dd.长, dd.宽, dd.高, :cs1, :cs2, dd.数量, dd.进价, dd.客户名称, "
                "dd.备注, dd.单据编号, dd.ID, :psid FROM dd WHERE dd.数量 > 0 AND "
                "dd.单据编号 = :djno AND %1 ORDER BY dd.ID")
                .arg(tickedLines),
            binds);
        !s)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + s.error());
    // The number of rows this insert added; it is returned to the caller after the commit.
    const int added = q.numRowsAffected();
    if (Status s = lineprices::settleNewLines(m_db, orderCustomer.value().toString(), firstId.value()); !s)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + s.error());
    // Clearing the ticks is part of the same transaction: a failure here returns before the
    // commit.
    if (Status s = m_ticks.clear(); !s)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + s.error());
    if (!tx.commit())
        return tx.failure(QStringLiteral("加入订单产品"));
    return added;
}

Status OrderPicker::checkDeletable(const QString &orderNo) const
{
    auto state = sql::scalar(m_db, QStringLiteral("SELECT 状态 FROM ddM WHERE 单据编号 = :djno"),
                             {{QStringLiteral(":djno"), orderNo}});
    if (!state)
        return state.status();
    // Only the exact text 已审核 refuses; any other 状态, or an empty one, allows the delete.
    if (state.value().toString() == QStringLiteral("已审核"))
        return Status::failure(QStringLiteral("订单已审核，要管理员才可以删除！"));
    return Status::success();
}

Status OrderPicker::deleteTicked(const QString &orderNo)
{
    if (Status s = checkDeletable(orderNo); !s)
        return s;
    // The delete condition is the order number AND this clerk's tick condition, both bound in one
    // map.
    sql::Binds binds{{QStringLiteral(":djno"), orderNo}};
    const QString ticked = m_ticks.condition(&binds);
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("删除所选订单产品"));
    Status s =
        sql::run(m_db, QStringLiteral("DELETE FROM ddd WHERE ddd.单据编号 = :djno AND ") + ticked, binds);
    // The ticks of the deleted lines go with them.
    if (s)
        s = m_ticks.clear();
    if (!s)
        return Status::failure(QStringLiteral("所选订单产品没有删除：") + s.error());
    if (!tx.commit())
        return tx.failure(QStringLiteral("删除所选订单产品"));
    return Status::success();
}
