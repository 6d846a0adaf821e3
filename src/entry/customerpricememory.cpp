#include "customerpricememory.h"

#include "settingsrecord.h"
#include "sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>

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
    while (lines.next()) {
        const QString code = lines.value(0).toString();
        if (code.trimmed().isEmpty())
            continue;
        const QVariant price = lines.value(1);
        const sql::Binds key{{QStringLiteral(":bh"), code}, {QStringLiteral(":kmc"), customerName}};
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
        Status s =
            sql::run(db,
                     QStringLiteral("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 售价, 长, 宽, 高, 备注,"
                                    " 纸板单价, 客户名称)"
                                    " VALUES (:bh, :mc, :gg, :dw, :sj, :c, :k, :g, :bz, :zbdj, :kmc)"),
                     {{QStringLiteral(":bh"), code},
                      {QStringLiteral(":mc"), r.value(1)},
                      {QStringLiteral(":gg"), r.value(2)},
                      {QStringLiteral(":dw"), r.value(3)},
                      {QStringLiteral(":sj"), r.value(4)},
                      {QStringLiteral(":c"), r.value(5)},
                      {QStringLiteral(":k"), r.value(6)},
                      {QStringLiteral(":g"), r.value(7)},
                      {QStringLiteral(":bz"), r.value(8)},
                      {QStringLiteral(":zbdj"), r.value(9)},
                      {QStringLiteral(":kmc"), customerName}});
        if (!s)
            return s;
    }
    return Status::success();
}

} // namespace customerpricememory
