/*
 * Keeps a per-session copy of the product table sp in the scratch table xzcp, priced for one
 * customer, and turns its ticked rows into working lines in cust_sp. fillScratch and listQuery are
 * static so other code can refill the list or build the same SELECT inside its own transaction.
 * The grid's edits reach xzcp through writeTick, and bulk ticks through setTicked and tickAll.
 * confirm copies the ticks out in one transaction that also checks the hold and settles prices.
 * Every statement filters on 会话, so one session's refill, ticks and unticks leave other sessions'
 * rows alone.
 */
#include "entry/productpicker.h"

#include "entry/lineprices.h"
#include "platform/sql/sqldialect.h"
#include "store/clerkscratch.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

// The LIKE keyword comes from the database's dialect, and the same operator is used on both code
// and name.
QString searchCondition(const QSqlDatabase &db)
{
    return QStringLiteral("((xzcp.商品编号 %1 :lc) OR (xzcp.名称 %1 :lc2))").arg(SqlDialect::of(db).like());
}

// Each occurrence in searchCondition has its own placeholder, so the one pattern is bound twice;
// for "  ab " both get "%ab%".
sql::Binds searchBinds(const QString &search)
{
    const QString pattern = QLatin1Char('%') + search.trimmed() + QLatin1Char('%');
    return {{QStringLiteral(":lc"), pattern}, {QStringLiteral(":lc2"), pattern}};
}

} // namespace

// The delete comes first, so a refill replaces the session's rows rather than adding a second
// copy, and every row starts unticked with 选择 = 0.
Status ProductPicker::fillScratch(const QSqlDatabase &db, const QString &session, const QString &customerName)
{
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM xzcp WHERE 会话 = :s"),
                            {{QStringLiteral(":s"), session}});
        !s)
        return s;
    // 拼音码 and 五笔码 come along so that the code field can find a product by them. A database
    // without a remark column in sp gives empty remarks.
    const QString remark = SqlDialect::tableRecord(db, QStringLiteral("sp")).contains(QStringLiteral("备注"))
                               ? QStringLiteral("sp.备注")
                               : QStringLiteral("NULL");
    // %1 is either the sp.备注 column or the literal NULL chosen above, so the same statement works
    // on both kinds of database.
    const QString fill =
        QStringLiteral("INSERT INTO xzcp (商品编号, 名称, 规格型号, 单位, 售价, 客户名称, 备注, "
                       "长, 宽, 高, 参数1, 参数2, 纸板单价, 拼音码, 五笔码, 选择, 会话, 建立时间) "
                       "SELECT sp.商品编号, sp.名称, sp.规格型号, sp.单位, sp.售价, NULL, %1, "
                       "sp.长, sp.宽, sp.高, sp.参数1, sp.参数2, sp.纸板单价, "
                       "sp.拼音码, sp.五笔码, 0, :s, :t FROM sp ORDER BY sp.编号")
            .arg(remark);
    if (Status s = sql::run(db, fill,
                            {{QStringLiteral(":s"), session}, {QStringLiteral(":t"), clerkscratch::stamp()}});
        !s)
        return s;
    // Prices are applied only after the insert, so rows without a customer price keep sp's 售价 and
    // a null 客户名称.
    return applyCustomerPrices(db, session, customerName);
}

// The WHERE clause runs the same price expression as the SET clause, so only rows where it yields
// a value are changed. Each use needs its own placeholder, which is why the name is bound three
// times, as :kmc, :kmc2 and :kmc3.
Status ProductPicker::applyCustomerPrices(const QSqlDatabase &db, const QString &session,
                                          const QString &customerName)
{
    // The list shows the price a line of the product takes (lineprices).
    const auto customerPrice = [](const QString &mark) {
        return lineprices::customerPriceSql(QStringLiteral("xzcp.商品编号"), mark);
    };
    return sql::run(
        db,
        QStringLiteral("UPDATE xzcp SET 客户名称 = :kmc, 售价 = %1 WHERE 会话 = :s AND %2 IS NOT NULL")
            .arg(customerPrice(QStringLiteral(":kmc2")), customerPrice(QStringLiteral(":kmc3"))),
        {{QStringLiteral(":s"), session},
         {QStringLiteral(":kmc"), customerName},
         {QStringLiteral(":kmc2"), customerName},
         {QStringLiteral(":kmc3"), customerName}});
}

// The delete, insert and price update commit together; any failure returns before commit, leaving
// the transaction uncommitted.
Status ProductPicker::refill(const QString &customerName)
{
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("准备产品列表"));
    if (Status s = fillScratch(m_db, m_session, customerName); !s)
        return Status::failure(QStringLiteral("产品列表没有准备好：") + s.error());
    if (!tx.commit())
        return tx.failure(QStringLiteral("准备产品列表"));
    return Status::success();
}

// binds may be null when only the text is wanted. Sorting by id after 商品编号 keeps rows with the
// same code in insertion order.
QString ProductPicker::listQuery(const QSqlDatabase &db, const QString &session, const QString &search,
                                 QVariantMap *binds)
{
    QString text = QStringLiteral("SELECT * FROM xzcp WHERE 会话 = :s");
    sql::Binds own{{QStringLiteral(":s"), session}};
    // A search of only spaces counts as empty and lists every row of the session.
    if (!search.trimmed().isEmpty()) {
        text += QStringLiteral(" AND ") + searchCondition(db);
        own.insert(searchBinds(search));
    }
    if (binds)
        *binds = own;
    return text + QStringLiteral(" ORDER BY 商品编号, id");
}

Result<QList<QSqlRecord>> ProductPicker::list(const QString &search) const
{
    sql::Binds binds;
    const QString text = listQuery(m_db, m_session, search, &binds);
    return sql::records(m_db, text, binds);
}

// Only the 选择 field is passed as writable, so other columns in fields are not written by this
// route.
Result<QVariantMap> ProductPicker::writeTick(const QVariantMap &fields, bool isNew) const
{
    return m_ticks.update(fields, isNew, {QStringLiteral("选择")});
}

// The session filter keeps an id from another session's rows from being ticked here.
Status ProductPicker::setTicked(int id, bool ticked)
{
    return sql::run(m_db, QStringLiteral("UPDATE xzcp SET 选择 = :v WHERE id = :id AND 会话 = :s"),
                    {{QStringLiteral(":v"), ticked ? 1 : 0},
                     {QStringLiteral(":id"), id},
                     {QStringLiteral(":s"), m_session}});
}

// The search binds come first and :v and :s are added after; the keys differ, so nothing is
// overwritten.
Status ProductPicker::tickAll(const QString &search, bool ticked)
{
    QString text = QStringLiteral("UPDATE xzcp SET 选择 = :v WHERE 会话 = :s");
    sql::Binds binds;
    if (!search.trimmed().isEmpty()) {
        text += QStringLiteral(" AND ") + searchCondition(m_db);
        binds = searchBinds(search);
    }
    binds.insert(QStringLiteral(":v"), ticked ? 1 : 0);
    binds.insert(QStringLiteral(":s"), m_session);
    return sql::run(m_db, text, binds);
}

// The hold check, the copy, the price settling and the untick all happen in one transaction, so a
// failure at any step adds no lines.
Result<int> ProductPicker::confirm(int psid, const QString &customerName)
{
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("加入所选产品"));
    // Without a hold set, lines are added with no ownership check.
    if (m_hold)
        if (Status s = m_hold->claim(psid, QStringLiteral("%1，所选产品没有加入送货清单。")); !s)
            return s;
    // The next line id is read before the INSERT, so it marks where this call's lines begin, and
    // settleNewLines is given it.
    const auto firstId = lineprices::nextLineId(m_db);
    if (!firstId)
        return Status::failure(QStringLiteral("所选产品没有加入送货清单：") + firstId.error());
    QSqlQuery q(m_db);
    if (Status s =
            sql::exec(q,
                      QStringLiteral("INSERT INTO cust_sp (商品编号, 名称, 规格型号, 单位, 备注, 客户名称, "
                                     "长, 宽, 高, 参数1, 参数2, psid) "
                                     "SELECT xzcp.商品编号, xzcp.名称, xzcp.规格型号, xzcp.单位, "
                                     "xzcp.备注, :khmc, xzcp.长, xzcp.宽, xzcp.高, xzcp.参数1, xzcp.参数2, "
                                     ":psid FROM xzcp WHERE xzcp.会话 = :s AND xzcp.选择 = 1 "
                                     "ORDER BY xzcp.商品编号, xzcp.id"),
                      {{QStringLiteral(":khmc"), customerName},
                       {QStringLiteral(":psid"), psid},
                       {QStringLiteral(":s"), m_session}});
        !s)
        return Status::failure(QStringLiteral("所选产品没有加入送货清单：") + s.error());
    // The driver's affected-row count is taken as the number of lines added; with nothing ticked
    // it is 0 and the call still succeeds.
    const int added = q.numRowsAffected();
    if (Status s = lineprices::settleNewLines(m_db, customerName, firstId.value()); !s)
        return Status::failure(QStringLiteral("所选产品没有加入送货清单：") + s.error());
    // Only rows still ticked are updated, and this happens after the copy so the ticks are not
    // lost if the INSERT fails.
    if (Status s = sql::run(m_db, QStringLiteral("UPDATE xzcp SET 选择 = 0 WHERE 会话 = :s AND 选择 <> 0"),
                            {{QStringLiteral(":s"), m_session}});
        !s)
        return Status::failure(QStringLiteral("所选产品没有加入送货清单：") + s.error());
    if (!tx.commit())
        return tx.failure(QStringLiteral("加入所选产品"));
    return added;
}
