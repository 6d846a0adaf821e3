#include "entry/lineprices.h"

#include "entry/linecalculator.h"
#include "store/sqlutil.h"

namespace lineprices
{

namespace
{

// With a code twice in sp the first product by 编号 gives the price, as in the picker's list.
QString productPriceSql(const QString &column, const QString &codeExpr)
{
    return QStringLiteral("(SELECT s.%1 FROM sp s WHERE s.编号 = (SELECT MIN(s2.编号) FROM sp s2 "
                          "WHERE s2.商品编号 = %2))")
        .arg(column, codeExpr);
}

} // namespace

QString customerPriceSql(const QString &codeExpr, const QString &customerMark)
{
    // Issuing a note remembers every line's 售价, also an empty one of a line priced per piece:
    // such a row is no price and must not hide the product's. Of several rows the first counts.
    return QStringLiteral("(SELECT k.客户价格 FROM khdj k WHERE k.id = (SELECT MIN(k2.id) FROM khdj k2 "
                          "WHERE k2.商品编号 = %1 AND k2.客户名称 = %2 AND k2.客户价格 IS NOT NULL))")
        .arg(codeExpr, customerMark);
}

Result<qint64> nextLineId(const QSqlDatabase &db)
{
    auto highest = sql::scalar(db, QStringLiteral("SELECT MAX(id) FROM cust_sp"));
    if (!highest)
        return highest.status();
    return static_cast<qint64>(sql::num(highest.value())) + 1;
}

Status settleNewLines(const QSqlDatabase &db, const QString &customerName, qint64 firstId)
{
    const QString code = QStringLiteral("cust_sp.商品编号");
    if (Status s = sql::run(
            db,
            QStringLiteral("UPDATE cust_sp SET 售价 = COALESCE(%1, %2), 平方价 = %3 "
                           "WHERE 客户名称 = :kmc2 AND id >= :first AND 售价 IS NULL AND 平方价 IS NULL "
                           "AND TRIM(COALESCE(商品编号, '')) <> ''")
                .arg(customerPriceSql(code, QStringLiteral(":kmc")),
                     productPriceSql(QStringLiteral("售价"), code),
                     productPriceSql(QStringLiteral("纸板单价"), code)),
            {{QStringLiteral(":kmc"), customerName},
             {QStringLiteral(":kmc2"), customerName},
             {QStringLiteral(":first"), firstId}});
        !s)
        return s;

    // As the grid computes a line it writes: lines with a quantity get their amount, carton lines
    // their area and piece price. The picker's lines (often many) have neither and are left be.
    auto counted = sql::rows(db,
                             QStringLiteral("SELECT id FROM cust_sp WHERE 客户名称 = :kmc AND id >= :first "
                                            "AND (COALESCE(数量, 0) <> 0 OR TRIM(COALESCE(类别, '')) <> '') "
                                            "ORDER BY id"),
                             {{QStringLiteral(":kmc"), customerName}, {QStringLiteral(":first"), firstId}});
    if (!counted)
        return counted.status();
    const LineCalculator calculator(db);
    for (const QVariantMap &line : counted.value())
        if (Status s = calculator.recomputeStored(line.value(QStringLiteral("id")).toInt()); !s)
            return s;
    return Status::success();
}

} // namespace lineprices
