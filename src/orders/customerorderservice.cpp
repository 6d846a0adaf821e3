/*
 * Reads and writes customer orders: headers in ddM, lines in ddd, and the per-month number counter
 * in djno. Numbers are KH, the year-month, then a sequence of at least four digits, taken inside
 * the same transaction that inserts the header. Each line written through addLine, updateLine,
 * quickEntry, importLines or copyOrder passes through recompute. recompute fills 平方价 and 金额 from
 * the carton formula of the line's 纸箱类别, or sets 金额 from quantity times 平方价 when no formula
 * exists. Line changes other than ticks are refused once the header's status is 已审核, and ticks are
 * kept with the session apart from the order.
 */
#include "orders/customerorderservice.h"

#include "entry/cartonformularepository.h"
#include "platform/core/datetext.h"
#include "platform/core/numbertext.h"
#include "platform/core/rounding.h"
#include "platform/sheet/sheet.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/rights.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace
{

const QString NotFound = QStringLiteral("找不到订单“%1”。");
const QString ApprovedNoDelete = QStringLiteral("订单已审核，要管理员才可以删除！");
const QString ApprovedNoLines = QStringLiteral("订单已审核，不能再增加商品!");
const QString ApprovedNoChange = QStringLiteral("订单已审核，不能再修改订单产品!");

// An order says what the customer wants delivered; goods coming back are a negative line of a
// delivery note, never a negative order, which would lower the ordered total and the amount.
Status checkOrderedQuantity(const QVariant &quantity)
{
    // A null quantity and zero both pass; only a value below zero fails. For example, -3 is
    // refused with its text in the message.
    if (!quantity.isNull() && sql::num(quantity) < 0)
        return Status::failure(
            QStringLiteral("订单数量不能是负数（%1），退货请开在送货单上。").arg(quantity.toString()));
    return Status::success();
}

bool allDigits(const QString &text)
{
    // Empty text counts as not all digits, and only ASCII 0 to 9 count, so nextSequence skips a
    // number with nothing or anything else after the prefix.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The columns an order line may be written with; anything else in a value map is ignored so a
// caller's stray key never reaches the SQL text.
const QStringList &lineColumns()
{
    // Built once on first use. The order of this list is also the column order in the INSERT and
    // UPDATE texts.
    static const QStringList columns{
        QStringLiteral("订单日期"), QStringLiteral("送货日期"), QStringLiteral("合同货号"),
        QStringLiteral("商品编号"), QStringLiteral("名称"),     QStringLiteral("纸质"),
        QStringLiteral("规格型号"), QStringLiteral("类别"),     QStringLiteral("纸箱类别"),
        QStringLiteral("产地"),     QStringLiteral("单位"),     QStringLiteral("数量"),
        QStringLiteral("长"),       QStringLiteral("宽"),       QStringLiteral("高"),
        QStringLiteral("平方价"),   QStringLiteral("售价"),     QStringLiteral("折扣"),
        QStringLiteral("金额"),     QStringLiteral("进价"),     QStringLiteral("备注")};
    return columns;
}

// Column names and placeholders are built in step. 单据编号 is :v0, and each further column present in
// values gets :vN, where N is the count of names so far. For example, with 名称 and 数量 given, 名称
// binds :v1 and 数量 binds :v2, in lineColumns order.
Status insertLine(const QSqlDatabase &db, const QString &number, const QVariantMap &values, int *id)
{
    QStringList names{QStringLiteral("单据编号")};
    QStringList marks{QStringLiteral(":v0")};
    sql::Binds binds{{QStringLiteral(":v0"), number}};
    for (const QString &c : lineColumns()) {
        if (!values.contains(c))
            continue;
        const QString mark = QStringLiteral(":v%1").arg(names.size());
        names << c;
        marks << mark;
        binds.insert(mark, values.value(c));
    }
    QSqlQuery q(db);
    const SqlDialect dialect = SqlDialect::of(db);
    // returning asks the dialect to report the new ID with the insert; insertedId then reads it
    // from the same query object.
    if (Status s = sql::exec(
            q,
            dialect.returning(QStringLiteral("INSERT INTO ddd (%1) VALUES (%2)")
                                  .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              QStringLiteral("ID")),
            binds);
        !s)
        return s;
    // id may be null when the caller has no use for the new row's ID, as in importLines.
    if (id)
        *id = dialect.insertedId(q).toInt();
    return Status::success();
}

} // namespace

const QString CustomerOrderService::Approved = QStringLiteral("已审核");

// The line writer and the ticks both key ddd rows by their ID column.
CustomerOrderService::CustomerOrderService(const AppContext &ctx)
    : m_db(ctx.db()), m_ctx(ctx), m_lineWriter(ctx.db(), QStringLiteral("ddd"), QStringLiteral("ID")),
      m_ticks(ctx.db(), ctx.session, QStringLiteral("ddd"), QStringLiteral("ID"), true)
{
}

// The sequence is zero-padded to four digits and may grow wider. For example, 7 gives KH, then the
// yyyyMM text, then 0007; 12345 adds five digits unpadded.
QString CustomerOrderService::numberText(const QDate &month, qint64 sequence)
{
    return QStringLiteral("KH") + month.toString(QStringLiteral("yyyyMM")) +
           QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

std::optional<double> CustomerOrderService::lineAmount(const QVariant &quantity, const QVariant &piecePrice)
{
    if (quantity.isNull() || piecePrice.isNull() || quantity.toString().trimmed().isEmpty() ||
        piecePrice.toString().trimmed().isEmpty())
        return std::nullopt;
    return rounding::roundCents(sql::num(quantity) * sql::num(piecePrice));
}

Result<qint64> CustomerOrderService::nextSequence() const
{
    // The counter row stores the month its count belongs to. A count from another month is
    // ignored, so numbering restarts at 1 in each new month.
    const QString month = m_ctx.today().toString(QStringLiteral("yyyyMM"));
    // Locked on the server until the order is stored, so that two clerks never take one number.
    auto stored = sql::rows(m_db, QStringLiteral("SELECT 订单单号, 订单日期 FROM djno") +
                                      SqlDialect::of(m_db).limit(1) + SqlDialect::of(m_db).forUpdate());
    if (!stored)
        return stored.status();
    qint64 counter = 0;
    if (!stored.value().isEmpty() &&
        stored.value().first().value(QStringLiteral("订单日期")).toString().trimmed() == month)
        counter = static_cast<qint64>(sql::num(stored.value().first().value(QStringLiteral("订单单号"))));

    // The month's highest number of this shape counts too, so a counter set back by hand or a
    // restored file cannot hand out a number that is already taken. Longest first: 10000 > 9999.
    const QString prefix = QStringLiteral("KH") + month;
    // Rows come longest first, then in descending text order. The first row whose tail after the
    // prefix has at least four digits therefore carries the highest sequence, and the loop stops
    // there. Shorter tails or tails with other characters are passed over.
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q,
                             QStringLiteral("SELECT 单据编号 FROM ddM WHERE 单据编号 LIKE :p "
                                            "ORDER BY LENGTH(单据编号) DESC, 单据编号 DESC"),
                             {{QStringLiteral(":p"), QString(prefix + QLatin1Char('%'))}});
        !s)
        return s;
    while (q.next()) {
        const QString rest = q.value(0).toString().mid(prefix.size());
        if (rest.size() >= 4 && allDigits(rest)) {
            // The result is the larger of the counter and the highest stored number, plus one. For
            // example, counter 5 with a stored tail 0009 gives 10.
            counter = std::max(counter, rest.toLongLong());
            break;
        }
    }
    return counter + 1;
}

// Computes the next number without storing it in djno, so a later takeNumber can return a
// different number if another order is stored in between.
Result<QString> CustomerOrderService::nextNumber() const
{
    auto seq = nextSequence();
    if (!seq)
        return seq.status();
    return numberText(m_ctx.today(), seq.value());
}

// Stores the sequence just handed out, with its month, in djno. The counter row is inserted when
// the table is empty and overwritten otherwise. Callers run this inside the transaction that
// inserts the header.
Result<QString> CustomerOrderService::takeNumber() const
{
    auto seq = nextSequence();
    if (!seq)
        return seq.status();
    auto count = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM djno"));
    if (!count)
        return count.status();
    const sql::Binds binds{{QStringLiteral(":n"), seq.value()},
                           {QStringLiteral(":m"), m_ctx.today().toString(QStringLiteral("yyyyMM"))}};
    const QString text = count.value().toInt() == 0
                             ? QStringLiteral("INSERT INTO djno (订单单号, 订单日期) VALUES (:n, :m)")
                             : QStringLiteral("UPDATE djno SET 订单单号 = :n, 订单日期 = :m");
    if (Status s = sql::run(m_db, text, binds); !s)
        return s;
    return numberText(m_ctx.today(), seq.value());
}

// A null status is written as empty text, the same value withdrawApproval sets.
Status CustomerOrderService::insertHeader(const CustomerOrderHeader &h) const
{
    return sql::run(m_db,
                    QStringLiteral("INSERT INTO ddM (单据编号, 日期, 客户名称, 仓库名称, 工号, 状态) "
                                   "VALUES (:no, :rq, :kh, :ck, :gh, :zt)"),
                    {{QStringLiteral(":no"), h.number},
                     {QStringLiteral(":rq"), datetext::iso(h.date)},
                     {QStringLiteral(":kh"), h.customer},
                     {QStringLiteral(":ck"), h.warehouse},
                     {QStringLiteral(":gh"), h.operatorName},
                     {QStringLiteral(":zt"), h.status.isNull() ? QStringLiteral("") : h.status}});
}

// Any number already in the header is ignored: the number taken inside the transaction replaces it
// and is returned. A failing step returns through rolledBack with the step name 保存订单.
Result<QString> CustomerOrderService::createOrder(const CustomerOrderHeader &header) const
{
    const QString what = QStringLiteral("保存订单");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    auto number = takeNumber();
    if (!number)
        return rolledBack(what, number.status());
    CustomerOrderHeader h = header;
    h.number = number.value();
    if (Status s = insertHeader(h); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return tx.failure(what);
    return h.number;
}

Status CustomerOrderService::updateHeader(const CustomerOrderHeader &h) const
{
    return sql::run(m_db,
                    QStringLiteral("UPDATE ddM SET 日期 = :rq, 客户名称 = :kh, 仓库名称 = :ck, 工号 = :gh "
                                   "WHERE 单据编号 = :no"),
                    {{QStringLiteral(":no"), h.number},
                     {QStringLiteral(":rq"), datetext::iso(h.date)},
                     {QStringLiteral(":kh"), h.customer},
                     {QStringLiteral(":ck"), h.warehouse},
                     {QStringLiteral(":gh"), h.operatorName}});
}

// Fails with NotFound when no row matches; otherwise the first returned row is used. A null status
// reads back as empty text.
Result<CustomerOrderHeader> CustomerOrderService::header(const QString &number) const
{
    auto rows = sql::rows(m_db, QStringLiteral("SELECT * FROM ddM WHERE 单据编号 = :no"),
                          {{QStringLiteral(":no"), number}});
    if (!rows)
        return rows.status();
    if (rows.value().isEmpty())
        return Status::failure(NotFound.arg(number));
    const QVariantMap &r = rows.value().first();
    CustomerOrderHeader h;
    h.number = r.value(QStringLiteral("单据编号")).toString();
    h.date = datetext::fromIso(r.value(QStringLiteral("日期")).toString());
    h.customer = r.value(QStringLiteral("客户名称")).toString();
    h.warehouse = r.value(QStringLiteral("仓库名称")).toString();
    h.operatorName = r.value(QStringLiteral("工号")).toString();
    h.status = r.value(QStringLiteral("状态")).toString();
    return h;
}

// The old header is read before the transaction starts, so a missing order fails without taking a
// number. The copy gets today's date and the current account's name, keeps the customer and
// warehouse, and has no status set.
Result<QString> CustomerOrderService::copyOrder(const QString &number) const
{
    auto old = header(number);
    if (!old)
        return old.status();
    const QString what = QStringLiteral("复制订单");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    auto taken = takeNumber();
    if (!taken)
        return rolledBack(what, taken.status());
    CustomerOrderHeader h;
    h.number = taken.value();
    h.date = m_ctx.today();
    h.customer = old.value().customer;
    h.warehouse = old.value().warehouse;
    h.operatorName = m_ctx.account.name;
    if (Status s = insertHeader(h); !s)
        return rolledBack(what, s);
    // Ordered quantities and the line's product and sizes go over; what was delivered, the plate
    // fee (paid once) and remarks do not.
    if (Status s =
            sql::run(m_db,
                     QStringLiteral("INSERT INTO ddd (单据编号, 订单日期, 送货日期, 合同货号, 商品编号, "
                                    "名称, 纸质, 规格型号, 类别, 纸箱类别, 产地, 数量, 售价, 长, 宽, 高, "
                                    "平方价, 单位) SELECT :new, 订单日期, 送货日期, 合同货号, 商品编号, "
                                    "名称, 纸质, 规格型号, 类别, 纸箱类别, 产地, 数量, 售价, 长, 宽, 高, "
                                    "平方价, 单位 FROM ddd WHERE 单据编号 = :old ORDER BY ID"),
                     {{QStringLiteral(":new"), h.number}, {QStringLiteral(":old"), number}});
        !s)
        return rolledBack(what, s);
    // The copy's amounts follow its own quantities and prices, so its total is right at once.
    auto lines = sql::rows(m_db, QStringLiteral("SELECT * FROM ddd WHERE 单据编号 = :no"),
                           {{QStringLiteral(":no"), h.number}});
    if (!lines)
        return rolledBack(what, lines.status());
    // Each copied line is recomputed with the copy's customer, so that customer's allowances apply
    // to formula lines. Only 平方价 and 金额 are written back.
    for (QVariantMap l : lines.value()) {
        if (Status s = recompute(l, h.customer); !s)
            return rolledBack(what, s);
        if (Status s =
                sql::run(m_db, QStringLiteral("UPDATE ddd SET 平方价 = :pf, 金额 = :je WHERE ID = :id"),
                         {{QStringLiteral(":pf"), l.value(QStringLiteral("平方价"))},
                          {QStringLiteral(":je"), l.value(QStringLiteral("金额"))},
                          {QStringLiteral(":id"), sql::field(l, QStringLiteral("ID"))}});
            !s)
            return rolledBack(what, s);
    }
    if (!tx.commit())
        return tx.failure(what);
    return h.number;
}

// Sums the delivered quantity over all lines of the order, counting null as zero.
Result<double> CustomerOrderService::deliveredQuantity(const QString &number) const
{
    auto v =
        sql::scalar(m_db, QStringLiteral("SELECT SUM(COALESCE(送货数量, 0)) FROM ddd WHERE 单据编号 = :no"),
                    {{QStringLiteral(":no"), number}});
    if (!v)
        return v.status();
    return sql::num(v.value());
}

// Only a manager may delete an approved order. Lines are deleted before the header, and both
// deletes run in one transaction.
Status CustomerOrderService::deleteOrder(const QString &number) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved && !rights::isManager(m_ctx.account))
        return Status::failure(ApprovedNoDelete);
    const QString what = QStringLiteral("删除订单");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    const sql::Binds binds{{QStringLiteral(":no"), number}};
    if (Status s = sql::run(m_db, QStringLiteral("DELETE FROM ddd WHERE 单据编号 = :no"), binds); !s)
        return rolledBack(what, s);
    if (Status s = sql::run(m_db, QStringLiteral("DELETE FROM ddM WHERE 单据编号 = :no"), binds); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return tx.failure(what);
    return Status::success();
}

// Unlike deleteOrder, ticked lines of an approved order cannot be deleted even by a manager. The
// tick condition is built before the transaction and may add its own binds to the map that already
// holds :no.
Status CustomerOrderService::deleteTickedLines(const QString &number) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoDelete);
    sql::Binds binds{{QStringLiteral(":no"), number}};
    const QString ticked = m_ticks.condition(&binds);
    const QString what = QStringLiteral("删除所选产品");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    if (Status s =
            sql::run(m_db, QStringLiteral("DELETE FROM ddd WHERE ddd.单据编号 = :no AND ") + ticked, binds);
        !s)
        return rolledBack(what, s);
    // The ticks of the deleted lines go with them.
    if (Status s = m_ticks.clear(); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return tx.failure(what);
    return Status::success();
}

QString CustomerOrderService::linesQuery(const QString &number, bool browse, QVariantMap *binds) const
{
    // binds must not be null; :no and whatever the tick column needs are added to it.
    binds->insert(QStringLiteral(":no"), number);
    // The remaining quantity is shown as ordered minus delivered, also for lines no note has drawn
    // on yet (whose stored 剩余数量 is still empty).
    const QString remaining = browse ? QStringLiteral("COALESCE(ddd.数量, 0) - COALESCE(ddd.送货数量, 0)")
                                     : QStringLiteral("ddd.剩余数量");
    return QStringLiteral(
               "SELECT ddd.ID, %1 AS 选择, ddd.单据编号, ddd.订单日期, ddd.送货日期, ddd.合同货号, "
               "ddd.商品编号, ddd.名称, ddd.纸质, ddd.规格型号, ddd.类别, ddd.纸箱类别, ddd.产地, "
               "ddd.单位, ddd.数量, ddd.送货数量, %2 AS 剩余数量, ddd.长, ddd.宽, ddd.高, ddd.平方价, "
               "ddd.售价, ddd.折扣, ddd.金额, ddd.进价, ddd.备注 FROM ddd "
               "WHERE ddd.单据编号 = :no ORDER BY ddd.ID")
        .arg(m_ticks.column(binds), remaining);
}

// Matching on both ID and 单据编号 means an ID that belongs to another order deletes nothing.
Status CustomerOrderService::deleteLine(const QString &number, int lineId) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(QStringLiteral("客户订单已审核,不能删除订单产品!"));
    return sql::run(m_db, QStringLiteral("DELETE FROM ddd WHERE ID = :id AND 单据编号 = :no"),
                    {{QStringLiteral(":id"), lineId}, {QStringLiteral(":no"), number}});
}

// Approving an already approved order fails. The old status is passed on so that the log row can
// record the change from it.
Status CustomerOrderService::approve(const QString &number) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(QStringLiteral("此客户订单已审核,不能再审核!"));
    return setApproval(number, h.value().status, Approved);
}

// The order's status and its log row, in one transaction.
Status CustomerOrderService::setApproval(const QString &number, const QString &from, const QString &to) const
{
    // The target status decides both the transaction name and the log kind: 已审核 means approval,
    // and any other target means withdrawal.
    const QString what = to == Approved ? QStringLiteral("审核订单") : QStringLiteral("反审核订单");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    if (Status s = sql::run(m_db, QStringLiteral("UPDATE ddM SET 状态 = :zt WHERE 单据编号 = :no"),
                            {{QStringLiteral(":zt"), to}, {QStringLiteral(":no"), number}});
        !s)
        return rolledBack(what, s);
    if (Status s = auditlog::record(
            m_ctx, to == Approved ? auditlog::Kind::OrderApproved : auditlog::Kind::OrderWithdrawn, number,
            QStringLiteral("状态: %1 → %2").arg(from, to));
        !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return tx.failure(what);
    return Status::success();
}

Status CustomerOrderService::withdrawApproval(const QString &number) const
{
    // The manager right is checked before the header is read. The status is then set back to empty
    // text.
    if (!rights::isManager(m_ctx.account))
        return Status::failure(QStringLiteral("要管理员才可以反审核！"));
    auto h = header(number);
    if (!h)
        return h.status();
    return setApproval(number, h.value().status, QString(""));
}

// Fails for a missing or an approved order; otherwise it writes nothing.
Status CustomerOrderService::requireOpen(const QString &number) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoLines);
    return Status::success();
}

// With no formula for the trimmed 纸箱类别, only 金额 is set, from 数量 times 平方价, and only when both are
// present. With a formula, ComputeCartonLine uses the line's sizes, 售价, 数量 and 进价, the settings'
// price decimals, and the customer's 参数1 and 参数2. A customer without a cust row keeps the
// allowances' defaults. 平方价 is always replaced, and 金额 only when the computation gives one.
Status CustomerOrderService::recompute(QVariantMap &line, const QString &customer) const
{
    auto formula = CartonFormulaRepository(m_db).forCategory(
        line.value(QStringLiteral("纸箱类别")).toString().trimmed());
    if (!formula)
        return formula.status();
    if (!formula.value()) {
        if (auto amount =
                lineAmount(line.value(QStringLiteral("数量")), line.value(QStringLiteral("平方价"))))
            line.insert(QStringLiteral("金额"), *amount);
        return Status::success();
    }
    auto allowances = sql::rows(m_db, QStringLiteral("SELECT 参数1, 参数2 FROM cust WHERE 客户名称 = :kh"),
                                {{QStringLiteral(":kh"), customer}});
    if (!allowances)
        return allowances.status();
    CustomerAllowances c;
    if (!allowances.value().isEmpty()) {
        c.param1 = sql::num(allowances.value().first().value(QStringLiteral("参数1")));
        c.param2 = sql::num(allowances.value().first().value(QStringLiteral("参数2")));
    }
    auto n = [&line](const char16_t *col) { return sql::num(line.value(QString::fromUtf16(col))); };
    // 进价 is the order's plate fee; the order picker hands it to the note line as its plate fee,
    // so the order and its delivery come to the same amount.
    const CartonLineInput input{n(u"长"), n(u"宽"), n(u"高"), n(u"售价"), n(u"数量"), n(u"进价")};
    // Settings are loaded again on every call, so a changed decimals setting applies to the next
    // line.
    auto values = ComputeCartonLine(*formula.value(), input, SettingsRecord::load(m_db).priceDecimals(), c);
    if (!values)
        return values.status();
    line.insert(QStringLiteral("平方价"), values.value().piecePrice);
    if (values.value().amount)
        line.insert(QStringLiteral("金额"), *values.value().amount);
    return Status::success();
}

// Adds the session's tick as 选择, 1 or 0, so the row has the same 选择 column that linesQuery
// returns.
Result<QVariantMap> CustomerOrderService::line(int lineId) const
{
    auto rows = sql::rows(m_db, QStringLiteral("SELECT * FROM ddd WHERE ID = :id"),
                          {{QStringLiteral(":id"), lineId}});
    if (!rows)
        return rows.status();
    if (rows.value().isEmpty())
        return Status::failure(QStringLiteral("找不到这条订单产品。"));
    QVariantMap l = rows.value().first();
    auto ticked = m_ticks.isTicked(lineId);
    if (!ticked)
        return ticked.status();
    l.insert(QStringLiteral("选择"), ticked.value() ? 1 : 0);
    return l;
}

// Distinct, non-null customer names, sorted by name.
Result<QStringList> CustomerOrderService::customerNames() const
{
    auto rows =
        sql::rows(m_db, QStringLiteral("SELECT DISTINCT 客户名称 FROM cust WHERE 客户名称 IS NOT NULL "
                                       "ORDER BY 客户名称"));
    if (!rows)
        return rows.status();
    QStringList names;
    for (const QVariantMap &r : rows.value())
        names << r.value(QStringLiteral("客户名称")).toString();
    return names;
}

// Checks run in this order: the writer's checks, the negative quantity check, the header's status,
// then recompute. Nothing is written until all of them pass. Keys outside lineColumns are dropped
// by insertLine.
Result<int> CustomerOrderService::addLine(const QString &number, QVariantMap values) const
{
    const Result<QVariantMap> checked = m_lineWriter.checked(values);
    if (!checked)
        return checked.status();
    values = checked.value();
    if (Status s = checkOrderedQuantity(values.value(QStringLiteral("数量"))); !s)
        return s;
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoLines);
    if (Status s = recompute(values, h.value().customer); !s)
        return s;
    int id = 0;
    if (Status s = insertLine(m_db, number, values, &id); !s)
        return s;
    return id;
}

Status CustomerOrderService::updateLine(const QString &number, int lineId, const QVariantMap &fields) const
{
    // A tick is the clerk's own and no change of the order.
    QVariantMap given = fields;
    // The tick is written before the approval check, so ticking works on an approved order. A map
    // holding only 选择 and ID writes nothing else.
    const QVariant tick = given.take(QStringLiteral("选择"));
    if (tick.isValid())
        if (Status s = m_ticks.set(lineId, tick.toInt() != 0); !s)
            return s;
    given.remove(QStringLiteral("ID"));
    if (given.isEmpty())
        return Status::success();
    const Result<QVariantMap> checked = m_lineWriter.checked(given);
    if (!checked)
        return checked.status();
    const QVariantMap &changes = checked.value();
    if (Status s = checkOrderedQuantity(changes.value(QStringLiteral("数量"))); !s)
        return s;
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoChange);
    auto current = line(lineId);
    if (!current)
        return current.status();
    QVariantMap l = current.value();
    // Only allowed columns from the changes are merged into the stored row. recompute then runs on
    // the merged row, so 平方价 and 金额 follow the new values.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (lineColumns().contains(it.key()))
            l.insert(it.key(), it.value());
    if (Status s = recompute(l, h.value().customer); !s)
        return s;
    QStringList sets;
    sql::Binds binds{{QStringLiteral(":id"), lineId}, {QStringLiteral(":no"), number}};
    // A column is written only when its value or its nullness differs from the stored row, so a
    // null turning into 0 still counts as a change. For example, changing 数量 from 2 to 3 may give
    // SET 数量 = :v0, 金额 = :v1, 单据编号 = :no.
    for (const QString &c : lineColumns()) {
        if (l.value(c) == current.value().value(c) &&
            l.value(c).isNull() == current.value().value(c).isNull())
            continue;
        const QString mark = QStringLiteral(":v%1").arg(sets.size());
        sets << QStringLiteral("%1 = %2").arg(c, mark);
        binds.insert(mark, l.value(c));
    }
    // The line always belongs to the order shown.
    sets << QStringLiteral("单据编号 = :no");
    return sql::run(
        m_db, QStringLiteral("UPDATE ddd SET %1 WHERE ID = :id").arg(sets.join(QStringLiteral(", "))), binds);
}

Result<CustomerOrderService::QuickEntry> CustomerOrderService::quickEntry(const QString &number,
                                                                          const QString &typed) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoLines);

    // Searches sp for the typed text inside the code, name, 拼音码 or 五笔码. Empty text matches every
    // product, so with more than one product it gives Several.
    const QString like = QLatin1Char('%') + typed + QLatin1Char('%');
    auto products = sql::rows(m_db,
                              QStringLiteral("SELECT * FROM sp WHERE 商品编号 LIKE :bh OR 名称 LIKE :mc "
                                             "OR 拼音码 LIKE :pym OR 五笔码 LIKE :wbm ORDER BY 编号"),
                              {{QStringLiteral(":bh"), like},
                               {QStringLiteral(":mc"), like},
                               {QStringLiteral(":pym"), like},
                               {QStringLiteral(":wbm"), like}});
    if (!products)
        return products.status();
    QuickEntry outcome;
    // With more than one match, the candidates are returned and nothing is written.
    if (products.value().size() > 1) {
        outcome.kind = QuickEntry::Several;
        outcome.candidates = products.value();
        return outcome;
    }

    QVariantMap fresh;
    QString code;
    // One match copies the product's name, unit, category and origin, with 售价 taken from 纸板单价.
    // With no match, the typed text alone becomes the product code.
    if (products.value().size() == 1) {
        const QVariantMap &p = products.value().first();
        code = p.value(QStringLiteral("商品编号")).toString();
        fresh.insert(QStringLiteral("商品编号"), code);
        for (const char16_t *c : {u"名称", u"单位", u"类别", u"产地"})
            fresh.insert(QString::fromUtf16(c), p.value(QString::fromUtf16(c)));
        // Products keep their paper grade in 规格型号.
        fresh.insert(QStringLiteral("纸质"), p.value(QStringLiteral("规格型号")));
        fresh.insert(QStringLiteral("售价"), p.value(QStringLiteral("纸板单价")));
    } else {
        code = typed;
        fresh.insert(QStringLiteral("商品编号"), typed);
    }

    // Codes and numbers are compared trimmed, so padded stored values still match. The first
    // matching line by ID is the one raised.
    auto existing =
        sql::rows(m_db,
                  QStringLiteral("SELECT ID, 数量 FROM ddd WHERE TRIM(商品编号) = :bh "
                                 "AND TRIM(单据编号) = :no ORDER BY ID"),
                  {{QStringLiteral(":bh"), code.trimmed()}, {QStringLiteral(":no"), number.trimmed()}});
    if (!existing)
        return existing.status();
    if (!existing.value().isEmpty()) {
        const QVariantMap &e = existing.value().first();
        outcome.kind = QuickEntry::Raised;
        outcome.lineId = sql::field(e, QStringLiteral("ID")).toInt();
        // Raising goes through updateLine, so the line is recomputed. For example, 数量 4 becomes 5,
        // and no new line is added.
        if (Status s = updateLine(number, outcome.lineId,
                                  {{QStringLiteral("数量"), sql::num(e.value(QStringLiteral("数量"))) + 1}});
            !s)
            return s;
        return outcome;
    }
    // A new line starts with quantity 1 and passes all of addLine's checks.
    fresh.insert(QStringLiteral("数量"), 1);
    auto id = addLine(number, fresh);
    if (!id)
        return id.status();
    outcome.kind = QuickEntry::Added;
    outcome.lineId = id.value();
    return outcome;
}

// All rows go in one transaction. The first bad number, negative quantity or failing recompute
// rolls back the whole import, and the error carries the sheet row. For example, data row 0 is
// reported as 第2行. progress, when set, gets the count of rows done and the total.
Result<int> CustomerOrderService::importLines(const QString &number, const Sheet &sheet,
                                              const Progress &progress) const
{
    auto h = header(number);
    if (!h)
        return h.status();
    if (h.value().status == Approved)
        return Status::failure(ApprovedNoLines);

    const QString what = QStringLiteral("导入客户订单产品");
    auto badCell = [&](int row, const QString &column) {
        // Sheet rows count from 2: row 1 holds the column names.
        return Status::failure(QStringLiteral("第%1行“%2”列不是数字：“%3”。")
                                   .arg(row + 2)
                                   .arg(column, sheet.value(row, column)));
    };
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        QVariantMap l;
        for (const char16_t *c : {u"订单日期", u"送货日期", u"合同货号", u"纸质", u"商品编号"}) {
            const QString col = QString::fromUtf16(c);
            // These five columns are taken only when the sheet has them and the cell is not empty;
            // their text is copied as it is.
            if (sheet.hasColumn(col) && !sheet.value(r, col).isEmpty())
                l.insert(col, sheet.value(r, col));
        }
        for (const char16_t *c : {u"名称", u"单位"}) {
            const QString col = QString::fromUtf16(c);
            // 名称 and 单位 are taken only when they hold more than spaces.
            if (!sheet.value(r, col).trimmed().isEmpty())
                l.insert(col, sheet.value(r, col));
        }
        struct Numeric {
            const char16_t *sheetColumn;
            const char16_t *lineColumn;
        };
        // 纸板单价 from the sheet fills the line's 售价; the other numeric columns keep their names.
        for (const Numeric &n : {Numeric{u"数量", u"数量"}, Numeric{u"纸板单价", u"售价"},
                                 Numeric{u"长", u"长"}, Numeric{u"宽", u"宽"}, Numeric{u"高", u"高"}}) {
            const QString col = QString::fromUtf16(n.sheetColumn);
            const QString text = sheet.value(r, col).trimmed();
            if (text.isEmpty())
                continue;
            const std::optional<double> v = numbertext::parse(text);
            if (!v)
                return rolledBack(what, badCell(r, col));
            // A zero quantity is left out of the line rather than stored as 0.
            if (col == QStringLiteral("数量") && *v == 0)
                continue;
            if (col == QStringLiteral("数量"))
                if (Status s = checkOrderedQuantity(*v); !s)
                    return rolledBack(
                        what, Status::failure(QStringLiteral("第%1行：%2").arg(r + 2).arg(s.error())));
            l.insert(QString::fromUtf16(n.lineColumn), *v);
        }
        if (Status s = recompute(l, h.value().customer); !s)
            return rolledBack(what, Status::failure(QStringLiteral("第%1行：%2").arg(r + 2).arg(s.error())));
        if (Status s = insertLine(m_db, number, l, nullptr); !s)
            return rolledBack(what, s);
        if (progress)
            progress(r + 1, total);
    }
    if (!tx.commit())
        return tx.failure(what);
    // Returns the sheet's row count. Each row became one line, since any failure aborts the whole
    // import.
    return total;
}

// Conditions are joined with AND. The open-orders condition applies when remainingOnly is set. The
// search text is matched as a substring of any of six header columns, each through its own
// placeholder bound to the same pattern. Rows come highest number text first.
CustomerOrderService::Query CustomerOrderService::headersQuery(bool remainingOnly, const QString &search)
{
    Query q;
    QStringList where;
    if (remainingOnly)
        // EXISTS keeps each order once and stops at its first open line.
        where << QStringLiteral("EXISTS (SELECT 1 FROM ddd WHERE ddd.单据编号 = ddM.单据编号 AND "
                                "COALESCE(ddd.数量, 0) - COALESCE(ddd.送货数量, 0) > 0)");
    if (!search.isEmpty()) {
        where << QStringLiteral("(日期 LIKE :rq OR 单据编号 LIKE :djbh OR 客户名称 LIKE :khmc OR "
                                "仓库名称 LIKE :ckmc OR 工号 LIKE :gh OR 状态 LIKE :zt)");
        const QString like = QLatin1Char('%') + search + QLatin1Char('%');
        for (const char *m : {":rq", ":djbh", ":khmc", ":ckmc", ":gh", ":zt"})
            q.binds.insert(QString::fromLatin1(m), like);
    }
    q.text = QStringLiteral("SELECT * FROM ddM");
    if (!where.isEmpty())
        q.text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    q.text += QStringLiteral(" ORDER BY 单据编号 DESC");
    return q;
}
