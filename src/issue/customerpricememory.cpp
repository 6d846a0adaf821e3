/*
 * Reads the customer's working lines in cust_sp and writes through the given connection only, with
 * no transaction of its own. RememberCustomerPrices sets khdj prices in two set-based statements,
 * updating first and then inserting what is still missing. AppendNewProducts goes through the
 * lines in id order and inserts one sp row for each trimmed code that sp lacks, copying only the
 * columns sp really has.
 */
#include "issue/customerpricememory.h"

#include "platform/sql/sqldialect.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace customerpricememory
{

Status RememberCustomerPrices(const QSqlDatabase &db, const QString &customerName,
                              const QString &customerCode)
{
    // Every working line of the customer with a product code, whether delivered or not; where a
    // code stands on several lines the last one's price is the one remembered. Two statements
    // for the whole set: prices already known are updated, the others inserted.
    const sql::Binds byCustomer{{QStringLiteral(":kmc"), customerName}};
    if (Status s = sql::run(
            db,
            QStringLiteral("UPDATE khdj SET 客户价格 = (SELECT c.售价 FROM cust_sp c WHERE c.客户名称 = :kmc"
                           " AND c.商品编号 = khdj.商品编号 ORDER BY c.id DESC LIMIT 1)"
                           " WHERE 客户名称 = :kmc AND 商品编号 IN (SELECT 商品编号 FROM cust_sp"
                           " WHERE 客户名称 = :kmc AND TRIM(商品编号) <> '')"),
            byCustomer);
        !s)
        return s;
    // The insert reuses :kmc and adds the customer code, which only new khdj rows carry.
    sql::Binds binds = byCustomer;
    binds.insert(QStringLiteral(":khbh"), customerCode);
    // c.id = MAX(d.id) keeps one line per code, the latest, matching the update's choice. NOT
    // EXISTS skips codes the update has just handled, so no customer–product pair is inserted
    // twice.
    return sql::run(db,
                    QStringLiteral("INSERT INTO khdj (客户编号, 客户名称, 客户价格, 商品编号)"
                                   " SELECT :khbh, :kmc, c.售价, c.商品编号 FROM cust_sp c"
                                   " WHERE c.客户名称 = :kmc AND TRIM(c.商品编号) <> ''"
                                   " AND c.id = (SELECT MAX(d.id) FROM cust_sp d WHERE d.客户名称 = :kmc"
                                   " AND d.商品编号 = c.商品编号)"
                                   " AND NOT EXISTS (SELECT 1 FROM khdj k WHERE k.商品编号 = c.商品编号"
                                   " AND k.客户名称 = :kmc)"
                                   " ORDER BY c.id"),
                    binds);
}

Status AppendNewProducts(const QSqlDatabase &db, const QString &customerName)
{
    // Reads the setting on every call; callers that already hold the settings use the overload
    // below.
    return AppendNewProducts(db, customerName, SettingsRecord::load(db).flag(QStringLiteral("是否追加")));
}

Status AppendNewProducts(const QSqlDatabase &db, const QString &customerName, bool switchedOn)
{
    if (!switchedOn)
        return Status::success();
    QSqlQuery lines(db);
    if (Status s =
            sql::exec(lines,
                      QStringLiteral("SELECT 商品编号, 名称, 规格型号, 单位, 售价, 长, 宽, 高, 备注, 平方价"
                                     " FROM cust_sp WHERE 客户名称 = :kmc ORDER BY id"),
                      {{QStringLiteral(":kmc"), customerName}});
        !s)
        return s;
    // Older product tables lack some of the copied columns (备注); those are left out.
    const QSqlRecord productColumns = SqlDialect::tableRecord(db, QStringLiteral("sp"));
    // sp is counted again for every line, inside the same connection. When a code repeats, its
    // first line (lowest id) inserts the product and the later lines find it and are skipped.
    while (lines.next()) {
        const QString code = lines.value(0).toString().trimmed();
        if (code.isEmpty())
            continue;
        auto known = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sp WHERE 商品编号 = :bh"),
                                 {{QStringLiteral(":bh"), code}});
        if (!known)
            return known.status();
        if (known.value().toInt() > 0)
            continue;
        const QSqlRecord r = lines.record();
        sql::Binds binds{{QStringLiteral(":bh"), code}, {QStringLiteral(":kmc"), customerName}};
        QStringList columns{QStringLiteral("商品编号"), QStringLiteral("客户名称")};
        QStringList params{QStringLiteral(":bh"), QStringLiteral(":kmc")};
        // Starts at 1 because column 0 is already bound as the trimmed code. 平方价 is renamed to
        // 纸板单价 before the check against sp.
        for (int i = 1; i < r.count(); ++i) {
            const QString from = r.fieldName(i);
            const QString to = from == QStringLiteral("平方价") ? QStringLiteral("纸板单价") : from;
            if (!productColumns.contains(to))
                continue;
            // Parameter names follow the column index, so each stays unique within one statement.
            const QString param = QStringLiteral(":c%1").arg(i);
            columns << to;
            params << param;
            binds.insert(param, r.value(i));
        }
        // The statement is built for each line because its column list depends on the sp record.
        Status s = sql::run(db,
                            QStringLiteral("INSERT INTO sp (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                            binds);
        // The first failure stops the loop; rows inserted before it are left to the caller's
        // transaction.
        if (!s)
            return s;
    }
    return Status::success();
}

} // namespace customerpricememory
