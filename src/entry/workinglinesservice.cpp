/*
 * Holds the entry tab's data operations on one customer: header fields in cust, working lines in
 * cust_sp, and the received and owed amounts. Each call that writes first claims the customer's
 * list with a WorkingListHold inside a transaction, mostly through held(); a refused claim reports
 * NotYours and nothing is written. Reads such as customer, lines and workingTotal take no claim.
 * The amounts follow one path: totalOf reads the stored amounts and sums the lines, owedFor
 * subtracts the received amount, and writeAmounts saves them only if they changed.
 */
#include "entry/workinglinesservice.h"
#include "platform/core/numbertext.h"

#include "entry/lineprices.h"
#include "entry/productpicker.h"
#include "platform/core/capitals.h"
#include "platform/core/rounding.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "store/workinglisthold.h"

#include <QSqlQuery>

namespace
{

// The owed amount as the box shows it: general format, 15 significant digits.
double generalFormat(double v)
{
    // For example 0.3 − 0.1 is 0.19999999999999998 in a double; printed with 15 significant digits
    // it reads "0.2", and that is the value kept.
    return QString::number(v, 'g', 15).toDouble();
}

// A write refused because another clerk has taken the customer's list over.
const QString NotYours =
    QStringLiteral("%1，您的修改没有保存。\n这张单现在只能查看；要接着开单，请按“接手开单”。");

} // namespace

// The claim is made with a fresh hold inside the open transaction, so the ownership check and the
// write commit together. Any failed step returns before commit.
template <typename T, typename Claim, typename Write>
Result<T> WorkingLinesService::held(const QString &what, Claim &&claim, Write &&write)
{
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    if (Status s = claim(WorkingListHold(m_ctx)); !s)
        return s;
    Result<T> written = write();
    if (!written)
        return written;
    if (!tx.commit())
        return tx.failure(what);
    return written;
}

// The list of allowed columns guards writeHeader, whose keys are spliced into the SQL text.
const QStringList &WorkingLinesService::headerColumns()
{
    static const QStringList columns{
        QStringLiteral("客户编号"), QStringLiteral("送货地址"), QStringLiteral("联系电话"),
        QStringLiteral("手机"),     QStringLiteral("联系人"),   QStringLiteral("备注"),
        QStringLiteral("送货车牌"), QStringLiteral("开票方式"), QStringLiteral("发货方式"),
        QStringLiteral("收款方式"), QStringLiteral("业务员"),   QStringLiteral("订单号码")};
    return columns;
}

Result<QSqlRecord> WorkingLinesService::customer(int psid) const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, QStringLiteral("SELECT * FROM cust WHERE psid = :id"),
                             {{QStringLiteral(":id"), psid}});
        !s)
        return s;
    // An id that matches no row is reported as a missing customer rather than as an empty record.
    if (!q.next())
        return Status::failure(QStringLiteral("找不到所选的客户，请重新选择客户。"));
    return q.record();
}

Status WorkingLinesService::writeHeader(int psid, const QVariantMap &values)
{
    if (values.isEmpty())
        return Status::success();
    // Placeholders are numbered in the map's key order, for example "备注 = :v0, 手机 = :v1"; any key
    // not in the list fails before the transaction opens.
    QStringList sets;
    sql::Binds binds{{QStringLiteral(":id"), psid}};
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        if (!headerColumns().contains(it.key()))
            return Status::failure(QStringLiteral("客户资料中没有“%1”这一项。").arg(it.key()));
        sets << QStringLiteral("%1 = :v%2").arg(it.key()).arg(i);
        binds.insert(QStringLiteral(":v%1").arg(i), it.value());
    }
    // Only the status is kept; the bool result just satisfies held's Result type.
    return held<bool>(
               QStringLiteral("保存客户资料"),
               [psid](const WorkingListHold &hold) { return hold.claim(psid, NotYours); },
               [&]() -> Result<bool> {
                   const Status s = sql::run(m_db,
                                             QStringLiteral("UPDATE cust SET %1 WHERE psid = :id")
                                                 .arg(sets.join(QStringLiteral(", "))),
                                             binds);
                   if (!s)
                       return Status::failure(QStringLiteral("客户资料没有保存：") + s.error());
                   return true;
               })
        .status();
}

Result<QList<QSqlRecord>> WorkingLinesService::lines(const QString &customerName) const
{
    return sql::records(m_db, QStringLiteral("SELECT * FROM cust_sp WHERE 客户名称 = :kh ORDER BY id"),
                        {{QStringLiteral(":kh"), customerName}});
}

// Refills the scratch list for this customer inside the transaction, then matches the trimmed text
// by code, name, 拼音码 or 五笔码. Exactly one match adds a line; several set SeveralMatches; none
// leaves picked as built. Either way the refill commits.
Result<WorkingLinesService::Picked> WorkingLinesService::pickByCode(int psid, const QString &customerName,
                                                                    const QString &code)
{
    Picked picked;
    const QString text = code.trimmed();
    // An empty or blank code returns before any transaction, hold or refill.
    if (text.isEmpty())
        return picked;

    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("按编号加入产品"));
    if (Status s = WorkingListHold(m_ctx).claim(psid, NotYours); !s)
        return s;
    if (Status s = ProductPicker::fillScratch(m_db, m_ctx.session, customerName); !s)
        return Status::failure(QStringLiteral("产品没有加入送货清单：") + s.error());

    // Two rows are enough to tell one match from several, so the dialect's limit caps the read at
    // two.
    const QString like = SqlDialect::of(m_db).like();
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    const auto read = sql::records(
        m_db,
        QStringLiteral("SELECT * FROM xzcp WHERE 会话 = :s AND ((商品编号 %1 :bh) OR (名称 %1 :mc) OR "
                       "(拼音码 %1 :pym) OR (五笔码 %1 :wbm)) ORDER BY 商品编号, id %2")
            .arg(like, SqlDialect::of(m_db).limit(2)),
        {{QStringLiteral(":s"), m_ctx.session},
         {QStringLiteral(":bh"), pattern},
         {QStringLiteral(":mc"), pattern},
         {QStringLiteral(":pym"), pattern},
         {QStringLiteral(":wbm"), pattern}});
    if (!read)
        return read.status();
    const QList<QSqlRecord> &found = read.value();

    if (found.size() == 1) {
        const QSqlRecord &p = found.first();
        QVariant pieceUnitPrice;
        // With 售价 12 and 单位数量 7 the piece price is 12 / 7 = 1.714…, rounded to 1.71; a null or
        // zero count leaves it null, and then 单位数量 is stored as null too.
        const QVariant perPackage = p.value(QStringLiteral("单位数量"));
        if (!perPackage.isNull() && sql::num(perPackage) != 0)
            pieceUnitPrice =
                rounding::roundTo(sql::num(p.value(QStringLiteral("售价"))) / sql::num(perPackage), 2);
        QSqlQuery insert(m_db);
        if (Status s = sql::exec(
                insert,
                SqlDialect::of(m_db).returning(
                    QStringLiteral("INSERT INTO cust_sp (psid, 客户名称, 商品编号, 名称, 规格型号, 单位, "
                                   "类别, 产地, 长, 宽, 高, 参数1, 参数2, 数量, 散数单价, 单位数量) "
                                   "VALUES (:psid, :kh, :bh, :mc, :gg, :dw, :lb, :cd, :c, :k, :g, "
                                   ":p1, :p2, 1, :ssdj, :dwsl)"),
                    QStringLiteral("id")),
                {{QStringLiteral(":psid"), psid},
                 {QStringLiteral(":kh"), customerName},
                 {QStringLiteral(":bh"), p.value(QStringLiteral("商品编号"))},
                 {QStringLiteral(":mc"), p.value(QStringLiteral("名称"))},
                 {QStringLiteral(":gg"), p.value(QStringLiteral("规格型号"))},
                 {QStringLiteral(":dw"), p.value(QStringLiteral("单位"))},
                 {QStringLiteral(":lb"), p.value(QStringLiteral("类别"))},
                 {QStringLiteral(":cd"), p.value(QStringLiteral("产地"))},
                 {QStringLiteral(":c"), p.value(QStringLiteral("长"))},
                 {QStringLiteral(":k"), p.value(QStringLiteral("宽"))},
                 {QStringLiteral(":g"), p.value(QStringLiteral("高"))},
                 {QStringLiteral(":p1"), p.value(QStringLiteral("参数1"))},
                 {QStringLiteral(":p2"), p.value(QStringLiteral("参数2"))},
                 {QStringLiteral(":ssdj"), pieceUnitPrice},
                 {QStringLiteral(":dwsl"), pieceUnitPrice.isNull() ? QVariant() : perPackage}});
            !s)
            return Status::failure(QStringLiteral("产品没有加入送货清单：") + s.error());
        picked.kind = Picked::Kind::Added;
        // The new id comes from the dialect's RETURNING support and is also where settleNewLines
        // starts for this single line.
        picked.lineId = SqlDialect::of(m_db).insertedId(insert).toInt();
        if (Status s = lineprices::settleNewLines(m_db, customerName, picked.lineId); !s)
            return Status::failure(QStringLiteral("产品没有加入送货清单：") + s.error());
    } else if (found.size() > 1) {
        picked.kind = Picked::Kind::SeveralMatches;
    }
    if (!tx.commit())
        return tx.failure(QStringLiteral("按编号加入产品"));
    return picked;
}

// Adds a line with only psid and 客户名称 set and returns its id.
Result<int> WorkingLinesService::addEmptyLine(int psid, const QString &customerName)
{
    return held<int>(
        QStringLiteral("增加送货清单记录"),
        [psid](const WorkingListHold &hold) { return hold.claim(psid, NotYours); },
        [&]() -> Result<int> {
            QSqlQuery q(m_db);
            const SqlDialect dialect = SqlDialect::of(m_db);
            if (Status s =
                    sql::exec(q,
                              dialect.returning(
                                  QStringLiteral("INSERT INTO cust_sp (psid, 客户名称) VALUES (:psid, :kh)"),
                                  QStringLiteral("id")),
                              {{QStringLiteral(":psid"), psid}, {QStringLiteral(":kh"), customerName}});
                !s)
                return Status::failure(QStringLiteral("没有增加送货清单记录：") + s.error());
            return dialect.insertedId(q).toInt();
        });
}

WorkingLinesService::WorkingLinesService(const AppContext &ctx)
    : m_ctx(ctx), m_db(ctx.db()), m_lineWriter(ctx.db(), QStringLiteral("cust_sp"), QStringLiteral("id"))
{
}

// Claims by customer name because the picked line carries 客户名称; after the write, settleNewLines
// sets the line's price from its stored id.
Result<int> WorkingLinesService::addPickedLine(const QVariantMap &line)
{
    // The product's list price the pick copied gives way to the price every road takes.
    QVariantMap fields = line;
    fields.remove(QStringLiteral("售价"));
    fields.remove(QStringLiteral("平方价"));
    const QString customerName = fields.value(QStringLiteral("客户名称")).toString();
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("加入所选产品"));
    if (Status s = WorkingListHold(m_ctx).claimByName(customerName, NotYours); !s)
        return s;
    auto stored = m_lineWriter.write(fields, true);
    if (!stored)
        return Status::failure(QStringLiteral("产品没有加入送货清单：") + stored.error());
    const int id = stored.value().value(QStringLiteral("id")).toInt();
    if (Status s = lineprices::settleNewLines(m_db, customerName, id); !s)
        return Status::failure(QStringLiteral("产品没有加入送货清单：") + s.error());
    if (!tx.commit())
        return tx.failure(QStringLiteral("加入所选产品"));
    return id;
}

// A new line has no id yet, so it is claimed by its customer name; an existing line is claimed
// through its id.
Result<QVariantMap> WorkingLinesService::writeLine(const QVariantMap &fields, bool isNew)
{
    return held<QVariantMap>(
        QStringLiteral("保存送货清单记录"),
        [&](const WorkingListHold &hold) {
            return isNew ? hold.claimByName(fields.value(QStringLiteral("客户名称")).toString(), NotYours)
                         : hold.claimByLine(fields.value(QStringLiteral("id")).toInt(), NotYours);
        },
        [&] { return m_lineWriter.write(fields, isNew); });
}

Status WorkingLinesService::deleteLine(int lineId)
{
    return held<bool>(
               QStringLiteral("删除送货清单记录"),
               [lineId](const WorkingListHold &hold) { return hold.claimByLine(lineId, NotYours); },
               [&]() -> Result<bool> {
                   const Status s = sql::run(m_db, QStringLiteral("DELETE FROM cust_sp WHERE id = :id"),
                                             {{QStringLiteral(":id"), lineId}});
                   if (!s)
                       return Status::failure(QStringLiteral("送货清单记录没有删除：") + s.error());
                   return true;
               })
        .status();
}

// Removes every working line of the customer, matched by name, as one held write.
Status WorkingLinesService::deleteAll(const QString &customerName)
{
    return held<bool>(
               QStringLiteral("删除送货清单记录"),
               [&](const WorkingListHold &hold) { return hold.claimByName(customerName, NotYours); },
               [&]() -> Result<bool> {
                   const Status s =
                       sql::run(m_db, QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :ckh"),
                                {{QStringLiteral(":ckh"), customerName}});
                   if (!s)
                       return Status::failure(QStringLiteral("送货清单记录没有删除：") + s.error());
                   return true;
               })
        .status();
}

// The sum is rounded to four places; a customer with no lines gives SQL's NULL sum, which is
// passed through sql::num.
Result<double> WorkingLinesService::workingTotal(const QString &customerName) const
{
    auto r = sql::scalar(m_db, QStringLiteral("SELECT SUM(金额) FROM cust_sp WHERE 客户名称 = :kh"),
                         {{QStringLiteral(":kh"), customerName}});
    if (!r)
        return r.status();
    return rounding::roundTo(sql::num(r.value()), 4);
}

QString WorkingLinesService::capitalsText(double total)
{
    return QStringLiteral("人民币") + AmountToCapitals(total);
}

// stored is optional; when given, it gets the row's amounts before the lines are summed by the
// row's 客户名称.
Result<double> WorkingLinesService::totalOf(int psid, StoredAmounts *stored) const
{
    auto row = customer(psid);
    if (!row)
        return row.status();
    if (stored)
        *stored = {row.value().value(QStringLiteral("已收金额")),
                   row.value().value(QStringLiteral("欠款金额"))};
    return workingTotal(row.value().value(QStringLiteral("客户名称")).toString());
}

// Two nulls count as equal; a null and a number never do, and numbers are compared after sql::num.
// The hold is claimed only when something changed.
Status WorkingLinesService::writeAmounts(int psid, const StoredAmounts &stored, const QVariant &received,
                                         double owed)
{
    // Leaving a cell refreshes the owed amount; the customer row is written only when it moves.
    const auto same = [](const QVariant &a, const QVariant &b) {
        return a.isNull() == b.isNull() && (a.isNull() || sql::num(a) == sql::num(b));
    };
    if (same(stored.received, received) && same(stored.owed, owed))
        return Status::success();
    return held<bool>(
               QStringLiteral("保存已收款和欠款"),
               [psid](const WorkingListHold &hold) { return hold.claim(psid, NotYours); },
               [&]() -> Result<bool> {
                   const Status s = sql::run(
                       m_db,
                       QStringLiteral("UPDATE cust SET 已收金额 = :ys, 欠款金额 = :qk WHERE psid = :id"),
                       {{QStringLiteral(":ys"), received},
                        {QStringLiteral(":qk"), owed},
                        {QStringLiteral(":id"), psid}});
                   if (!s)
                       return Status::failure(QStringLiteral("已收款和欠款没有保存：") + s.error());
                   return true;
               })
        .status();
}

namespace
{
// The typed received amount: null for an empty box, no value for text that is not a number.
std::optional<QVariant> receivedValue(const QString &receivedText)
{
    // An empty box gives a null received amount, so no payment is stored rather than zero; text
    // that numbertext::parse rejects gives no value.
    const QString text = receivedText.trimmed();
    if (text.isEmpty())
        return QVariant();
    const std::optional<double> value = numbertext::parse(text);
    if (!value)
        return std::nullopt;
    return QVariant(*value);
}

Status notAnAmount(const QString &receivedText)
{
    return Status::failure(QStringLiteral("本单已收款“%1”不是有效的金额，请输入数字。").arg(receivedText));
}
} // namespace

// The subtraction result is passed through generalFormat, so 0.3 − 0.1 comes back as 0.2.
double WorkingLinesService::owedFor(double total, const QVariant &received)
{
    return generalFormat(total - sql::num(received));
}

Result<double> WorkingLinesService::owedFor(double total, const QString &receivedText)
{
    const std::optional<QVariant> received = receivedValue(receivedText);
    if (!received)
        return notAnAmount(receivedText);
    return owedFor(total, *received);
}

// The text is checked before the customer is read, so an invalid amount fails without any query or
// write.
Result<double> WorkingLinesService::setReceived(int psid, const QString &receivedText)
{
    const std::optional<QVariant> received = receivedValue(receivedText);
    if (!received)
        return notAnAmount(receivedText);
    StoredAmounts stored;
    auto total = totalOf(psid, &stored);
    if (!total)
        return total.status();
    const auto owed = owedFor(total.value(), receivedText);
    if (!owed)
        return owed;
    if (Status s = writeAmounts(psid, stored, *received, owed.value()); !s)
        return s;
    return owed;
}

// The stored received amount is kept; only the owed amount is recalculated from the current lines
// and saved if it moved.
Result<double> WorkingLinesService::refreshOwed(int psid)
{
    StoredAmounts stored;
    auto total = totalOf(psid, &stored);
    if (!total)
        return total.status();
    const double owed = owedFor(total.value(), stored.received);
    if (Status s = writeAmounts(psid, stored, stored.received, owed); !s)
        return s;
    return owed;
}
