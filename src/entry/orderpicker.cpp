#include "entry/orderpicker.h"

#include "entry/lineprices.h"
#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

QString OrderPicker::ordersQuery(const QSqlDatabase &db, const QString &customerName, const QString &search,
                                 QVariantMap *binds)
{
    QString text =
        QStringLiteral("SELECT DISTINCT ddM.日期, ddM.单据编号, ddM.客户名称, ddM.仓库名称, ddM.工号, "
                       "ddM.审核, ddM.状态 FROM ddM INNER JOIN ddd ON ddM.单据编号 = ddd.单据编号 "
                       "WHERE ddM.客户名称 = :kh AND COALESCE(ddd.数量, 0) - COALESCE(ddd.送货数量, 0) > 0");
    binds->insert(QStringLiteral(":kh"), customerName);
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

Result<QList<QSqlRecord>> OrderPicker::lines(const QString &orderNo) const
{
    return sql::records(m_db, linesQuery(), {{QStringLiteral(":djno"), orderNo}});
}

Result<QVariantMap> OrderPicker::writeLine(const QVariantMap &fields, bool isNew) const
{
    return m_lines.update(fields, isNew, {QStringLiteral("选择"), QStringLiteral("进价")});
}

Status OrderPicker::setTicked(int lineId, bool ticked)
{
    return sql::run(m_db, QStringLiteral("UPDATE ddd SET 选择 = :v WHERE ID = :id"),
                    {{QStringLiteral(":v"), ticked ? 1 : 0}, {QStringLiteral(":id"), lineId}});
}

Result<int> OrderPicker::confirm(int psid, const QString &orderNo)
{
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
    if (m_hold)
        if (Status s = m_hold->claim(psid, QStringLiteral("%1，订单产品没有加入送货清单。")); !s)
            return s;
    auto orderCustomer = sql::scalar(m_db, QStringLiteral("SELECT 客户名称 FROM ddM WHERE 单据编号 = :djno"),
                                     {{QStringLiteral(":djno"), orderNo}});
    if (!orderCustomer)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + orderCustomer.error());
    const auto firstId = lineprices::nextLineId(m_db);
    if (!firstId)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + firstId.error());
    // The order line's prices come along: what was agreed on the order is what is delivered.
    QSqlQuery q(m_db);
    if (Status s = sql::exec(
            q,
            QStringLiteral(
                "INSERT INTO cust_sp (采购单号, 商品编号, 名称, 单位, 规格型号, 售价, 平方价, "
                "长, 宽, 高, 参数1, 参数2, 数量, 单位数量, 客户名称, 备注, 单据编号, 订单行号, psid) "
                "SELECT dd.合同货号, dd.商品编号, dd.名称, dd.单位, dd.纸质, dd.售价, dd.平方价, "
                "dd.长, dd.宽, dd.高, :cs1, :cs2, dd.数量, dd.进价, dd.客户名称, "
                "dd.备注, dd.单据编号, dd.ID, :psid FROM dd WHERE dd.数量 > 0 AND "
                "dd.单据编号 = :djno AND dd.选择 = 1 ORDER BY dd.ID"),
            {{QStringLiteral(":cs1"), cs1},
             {QStringLiteral(":cs2"), cs2},
             {QStringLiteral(":psid"), psid},
             {QStringLiteral(":djno"), orderNo}});
        !s)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + s.error());
    const int added = q.numRowsAffected();
    if (Status s = lineprices::settleNewLines(m_db, orderCustomer.value().toString(), firstId.value()); !s)
        return Status::failure(QStringLiteral("订单产品没有加入送货清单：") + s.error());
    if (Status s = sql::run(m_db, QStringLiteral("UPDATE ddd SET 选择 = 0")); !s)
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
    if (state.value().toString() == QStringLiteral("已审核"))
        return Status::failure(QStringLiteral("订单已审核，要管理员才可以删除！"));
    return Status::success();
}

Status OrderPicker::deleteTicked(const QString &orderNo)
{
    if (Status s = checkDeletable(orderNo); !s)
        return s;
    const Status s = sql::run(m_db, QStringLiteral("DELETE FROM ddd WHERE 单据编号 = :djno AND 选择 = 1"),
                              {{QStringLiteral(":djno"), orderNo}});
    if (!s)
        return Status::failure(QStringLiteral("所选订单产品没有删除：") + s.error());
    return Status::success();
}
