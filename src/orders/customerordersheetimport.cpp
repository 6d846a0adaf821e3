/*
 * Copies a customer's order sheet into the working lines table cust_sp under one psid. Each row is
 * matched to a product in sp by name, unit and customer, priced from that product's 售价 and
 * inserted. Everything runs in one transaction that is committed only after every row has been
 * written.
 */
#include "orders/customerordersheetimport.h"

#include "platform/core/numbertext.h"
#include "platform/core/rounding.h"
#include "platform/sheet/sheet.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace
{

// Turns a UTF-16 literal into a QString for the Chinese column names.
QString f(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

Result<CustomerOrderSheetImport::Outcome>
CustomerOrderSheetImport::intoWorkingLines(int psid, const QString &customerName, const Sheet &sheet,
                                           const Progress &progress) const
{
    const QString what = QStringLiteral("导入客户订单");
    // All four columns must exist before the transaction starts; the first missing one is named in
    // the message.
    for (const char16_t *needed : {u"名称", u"单位", u"客户名称", u"数量"})
        if (!sheet.hasColumn(f(needed)))
            return Status::failure(QStringLiteral("表格中没有“%1”列。").arg(f(needed)));

    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    // When a hold is set, it is claimed inside the transaction; if the claim fails, the import
    // returns before any row is read.
    if (m_hold)
        if (Status s = m_hold->claim(psid, QStringLiteral("%1，订单没有导入。")); !s)
            return s;
    Outcome outcome;
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        // Several products may match. ORDER BY 编号 makes the first one, which is the one taken, the
        // same every time.
        auto product = sql::rows(m_db,
                                 QStringLiteral("SELECT 商品编号, 名称, 单位, 规格型号, 售价, 类别 FROM sp "
                                                "WHERE 名称 = :smc AND 单位 = :sdw AND 客户名称 = :skh "
                                                "ORDER BY 编号"),
                                 {{QStringLiteral(":smc"), sheet.value(r, f(u"名称")).trimmed()},
                                  {QStringLiteral(":sdw"), sheet.value(r, f(u"单位")).trimmed()},
                                  {QStringLiteral(":skh"), sheet.value(r, f(u"客户名称")).trimmed()}});
        if (!product)
            return rolledBack(what, product.status());
        // Progress counts every row, skipped ones included; for example, 3 of 10 after the third
        // row.
        if (progress)
            progress(r + 1, total);
        if (product.value().isEmpty()) {
            ++outcome.skipped;
            continue;
        }
        const QVariantMap &p = product.value().first();
        QVariant quantity;
        const QString quantityText = sheet.value(r, f(u"数量")).trimmed();
        if (!quantityText.isEmpty()) {
            const std::optional<double> q = numbertext::parse(quantityText);
            // r + 2 turns the zero-based data row into the sheet's row number below its heading,
            // so r = 0 is reported as row 2.
            if (!q)
                return rolledBack(
                    what, Status::failure(
                              QStringLiteral("第%1行“数量”列不是数字：“%2”。").arg(r + 2).arg(quantityText)));
            // An empty or zero quantity is stored as null.
            if (*q != 0)
                quantity = *q;
        }
        const QVariant price = p.value(f(u"售价"));
        // The amount is left null when the product has no price; otherwise it is price × quantity
        // rounded to cents.
        QVariant amount;
        if (!price.isNull())
            amount = rounding::roundCents(sql::num(price) * sql::num(quantity));
        // Empty 名称 or 单位 texts are stored as null rather than as empty strings.
        const auto text = [&p](const char16_t *column) {
            const QVariant v = p.value(f(column));
            return v.toString().isEmpty() ? QVariant() : v;
        };
        // The row's 客户名称 only selects the product; the line is stored under customerName.
        if (Status s = sql::run(
                m_db,
                QStringLiteral("INSERT INTO cust_sp (psid, 客户名称, 商品编号, 规格型号, 名称, 单位, "
                               "数量, 售价, 金额, 类别) VALUES (:psid, :kh, :bh, :gg, :mc, :dw, "
                               ":sl, :sj, :je, :lb)"),
                {{QStringLiteral(":psid"), psid},
                 {QStringLiteral(":kh"), customerName},
                 {QStringLiteral(":bh"), p.value(f(u"商品编号"))},
                 {QStringLiteral(":gg"), p.value(f(u"规格型号"))},
                 {QStringLiteral(":mc"), text(u"名称")},
                 {QStringLiteral(":dw"), text(u"单位")},
                 {QStringLiteral(":sl"), quantity},
                 {QStringLiteral(":sj"), price},
                 {QStringLiteral(":je"), amount},
                 {QStringLiteral(":lb"), p.value(f(u"类别"))}});
            !s)
            return rolledBack(what, s);
        ++outcome.added;
    }
    if (!tx.commit())
        return tx.failure(what);
    return outcome;
}
