/*
 * Builds the SQL text and named bindings for the statistics windows, and runs their one write.
 * Each builder starts from a fixed SELECT with a trailing WHERE. It then appends optional filters
 * through addRange and addMatch, each of which adds an AND clause and its binding only when its
 * filter is set. It ends with an ORDER BY whose text comes from the dialect. The caller executes
 * the returned SqlText. saveProduct keeps only the editable columns, checks them with
 * TableRowWriter and updates one sp row inside a Transaction.
 */
#include "statistics/accountsquery.h"

#include "platform/core/datetext.h"
#include "platform/core/systemerror.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace accounts
{

namespace
{

// COALESCE keeps notes with an empty 状态. A NULL 状态 would make the comparison unknown and drop the
// note.
const QString NotVoid = QStringLiteral(" AND COALESCE(shd.状态, '') <> '已作废'");

// Adds both bounds together, inclusive at each end, and dereferences from and to only when
// range.applies() holds. The fixed :fd and :td names allow one range per query.
void addRange(SqlText &q, const DateRange &range, const QString &column)
{
    if (!range.applies())
        return;
    q.sql += QStringLiteral(" AND %1 >= :fd AND %1 <= :td").arg(column);
    q.bindings.insert(QStringLiteral(":fd"), datetext::iso(*range.from));
    q.bindings.insert(QStringLiteral(":td"), datetext::iso(*range.to));
}

// Empty text adds nothing. With part set, "abc" binds as "%abc%" and matches anywhere in the
// value; without it, the text binds as typed and must match the whole value. Each call in one
// query needs its own param name.
void addMatch(SqlText &q, const SqlDialect &dialect, const QString &column, const QString &param,
              const QString &text, bool part)
{
    if (text.isEmpty())
        return;
    q.sql += QStringLiteral(" AND %1 %2 %3").arg(column, dialect.like(), param);
    q.bindings.insert(param, part ? QLatin1Char('%') + text + QLatin1Char('%') : text);
}

} // namespace

// "WHERE 1=1" lets every appended filter begin with AND. The three sums are grouped and sorted by
// 客户名称.
SqlText customerAccounts(const DateRange &range, const QString &customer, const SqlDialect &dialect)
{
    SqlText q;
    q.sql = QStringLiteral("SELECT shd.客户名称, SUM(shd.总金额) AS 总金额, SUM(shd.已收金额) AS 已收金额,"
                           " SUM(shd.欠款金额) AS 欠款金额 FROM shd WHERE 1=1") +
            NotVoid;
    addRange(q, range, QStringLiteral("shd.日期2"));
    addMatch(q, dialect, QStringLiteral("shd.客户名称"), QStringLiteral(":skh"), customer, false);
    q.sql += QStringLiteral(" GROUP BY shd.客户名称 ORDER BY ") +
             dialect.orderTerm(QStringLiteral("shd.客户名称"), false);
    return q;
}

QStringList ageingFields()
{
    return {QStringLiteral("客户名称"), QStringLiteral("欠款金额"), QStringLiteral("账龄1"),
            QStringLiteral("账龄2"),    QStringLiteral("账龄3"),    QStringLiteral("账龄4")};
}

QStringList ageingTitles()
{
    return {QStringLiteral("客户名称"), QStringLiteral("欠款合计"), QStringLiteral("0-30天"),
            QStringLiteral("31-60天"),  QStringLiteral("61-90天"),  QStringLiteral("90天以上")};
}

SqlText ageing(const QDate &asOf, const QString &customer, const SqlDialect &dialect)
{
    SqlText q;
    // age is the dialect's day count between :asof and 日期2, repeated in each bucket. For example,
    // an age of 45 passes "> 30 AND <= 60" and lands only in 账龄2, and an age of 0 lands in 账龄1.
    const QString age = dialect.daysBetween(QStringLiteral(":asof"), QStringLiteral("shd.日期2"));
    // A NULL debt counts as 0, so the bucket CASEs and sums never turn NULL.
    const QString owed = QStringLiteral("COALESCE(shd.欠款金额, 0)");
    const auto bucket = [&](const QString &cond, const QString &name) {
        return QStringLiteral(", SUM(CASE WHEN %1 THEN %2 ELSE 0 END) AS %3").arg(cond, owed, name);
    };
    // Notes count from any date up to asOf, with no lower bound, and only while their debt is
    // nonzero. A negative debt therefore counts as well.
    q.sql =
        QStringLiteral("SELECT shd.客户名称, SUM(%1) AS 欠款金额").arg(owed) +
        bucket(age + QStringLiteral(" <= 30"), QStringLiteral("账龄1")) +
        bucket(age + QStringLiteral(" > 30 AND ") + age + QStringLiteral(" <= 60"), QStringLiteral("账龄2")) +
        bucket(age + QStringLiteral(" > 60 AND ") + age + QStringLiteral(" <= 90"), QStringLiteral("账龄3")) +
        bucket(age + QStringLiteral(" > 90"), QStringLiteral("账龄4")) +
        QStringLiteral(" FROM shd WHERE shd.日期2 <= :asof AND COALESCE(shd.欠款金额, 0) <> 0") + NotVoid;
    // One binding serves the :asof text used in every bucket and in the WHERE.
    q.bindings.insert(QStringLiteral(":asof"), datetext::iso(asOf));
    addMatch(q, dialect, QStringLiteral("shd.客户名称"), QStringLiteral(":skh"), customer, false);
    q.sql += QStringLiteral(" GROUP BY shd.客户名称 ORDER BY ") +
             dialect.orderTerm(QStringLiteral("shd.客户名称"), false);
    return q;
}

SqlText profit(const ProfitFilter &f, const SqlDialect &dialect)
{
    // Worked 利润: with 数量 10, 单价 5, 折扣 90 and 进价 3, the result is 10 × (5 × 90 / 100 − 3) = 15.
    // With 折扣 empty, the same line gives 10 × (5 − 3) = 20. The LEFT JOIN keeps a note with no
    // lines as one row with empty line fields.
    SqlText q;
    // The purchase price is read per line, so a code stored twice in sp does not double the line.
    const QString cost = QStringLiteral(
        "(SELECT sp.进价 FROM sp WHERE sp.商品编号 = shdsp.商品编号 ORDER BY sp.编号 LIMIT 1)");
    // A line's price per piece is its 单价 (平方价): typed for a line sold by the piece, worked out
    // from the board price (售价) for a carton line. A line without a 单价 was sold at its 售价.
    q.sql = QStringLiteral(
                "SELECT 日期2, 送货单号, 客户名称, 送货车牌, 业务员, 状态, 商品编号, 名称, 数量, 进价, 售价,"
                " 单价, 折扣,"
                " CASE WHEN 进价 IS NULL THEN NULL ELSE COALESCE(数量, 0) * ((CASE WHEN 折扣 IS NULL"
                " THEN 单价 ELSE 单价 * 折扣 / 100.0 END) - 进价) END AS 利润"
                " FROM (SELECT shd.日期2, shd.送货单号, shd.客户名称, shd.送货车牌, shd.业务员, shd.状态,"
                " shdsp.商品编号, shdsp.名称, shdsp.数量, shdsp.售价, shdsp.折扣, shdsp.id AS 行号,"
                " CASE WHEN COALESCE(shdsp.平方价, 0) <> 0 THEN shdsp.平方价 ELSE COALESCE(shdsp.售价, 0)"
                " END AS 单价, ") +
            cost +
            QStringLiteral(" AS 进价 FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号 WHERE 1=1") +
            NotVoid;
    // These filters land inside the inner SELECT, before the ") lines" closing added below. Unlike
    // the other builders, profit matches parts of values.
    addRange(q, f.range, QStringLiteral("shd.日期2"));
    addMatch(q, dialect, QStringLiteral("shd.客户名称"), QStringLiteral(":skh"), f.customer, true);
    addMatch(q, dialect, QStringLiteral("shd.送货车牌"), QStringLiteral(":scp"), f.plate, true);
    addMatch(q, dialect, QStringLiteral("shd.状态"), QStringLiteral(":szt"), f.status, true);
    addMatch(q, dialect, QStringLiteral("shd.业务员"), QStringLiteral(":syw"), f.salesperson, true);
    // Sorting by 行号, the shdsp id, keeps each note's lines in their stored order after customer
    // and note number.
    q.sql += QStringLiteral(") lines ORDER BY ") + dialect.orderTerm(QStringLiteral("客户名称"), false) +
             QStringLiteral(", 送货单号, 行号");
    return q;
}

// Any comparison with a NULL 库存 or limit is unknown, so such a row never lists. Rows are sorted by
// 类别, then 商品编号.
SqlText stockAlarm(StockAlarm which, const SqlDialect &dialect)
{
    SqlText q;
    q.sql = QStringLiteral("SELECT 编号, 商品编号, 名称, 单位, 库存, 库存下限, 库存上限, 售价, 进价, 折扣, "
                           "规格型号, 类别, 产地"
                           " FROM sp WHERE ") +
            (which == StockAlarm::BelowLower ? QStringLiteral("库存 < 库存下限")
                                             : QStringLiteral("库存 > 库存上限")) +
            QStringLiteral(" ORDER BY ") + dialect.orderTerm(QStringLiteral("类别"), false) +
            QStringLiteral(", 商品编号");
    return q;
}

QString stockAlarmTitle(StockAlarm which)
{
    return which == StockAlarm::BelowLower ? QStringLiteral("低于库存下限产品")
                                           : QStringLiteral("高于库存上限产品");
}

// The editable list is applied twice: once before checking, to drop unknown names, and again on
// what checked returns. Only those columns ever reach the SET.
Status saveProduct(const QSqlDatabase &db, const QVariant &key, const QVariantMap &fields)
{
    static const QStringList editable = {
        QStringLiteral("库存"), QStringLiteral("库存下限"), QStringLiteral("库存上限"),
        QStringLiteral("售价"), QStringLiteral("进价"),     QStringLiteral("折扣"),
        QStringLiteral("名称"), QStringLiteral("单位"),     QStringLiteral("规格型号"),
        QStringLiteral("类别"), QStringLiteral("产地")};
    QVariantMap given;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (editable.contains(it.key()))
            given.insert(it.key(), it.value());
    const Result<QVariantMap> checked =
        TableRowWriter(db, QStringLiteral("sp"), QStringLiteral("编号")).checked(given);
    if (!checked)
        return checked.status();
    QStringList sets;
    QVariantMap binds;
    // Placeholders are numbered rather than named after columns. For example, checked values for
    // 库存 and 售价 give "SET 库存 = :v0, 售价 = :v1" in the map's key order.
    int i = 0;
    for (auto it = checked.value().cbegin(); it != checked.value().cend(); ++it) {
        if (!editable.contains(it.key()))
            continue;
        const QString param = QStringLiteral(":v%1").arg(i++);
        sets << it.key() + QStringLiteral(" = ") + param;
        binds.insert(param, it.value());
    }
    // With nothing editable given, the call succeeds without opening a transaction.
    if (sets.isEmpty())
        return Status::success();
    const QString what = QStringLiteral("保存产品库存资料");
    Transaction t(db);
    // Each failure after this point goes through rolledBack with the same label.
    if (!t.active())
        return rolledBack(what, Status::failure(t.error()));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE sp SET ") + sets.join(QStringLiteral(", ")) +
                  QStringLiteral(" WHERE 编号 = :key"));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    query.bindValue(QStringLiteral(":key"), key);
    if (!query.exec())
        return rolledBack(what, Status::failure(systemerror::told(query.lastError().text())));
    if (!t.commit())
        return rolledBack(what, Status::failure(t.error()));
    return Status::success();
}

// The LEFT JOIN keeps a purM note that has no purd lines. Supplier and product match whole values,
// and rows sort by date, supplier, note and line ID.
SqlText purchaseReconciliation(const PurchaseFilter &f, const SqlDialect &dialect)
{
    SqlText q;
    q.sql = QStringLiteral(
        "SELECT purM.日期, purM.单据编号, purM.供应商, purM.仓库名称, purM.工号, purd.商品编号, purd.名称,"
        " purd.规格型号, purd.单位, purd.数量, purd.进价, purd.折扣, purd.金额, purd.类别, purd.产地,"
        " purd.备注 FROM purM LEFT JOIN purd ON purM.单据编号 = purd.单据编号 WHERE 1=1");
    addRange(q, f.range, QStringLiteral("purM.日期"));
    addMatch(q, dialect, QStringLiteral("purM.供应商"), QStringLiteral(":gys"), f.supplier, false);
    addMatch(q, dialect, QStringLiteral("purd.名称"), QStringLiteral(":hp"), f.product, false);
    q.sql += QStringLiteral(" ORDER BY purM.日期, ") +
             dialect.orderTerm(QStringLiteral("purM.供应商"), false) +
             QStringLiteral(", purM.单据编号, purd.ID");
    return q;
}

} // namespace accounts
