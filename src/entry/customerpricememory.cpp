/*
 * Copies a customer's working lines from cust_sp into two other tables. RememberCustomerPrices
 * stores each line's 售价 as that customer's price for the product in khdj. AppendNewProducts, when
 * the 是否追加 setting is on, adds products whose code is not yet in sp. Both read the lines in id
 * order and stop at the first failing statement, returning its Status.
 */
#include "customerpricememory.h"

#include "settingsrecord.h"
#include "sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace customerpricememory
{

Status RememberCustomerPrices(const QSqlDatabase &db, const QString &customerName,
                              const QString &customerCode)
{
    QSqlQuery lines(db);
    if (Status s = sql::exec(
            lines, QStringLiteral("SELECT 商品编号, 售价 FROM cust_sp WHERE 客户名称 = :kmc ORDER BY id"),
            {{QStringLiteral(":kmc"), customerName}});
        !s)
        return s;
    // Blank codes are skipped, but the code is used untrimmed as the khdj key, unlike
    // AppendNewProducts, which trims it.
    while (lines.next()) {
        const QString code = lines.value(0).toString();
        if (code.trimmed().isEmpty())
            continue;
        const QVariant price = lines.value(1);
        const sql::Binds key{{QStringLiteral(":bh"), code}, {QStringLiteral(":kmc"), customerName}};
        // An existing price row for this product and customer is updated, otherwise a new one is
        // inserted with 客户编号. If two lines carry the same product, the first inserts and the later
        // one by id updates, so the later price wins.
        auto known = sql::scalar(
            db, QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 商品编号 = :bh AND 客户名称 = :kmc"), key);
        if (!known)
            return known.status();
        sql::Binds binds = key;
        binds.insert(QStringLiteral(":kjg"), price);
        Status s = Status::success();
        if (known.value().toInt() > 0) {
            s = sql::run(
                db,
                QStringLiteral("UPDATE khdj SET 客户价格 = :kjg WHERE 客户名称 = :kmc AND 商品编号 = :bh"),
                binds);
        } else {
            binds.insert(QStringLiteral(":khbh"), customerCode);
            s = sql::run(db,
                         QStringLiteral("INSERT INTO khdj (客户编号, 客户名称, 客户价格, 商品编号)"
                                        " VALUES (:khbh, :kmc, :kjg, :bh)"),
                         binds);
        }
        if (!s)
            return s;
    }
    return Status::success();
}

Status AppendNewProducts(const QSqlDatabase &db, const QString &customerName)
{
    // With the setting off nothing is read or written.
    if (!SettingsRecord::load(db).flag(QStringLiteral("是否追加")))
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
    const QSqlRecord productColumns = db.record(QStringLiteral("sp"));
    while (lines.next()) {
        const QString code = lines.value(0).toString().trimmed();
        if (code.isEmpty())
            continue;
        auto known = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sp WHERE 商品编号 = :bh"),
                                 {{QStringLiteral(":bh"), code}});
        if (!known)
            return known.status();
        // A code already in sp under any customer is left alone.
        if (known.value().toInt() > 0)
            continue;
        const QSqlRecord r = lines.record();
        sql::Binds binds{{QStringLiteral(":bh"), code}, {QStringLiteral(":kmc"), customerName}};
        QStringList columns{QStringLiteral("商品编号"), QStringLiteral("客户名称")};
        QStringList params{QStringLiteral(":bh"), QStringLiteral(":kmc")};
        // Field 0 is 商品编号, already bound trimmed as :bh, so copying starts at 1. Each column keeps
        // its name except 平方价, which goes to 纸板单价, and a column sp lacks is dropped. Parameters
        // are named by field index, so 售价 at index 4 binds as :c4.
        for (int i = 1; i < r.count(); ++i) {
            const QString from = r.fieldName(i);
            const QString to = from == QStringLiteral("平方价") ? QStringLiteral("纸板单价") : from;
            if (!productColumns.contains(to))
                continue;
            const QString param = QStringLiteral(":c%1").arg(i);
            columns << to;
            params << param;
            binds.insert(param, r.value(i));
        }
        Status s = sql::run(db,
                            QStringLiteral("INSERT INTO sp (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                            binds);
        if (!s)
            return s;
    }
    return Status::success();
}

} // namespace customerpricememory
