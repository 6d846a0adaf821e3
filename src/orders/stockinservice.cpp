/*
 * Holds the database rules for stock-in notes and purchase orders, parameterised by a StockInBook
 * that names the header and line tables, the counter columns, the number prefix and whether
 * posting applies. A document number comes from takeNumber inside the same transaction that
 * inserts its header; createNote and copyNote both work this way. Changes to headers and lines
 * first ask refuseWhenPosted, which never queries for a book that cannot post. Posting and
 * deleting move 库存 in sp by the summed line quantities and write an audit entry in the same
 * transaction. The product chooser works only on the clerk's own xzjhcp rows, keyed by the
 * session.
 */
#include "orders/stockinservice.h"

#include "platform/core/datetext.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/clerkscratch.h"
#include "store/rights.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{
const QString Posted = QStringLiteral("已过账");

// Wraps text for a contains-match: "ab" becomes "%ab%", and empty text gives "%%".
QString percent(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The lines of a stock-in note for the log, a product's quantities summed: "P1 × 5，P2 × -2".
Result<QString> quantitiesText(const QSqlDatabase &db, const QString &lineTable, const QString &number)
{
    // Null quantities count as 0, and products come out in code order, so the same lines always
    // give the same log text.
    auto rows =
        sql::records(db,
                     QStringLiteral("SELECT 商品编号, SUM(COALESCE(数量, 0)) FROM %1 WHERE 单据编号 = :no "
                                    "GROUP BY 商品编号 ORDER BY 商品编号")
                         .arg(lineTable),
                     {{QStringLiteral(":no"), number}});
    if (!rows)
        return rows.status();
    QStringList parts;
    for (const QSqlRecord &r : rows.value())
        parts << QStringLiteral("%1 × %2").arg(r.value(0).toString(),
                                               auditlog::valueText(r.value(1).toDouble()));
    return parts.join(QStringLiteral("，"));
}

bool isEmptyNumber(const QVariant &v)
{
    // Null, invalid and blank text all mean no value, so a discount left empty is not taken as 0%.
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}
} // namespace

StockInService::StockInService(AppContext &ctx, StockInBook book)
    : m_ctx(ctx), m_book(std::move(book)), m_lineWriter(ctx.db(), m_book.lineTable, QStringLiteral("ID")),
      m_chooserWriter(ctx.db(), QStringLiteral("xzjhcp"), QStringLiteral("id"))
{
}

QSqlDatabase StockInService::db() const
{
    return m_ctx.db();
}

QString StockInService::formatNumber(const QString &prefix, const QDate &month, int sequence)
{
    // Gives the prefix, the six-digit month and the sequence padded to four digits: sequence 7
    // ends in "0007". A sequence above 9999 keeps all its digits, because rightJustified does not
    // truncate unless asked to.
    return prefix + month.toString(QStringLiteral("yyyyMM")) +
           QString::number(sequence).rightJustified(4, QLatin1Char('0'));
}

double StockInService::lineAmount(const QVariant &quantity, const QVariant &price, const QVariant &discount)
{
    // The discount is a percentage of the base. Quantity 3 at price 10 with discount 90 gives 30 ×
    // 90 / 100 = 27, and an empty discount leaves 30. A discount of 0 gives 0, not the full price.
    const double base = sql::num(price) * sql::num(quantity);
    if (isEmptyNumber(discount))
        return base;
    return base * sql::num(discount) / 100.0;
}

namespace
{

// Newest last: by the month and sequence after the prefix, so that purchase orders numbered
// "JH…" before they took "CG" sort among the new ones by their date instead of after them all.
const QString ByNumber = QStringLiteral("SUBSTR(单据编号, 3), 单据编号");
// The reverse of ByNumber; latestNumber takes its first row as the newest document.
const QString NewestFirst = QStringLiteral("SUBSTR(单据编号, 3) DESC, 单据编号 DESC");

} // namespace

QString StockInService::searchSql(const QString &text, QVariantMap *binds) const
{
    // The same key is bound under six names because each placeholder appears once in the query.
    // With blank text, the COALESCE on 状态 makes every row match, so the whole table is listed.
    const QString key = QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    for (const char *mark : {":rq", ":djbh", ":gys", ":ckmc", ":gh", ":zt"})
        binds->insert(QLatin1String(mark), key);
    return QStringLiteral("SELECT 单据编号, 日期, 供应商, 仓库名称, 工号, 状态 FROM %1"
                          " WHERE 日期 LIKE :rq OR 单据编号 LIKE :djbh OR 供应商 LIKE :gys "
                          "OR 仓库名称 LIKE :ckmc OR 工号 LIKE :gh OR COALESCE(状态, '') LIKE :zt "
                          "ORDER BY %2")
        .arg(m_book.headerTable, ByNumber);
}

Result<QString> StockInService::latestNumber() const
{
    // The dialect's limit clause keeps one row. Ordering by the part after the prefix puts the
    // latest month and sequence first, whatever the prefix.
    auto latest = sql::scalar(
        db(), QStringLiteral("SELECT 单据编号 FROM %1 ORDER BY %2").arg(m_book.headerTable, NewestFirst) +
                  SqlDialect::of(db()).limit(1));
    if (!latest)
        return latest.status();
    return latest.value().toString();
}

Result<QStringList> StockInService::knownSuppliers() const
{
    // The supplier table first of all, so that a new factory finds its suppliers before its first
    // note; names typed on earlier notes and never entered there stay offered too.
    auto rows =
        sql::rows(db(), QStringLiteral("SELECT 名称 AS 供应商 FROM gys WHERE COALESCE(名称, '') <> '' "
                                       "UNION SELECT 供应商 FROM %1 WHERE COALESCE(供应商, '') <> '' "
                                       "ORDER BY 1")
                            .arg(m_book.headerTable));
    if (!rows)
        return rows.status();
    QStringList names;
    for (const QVariantMap &r : rows.value())
        names << r.value(QStringLiteral("供应商")).toString();
    return names;
}

QString StockInService::linesSql() const
{
    // Bound by :djbh; addMissingProducts reads the lines through this same text.
    return QStringLiteral("SELECT * FROM %1 WHERE 单据编号 = :djbh ORDER BY 商品编号, ID")
        .arg(m_book.lineTable);
}

QString StockInService::postedChangeRefusal()
{
    return QStringLiteral("此进货单已经过账,不能再修改!");
}

QString StockInService::postedAddRefusal()
{
    return QStringLiteral("进货单已经过账，不能再增加商品!");
}

// Called inside the transaction that stores the header: the counter moves first (which takes the
// write lock), then the number is lifted past any number of this month already stored, so a
// counter reset by hand cannot hand out a number twice.
Result<QString> StockInService::takeNumber()
{
    // The month is taken once here and used for the counter, the stem and the formatted number
    // alike.
    const QDate today = m_ctx.today();
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    const QString counter = m_book.counterColumn;
    const QString monthCol = m_book.monthColumn;
    // An empty djno gets a row seeded with counter 0 for this month, so the UPDATE below has a row
    // to move.
    auto rows = sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM djno"));
    if (!rows)
        return rows.status();
    if (rows.value().toInt() == 0) {
        if (Status s = sql::run(
                db(), QStringLiteral("INSERT INTO djno (%1, %2) VALUES (0, :m)").arg(counter, monthCol),
                {{QStringLiteral(":m"), month}});
            !s)
            return s;
    }
    // In the same month the counter goes up by one; in another month, or with a blank month
    // column, it restarts at 1. A stored month equal to today's with counter 41 gives 42, and a
    // different stored month gives 1. The UPDATE has no WHERE, so it sets both columns on every
    // djno row.
    if (Status s = sql::run(db(),
                            QStringLiteral("UPDATE djno SET %1 = CASE WHEN TRIM(COALESCE(%2, '')) = :m "
                                           "THEN COALESCE(%1, 0) + 1 ELSE 1 END, %2 = :m")
                                .arg(counter, monthCol),
                            {{QStringLiteral(":m"), month}});
        !s)
        return s;
    auto k = sql::scalar(db(), QStringLiteral("SELECT %1 FROM djno LIMIT 1").arg(counter));
    if (!k)
        return k.status();
    int sequence = k.value().toInt();
    // The stem is the prefix plus the month, so only this book's numbers of this month are looked
    // at. For a two-letter prefix the stem has 8 characters, so the digits are read from position
    // 9, and integerOf makes them comparable as numbers for MAX.
    const QString stem = m_book.prefix + month;
    auto highest =
        sql::scalar(db(),
                    QStringLiteral("SELECT MAX(%1) FROM %2 WHERE 单据编号 LIKE :stem")
                        .arg(SqlDialect::of(db()).integerOf(QStringLiteral("SUBSTR(单据编号, :from)")),
                             m_book.headerTable),
                    {{QStringLiteral(":from"), stem.size() + 1},
                     {QStringLiteral(":stem"), QString(stem + QLatin1Char('%'))}});
    if (!highest)
        return highest.status();
    // If a stored number already reaches the counter, the counter is lifted past it and stored.
    // For example, a highest tail of 0042 with counter 40 gives sequence 43. A null MAX, meaning
    // no number yet this month, keeps the counter's value.
    if (!highest.value().isNull() && highest.value().toInt() >= sequence) {
        sequence = highest.value().toInt() + 1;
        if (Status s = sql::run(db(), QStringLiteral("UPDATE djno SET %1 = :k").arg(counter),
                                {{QStringLiteral(":k"), sequence}});
            !s)
            return s;
    }
    // formatNumber takes the whole date but uses only its month.
    return formatNumber(m_book.prefix, today, sequence);
}

Result<QString> StockInService::createNote(const QString &warehouse, const QString &supplier)
{
    const QString what = QStringLiteral("新建单据");
    // The number and the header are written in one transaction, so a failed insert also undoes the
    // counter move.
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    auto number = takeNumber();
    if (!number)
        return rolledBack(what, number.status());
    // An empty supplier or warehouse is stored as NULL. The date is today's in ISO text, and 工号 is
    // the name of the logged-in account.
    const Status s = sql::run(
        db(),
        QStringLiteral(
            "INSERT INTO %1 (单据编号, 日期, 供应商, 仓库名称, 工号) VALUES (:no, :d, :gys, :ck, :gh)")
            .arg(m_book.headerTable),
        {{QStringLiteral(":no"), number.value()},
         {QStringLiteral(":d"), datetext::iso(m_ctx.today())},
         {QStringLiteral(":gys"), supplier.isEmpty() ? QVariant() : QVariant(supplier)},
         {QStringLiteral(":ck"), warehouse.isEmpty() ? QVariant() : QVariant(warehouse)},
         {QStringLiteral(":gh"), m_ctx.account.name}});
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return number.value();
}

Result<QVariantMap> StockInService::header(const QString &number) const
{
    auto rows =
        sql::rows(db(), QStringLiteral("SELECT * FROM %1 WHERE 单据编号 = :no").arg(m_book.headerTable),
                  {{QStringLiteral(":no"), number}});
    if (!rows)
        return rows.status();
    // No row is a failure naming the number, so callers such as copyNote stop before they open a
    // transaction.
    if (rows.value().isEmpty())
        return Status::failure(QStringLiteral("找不到单据“%1”。").arg(number));
    return rows.value().first();
}

Result<bool> StockInService::isPosted(const QString &number) const
{
    // A book that cannot post is never posted, so every refusal built on this passes for purchase
    // orders without a query.
    if (!m_book.postable)
        return false;
    auto status =
        sql::scalar(db(), QStringLiteral("SELECT 状态 FROM %1 WHERE 单据编号 = :no").arg(m_book.headerTable),
                    {{QStringLiteral(":no"), number}});
    if (!status)
        return status.status();
    // Only the exact posted text counts, once surrounding spaces are trimmed.
    return status.value().toString().trimmed() == Posted;
}

Status StockInService::refuseWhenPosted(const QString &number, const QString &refusal) const
{
    auto posted = isPosted(number);
    if (!posted)
        return posted.status();
    return posted.value() ? Status::failure(refusal) : Status::success();
}

Status StockInService::saveHeader(const QString &number, const Header &h)
{
    // Refused before any change, so a posted note's header stays as it was posted.
    if (Status s = refuseWhenPosted(number, postedChangeRefusal()); !s)
        return s;
    // Blank or whitespace-only fields are written as NULL; other values are written untrimmed.
    auto text = [](const QString &v) { return v.trimmed().isEmpty() ? QVariant() : QVariant(v); };
    return sql::run(
        db(),
        QStringLiteral(
            "UPDATE %1 SET 日期 = :d, 供应商 = :gys, 仓库名称 = :ck, 工号 = :gh WHERE 单据编号 = :no")
            .arg(m_book.headerTable),
        {{QStringLiteral(":d"), text(h.date)},
         {QStringLiteral(":gys"), text(h.supplier)},
         {QStringLiteral(":ck"), text(h.warehouse)},
         {QStringLiteral(":gh"), text(h.operatorName)},
         {QStringLiteral(":no"), number}});
}

Result<StockInService::QuickEntry> StockInService::quickEntry(const QString &number, const QString &typed)
{
    // The refusal is checked first, so a posted note refuses even a blank entry.
    if (Status s = refuseWhenPosted(number, postedAddRefusal()); !s)
        return s;
    const QString key = typed.trimmed();
    QuickEntry entry;
    // Blank input returns a default-built entry and touches no data.
    if (key.isEmpty())
        return entry;
    auto found = sql::rows(db(),
                           QStringLiteral("SELECT * FROM sp WHERE 商品编号 LIKE :bh OR 名称 LIKE :mc "
                                          "OR 拼音码 LIKE :pym OR 五笔码 LIKE :wbm ORDER BY 商品编号"),
                           {{QStringLiteral(":bh"), percent(key)},
                            {QStringLiteral(":mc"), percent(key)},
                            {QStringLiteral(":pym"), percent(key)},
                            {QStringLiteral(":wbm"), percent(key)}});
    if (!found)
        return found.status();
    // More than one match is handed back for the caller to choose from, with all matches in code
    // order; nothing is written.
    if (found.value().size() > 1) {
        entry.outcome = QuickEntry::Outcome::Several;
        entry.products = found.value();
        return entry;
    }
    // With no match, the typed text itself becomes the code, so a product that is not in sp can
    // still be entered.
    const bool known = found.value().size() == 1;
    const QVariantMap product = known ? found.value().first() : QVariantMap{};
    const QString code = known ? product.value(QStringLiteral("商品编号")).toString() : key;
    // Both sides are trimmed, so a code stored with surrounding spaces still counts as already on
    // the note.
    auto onNote = sql::scalar(
        db(),
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TRIM(商品编号) = :bh AND TRIM(单据编号) = :no")
            .arg(m_book.lineTable),
        {{QStringLiteral(":bh"), code.trimmed()}, {QStringLiteral(":no"), number.trimmed()}});
    if (!onNote)
        return onNote.status();
    // A product already on the note is raised by one instead of getting a second line. The amount
    // is recomputed from the new quantity, 进价 and 折扣 as a percent, with a NULL discount counting
    // as 100%, as in lineAmount. Quantity 2 at 10 with 折扣 90 becomes 3 × 10 × 0.9 = 27. Every line
    // of that code on the note is raised.
    if (onNote.value().toInt() > 0) {
        entry.outcome = QuickEntry::Outcome::Raised;
        const Status s =
            sql::run(db(),
                     QStringLiteral("UPDATE %1 SET 数量 = COALESCE(数量, 0) + 1, "
                                    "金额 = (COALESCE(数量, 0) + 1) * COALESCE(进价, 0) "
                                    "* (CASE WHEN 折扣 IS NULL THEN 1 ELSE 折扣 / 100.0 END) "
                                    "WHERE TRIM(商品编号) = :bh AND TRIM(单据编号) = :no")
                         .arg(m_book.lineTable),
                     {{QStringLiteral(":bh"), code.trimmed()}, {QStringLiteral(":no"), number.trimmed()}});
        if (!s)
            return s;
        return entry;
    }
    // For an unknown product the code is the untrimmed typed text, and the product fields are
    // bound from an empty map, so they go in without values.
    QVariantMap b{{QStringLiteral(":no"), number},
                  {QStringLiteral(":bh"), known ? code : typed},
                  {QStringLiteral(":mc"), product.value(QStringLiteral("名称"))},
                  {QStringLiteral(":gg"), product.value(QStringLiteral("规格型号"))},
                  {QStringLiteral(":dw"), product.value(QStringLiteral("单位"))},
                  {QStringLiteral(":jj"), product.value(QStringLiteral("进价"))},
                  {QStringLiteral(":lb"), product.value(QStringLiteral("类别"))},
                  {QStringLiteral(":cd"), product.value(QStringLiteral("产地"))}};
    // A new line always starts at quantity 1 with no discount, so its amount is just 进价. An
    // unknown product gets no amount.
    const double amount = lineAmount(1, product.value(QStringLiteral("进价")), QVariant());
    b.insert(QStringLiteral(":je"), known ? QVariant(amount) : QVariant());
    const Status s =
        sql::run(db(),
                 QStringLiteral("INSERT INTO %1 (单据编号, 商品编号, 名称, 规格型号, 单位, 进价, 数量, "
                                "金额, 类别, 产地) VALUES (:no, :bh, :mc, :gg, :dw, :jj, 1, :je, :lb, :cd)")
                     .arg(m_book.lineTable),
                 b);
    if (!s)
        return s;
    return entry;
}

Status StockInService::save(const QString &number)
{
    // Refused before the products are looked at, so a posted note adds nothing to sp.
    if (Status s = refuseWhenPosted(number, postedChangeRefusal()); !s)
        return s;
    // Without the setting, saving only checks the posted state. With it, the note's products that
    // sp lacks are added.
    if (!SettingsRecord::load(db()).flag(QStringLiteral("是否追加进货商品")))
        return Status::success();
    auto added = addMissingProducts(number);
    return added ? Status::success() : added.status();
}

Result<int> StockInService::addMissingProducts(const QString &number)
{
    const QString what = QStringLiteral("把进货产品加入产品资料");
    // All of the note's additions commit together or not at all.
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    auto lines = sql::rows(db(), linesSql(), {{QStringLiteral(":djbh"), number}});
    if (!lines)
        return rolledBack(what, lines.status());
    int added = 0;
    for (const QVariantMap &line : lines.value()) {
        // The match is built for each line from those of 商品编号, 名称 and 规格型号 that are not null, each
        // compared with its trimmed value. A line with all three null matches any row of sp, so it
        // is added only when sp is empty.
        QString where = QStringLiteral("SELECT COUNT(*) FROM sp WHERE (1=1)");
        sql::Binds binds;
        const std::pair<const char *, const char *> keys[] = {
            {"商品编号", ":bh"}, {"名称", ":mc"}, {"规格型号", ":xh"}};
        for (const auto &[column, bind] : keys) {
            const QVariant v = line.value(QString::fromUtf8(column));
            if (v.isNull())
                continue;
            where += QStringLiteral(" AND (%1 = %2)").arg(QString::fromUtf8(column), QLatin1String(bind));
            binds.insert(QLatin1String(bind), v.toString().trimmed());
        }
        auto matches = sql::scalar(db(), where, binds);
        if (!matches)
            return rolledBack(what, matches.status());
        if (matches.value().toInt() > 0)
            continue;
        // The new sp row takes the line's values as stored, untrimmed, including 进价 as the
        // product's price.
        const Status s =
            sql::run(db(),
                     QStringLiteral("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 进价, 类别, 产地, 备注) "
                                    "VALUES (:bh, :mc, :gg, :dw, :jj, :lb, :cd, :bz)"),
                     {{QStringLiteral(":bh"), line.value(QStringLiteral("商品编号"))},
                      {QStringLiteral(":mc"), line.value(QStringLiteral("名称"))},
                      {QStringLiteral(":gg"), line.value(QStringLiteral("规格型号"))},
                      {QStringLiteral(":dw"), line.value(QStringLiteral("单位"))},
                      {QStringLiteral(":jj"), line.value(QStringLiteral("进价"))},
                      {QStringLiteral(":lb"), line.value(QStringLiteral("类别"))},
                      {QStringLiteral(":cd"), line.value(QStringLiteral("产地"))},
                      {QStringLiteral(":bz"), line.value(QStringLiteral("备注"))}});
        if (!s)
            return rolledBack(what, s);
        ++added;
    }
    if (!t.commit())
        return t.failure(what);
    // Counts the products added, not the lines looked at.
    return added;
}

Status StockInService::post(const QString &number)
{
    // Purchase orders refuse posting outright.
    if (!m_book.postable)
        return Status::failure(QStringLiteral("采购订单不能过账。"));
    const QString what = QStringLiteral("过账");
    // On the server a clerk's note may take the same products' rows in another order: the server
    // then gives one of the two up, and the posting is simply done again.
    return sql::retried([&]() -> Status {
        // Each retry opens a fresh transaction, so a repeated attempt starts again from what is
        // committed.
        Transaction t(db());
        if (!t.active())
            return t.failure(what);
        // The status moves only from "not posted": a second click finds nothing to change.
        QSqlQuery mark(db());
        if (Status s = sql::exec(mark,
                                 QStringLiteral("UPDATE %1 SET 状态 = :posted WHERE 单据编号 = :no "
                                                "AND TRIM(COALESCE(状态, '')) <> :posted")
                                     .arg(m_book.headerTable),
                                 {{QStringLiteral(":posted"), Posted}, {QStringLiteral(":no"), number}});
            !s)
            return rolledBack(what, s);
        // No changed row means the note is missing or already posted. header() tells these apart:
        // its not-found failure is returned for a missing number.
        if (mark.numRowsAffected() != 1) {
            auto h = header(number);
            if (!h)
                return h.status();
            return Status::failure(QStringLiteral("此进货单已经过账,不能再过账!"));
        }
        // Each product on the note gains the sum of its quantities over all its lines, with null
        // quantities as 0. Lines P1 3 and P1 2 add 5 to P1's 库存. Codes on the note that are
        // missing from sp change nothing.
        const Status s = sql::run(
            db(),
            QStringLiteral(
                "UPDATE sp SET 库存 = COALESCE(库存, 0) + (SELECT COALESCE(SUM(COALESCE(l.数量, 0)), 0) "
                "FROM %1 l WHERE l.单据编号 = :no AND l.商品编号 = sp.商品编号) "
                "WHERE 商品编号 IN (SELECT 商品编号 FROM %1 WHERE 单据编号 = :no)")
                .arg(m_book.lineTable),
            {{QStringLiteral(":no"), number}});
        if (!s)
            return rolledBack(what, s);
        // Read in the same transaction as the stock change, so the audit entry and the stock
        // commit or roll back together.
        const Result<QString> quantities = quantitiesText(db(), m_book.lineTable, number);
        if (!quantities)
            return rolledBack(what, quantities.status());
        if (Status s =
                auditlog::record(m_ctx, auditlog::Kind::StockInPosted, number,
                                 QStringLiteral("状态: → %1；库存增加: %2").arg(Posted, quantities.value()));
            !s)
            return rolledBack(what, s);
        if (!t.commit())
            return t.failure(what);
        return Status::success();
    });
}

Result<QString> StockInService::copyNote(const QString &number)
{
    // The old header is read outside the transaction; a missing number fails before a number is
    // taken.
    auto old = header(number);
    if (!old)
        return old.status();
    const QString what = QStringLiteral("复制单据");
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    auto fresh = takeNumber();
    if (!fresh)
        return rolledBack(what, fresh.status());
    // The copy is dated today and belongs to the current account. Supplier and warehouse come from
    // the old note. 状态 is not copied, so it takes the table's default rather than the old note's
    // status.
    Status s = sql::run(
        db(),
        QStringLiteral(
            "INSERT INTO %1 (单据编号, 日期, 供应商, 仓库名称, 工号) VALUES (:no, :d, :gys, :ck, :gh)")
            .arg(m_book.headerTable),
        {{QStringLiteral(":no"), fresh.value()},
         {QStringLiteral(":d"), datetext::iso(m_ctx.today())},
         {QStringLiteral(":gys"), old.value().value(QStringLiteral("供应商"))},
         {QStringLiteral(":ck"), old.value().value(QStringLiteral("仓库名称"))},
         {QStringLiteral(":gh"), m_ctx.account.name}});
    if (!s)
        return rolledBack(what, s);
    // Lines are copied in their ID order under the new number, with their stored amounts as they
    // are.
    s = sql::run(
        db(),
        QStringLiteral(
            "INSERT INTO %1 (单据编号, 商品编号, 名称, 单位, 数量, 进价, 折扣, 金额, 规格型号, 类别, "
            "产地, 备注) SELECT :fresh, 商品编号, 名称, 单位, 数量, 进价, 折扣, 金额, 规格型号, "
            "类别, 产地, 备注 FROM %1 WHERE 单据编号 = :dno ORDER BY ID")
            .arg(m_book.lineTable),
        {{QStringLiteral(":fresh"), fresh.value()}, {QStringLiteral(":dno"), number}});
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return fresh.value();
}

QString StockInService::deleteRefusal(const QString &number) const
{
    // Managers may delete any note; others may delete only unposted ones. A failed check returns
    // its error text, which callers take as a refusal.
    if (rights::isManager(m_ctx.account))
        return {};
    auto posted = isPosted(number);
    if (!posted)
        return posted.error();
    return posted.value() ? QStringLiteral("订单已过账，要管理员才可以删除！") : QString();
}

Status StockInService::deleteNote(const QString &number, bool takeOutOfStock)
{
    if (const QString refusal = deleteRefusal(number); !refusal.isEmpty())
        return Status::failure(refusal);
    // The posted state is read again, for managers too, because it decides the stock change and
    // the log text below.
    auto posted = isPosted(number);
    if (!posted)
        return posted.status();
    const QString what = QStringLiteral("删除单据");
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    const sql::Binds binds{{QStringLiteral(":no"), number}};
    // Only stock-in books log deletions. The entry records the state and the summed quantities
    // before anything is removed.
    if (m_book.postable) {
        const Result<QString> quantities = quantitiesText(db(), m_book.lineTable, number);
        if (!quantities)
            return rolledBack(what, quantities.status());
        // Posted and taken out gives "，库存已扣回", posted and kept gives "，库存不变", and unposted adds
        // nothing.
        const QString stock = posted.value() && takeOutOfStock ? QStringLiteral("，库存已扣回")
                              : posted.value()                 ? QStringLiteral("，库存不变")
                                                               : QString();
        if (Status s = auditlog::record(
                m_ctx, auditlog::Kind::StockInDeleted, number,
                QStringLiteral("状态: %1%2；数量: %3")
                    .arg(posted.value() ? Posted : QStringLiteral("未过账"), stock, quantities.value()));
            !s)
            return rolledBack(what, s);
    }
    // Stock is taken back only for a posted note, and only when asked, using the same per-product
    // sums that posting added. This has to happen before the lines that give those sums are
    // deleted.
    if (posted.value() && takeOutOfStock) {
        const Status s = sql::run(
            db(),
            QStringLiteral(
                "UPDATE sp SET 库存 = COALESCE(库存, 0) - (SELECT COALESCE(SUM(COALESCE(l.数量, 0)), 0) "
                "FROM %1 l WHERE l.单据编号 = :no AND l.商品编号 = sp.商品编号) "
                "WHERE 商品编号 IN (SELECT 商品编号 FROM %1 WHERE 单据编号 = :no)")
                .arg(m_book.lineTable),
            binds);
        if (!s)
            return rolledBack(what, s);
    }
    // Lines go before the header, all in the one transaction.
    Status s =
        sql::run(db(), QStringLiteral("DELETE FROM %1 WHERE 单据编号 = :no").arg(m_book.lineTable), binds);
    if (!s)
        return rolledBack(what, s);
    s = sql::run(db(), QStringLiteral("DELETE FROM %1 WHERE 单据编号 = :no").arg(m_book.headerTable), binds);
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Status StockInService::deleteLine(const QString &number, int lineId)
{
    if (Status s = refuseWhenPosted(number, QStringLiteral("进货货品已经过账,不能删除!")); !s)
        return s;
    // Both the ID and the number must match, so the ID of another document's line deletes nothing.
    return sql::run(db(),
                    QStringLiteral("DELETE FROM %1 WHERE ID = :id AND 单据编号 = :no").arg(m_book.lineTable),
                    {{QStringLiteral(":id"), lineId}, {QStringLiteral(":no"), number}});
}

Result<QVariantMap> StockInService::writeLine(const QString &number, const QVariantMap &fields, bool isNew)
{
    if (Status s = refuseWhenPosted(number, postedChangeRefusal()); !s)
        return s;
    static const QStringList amountFields{QStringLiteral("数量"), QStringLiteral("进价"),
                                          QStringLiteral("折扣")};
    // The row writer checks the fields first; a failure returns before any amount is worked out.
    const Result<QVariantMap> checked = m_lineWriter.checked(fields);
    if (!checked)
        return checked.status();
    QVariantMap row = checked.value();
    // A new line without a number is put on this document.
    if (isNew && row.value(QStringLiteral("单据编号")).toString().isEmpty())
        row.insert(QStringLiteral("单据编号"), number);
    QVariantMap amountFrom;
    // For an existing line, the stored 数量, 进价 and 折扣 are the base, and changed fields override
    // them. Editing only the price still recomputes 金额 from the stored quantity: stored 4 × 10
    // with a new 进价 of 12 and no discount gives 48.
    if (!isNew) {
        auto stored = sql::rows(
            db(), QStringLiteral("SELECT 数量, 进价, 折扣 FROM %1 WHERE ID = :id").arg(m_book.lineTable),
            {{QStringLiteral(":id"), sql::field(fields, QStringLiteral("ID"))}});
        if (!stored)
            return stored.status();
        // A line deleted in the meantime fails instead of being written again.
        if (stored.value().isEmpty())
            return Status::failure(QStringLiteral("这条进货货品已被删除，请刷新后再改。"));
        for (const QString &f : amountFields)
            amountFrom.insert(f, sql::field(stored.value().first(), f));
    }
    for (const QString &f : amountFields)
        if (row.contains(f))
            amountFrom.insert(f, row.value(f));
    // Any 金额 sent in the fields is replaced by the computed one.
    row.insert(QStringLiteral("金额"),
               lineAmount(amountFrom.value(QStringLiteral("数量")), amountFrom.value(QStringLiteral("进价")),
                          amountFrom.value(QStringLiteral("折扣"))));
    return m_lineWriter.write(row, isNew);
}

Result<QVariantMap> StockInService::writeChooserRow(const QVariantMap &fields, bool isNew)
{
    return m_chooserWriter.update(fields, isNew, {QStringLiteral("选择")});
}

Status StockInService::fillChooser(const QString &supplier)
{
    const QString what = QStringLiteral("准备产品列表");
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    // The clerk's own rows only: another clerk may be choosing from the list at the same time.
    const sql::Binds own{{QStringLiteral(":s"), m_ctx.session},
                         {QStringLiteral(":t"), clerkscratch::stamp()}};
    // Only this session's rows are cleared before the refill. This happens in one transaction with
    // the inserts, so a failure leaves the old list in place.
    Status s = sql::run(db(), QStringLiteral("DELETE FROM xzjhcp WHERE 会话 = :s"),
                        {{QStringLiteral(":s"), m_ctx.session}});
    // First set: products with no gysdj row, or only rows whose supplier name is null, priced at
    // sp's 进价.
    if (s)
        s = sql::run(
            db(),
            QStringLiteral(
                "INSERT INTO xzjhcp (商品编号, 名称, 规格型号, 单位, 进价, 供应商名称, 备注, 会话, 建立时间) "
                "SELECT sp.商品编号, sp.名称, sp.规格型号, sp.单位, sp.进价, g.供应商名称, g.备注, :s, :t "
                "FROM sp LEFT JOIN gysdj g ON sp.商品编号 = g.商品编号 "
                "WHERE g.供应商名称 IS NULL"),
            own);
    if (s) {
        sql::Binds binds = own;
        binds.insert(QStringLiteral(":gysmc"), supplier);
        // Second set: products priced for this supplier in gysdj, at the supplier's price. A
        // product with gysdj rows only for other suppliers is in neither set. A product with
        // several rows for this supplier appears once for each row.
        s = sql::run(db(),
                     QStringLiteral(
                         "INSERT INTO xzjhcp (商品编号, 名称, 规格型号, 单位, 进价, 供应商名称, 备注, 会话, "
                         "建立时间) "
                         "SELECT sp.商品编号, sp.名称, sp.规格型号, sp.单位, g.供应商价格, g.供应商名称, "
                         "g.备注, :s, :t "
                         "FROM sp JOIN gysdj g ON sp.商品编号 = g.商品编号 WHERE g.供应商名称 = :gysmc"),
                     binds);
    }
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

QString StockInService::chooserQuery(const QString &search, QVariantMap *binds) const
{
    // The session bind keeps other clerks' rows out. A blank search gives "%%", which lists every
    // row whose code or name is set.
    const QString key = percent(search.trimmed());
    binds->insert(QStringLiteral(":s"), m_ctx.session);
    binds->insert(QStringLiteral(":bh"), key);
    binds->insert(QStringLiteral(":mc"), key);
    return QStringLiteral("SELECT * FROM xzjhcp WHERE 会话 = :s AND ((商品编号 LIKE :bh) OR (名称 LIKE :mc)) "
                          "ORDER BY 商品编号, id");
}

Status StockInService::tickChooser(bool on, const QString &search)
{
    QString text = QStringLiteral("UPDATE xzjhcp SET 选择 = :v WHERE 会话 = :s");
    sql::Binds binds{{QStringLiteral(":v"), on ? 1 : 0}, {QStringLiteral(":s"), m_ctx.session}};
    // Without search text every row of the session is set; with it, only the rows whose code or
    // name contains it, matching what chooserQuery shows.
    if (!search.trimmed().isEmpty()) {
        text += QStringLiteral(" AND ((商品编号 LIKE :lc) OR (名称 LIKE :lc2))");
        binds.insert(QStringLiteral(":lc"), percent(search.trimmed()));
        binds.insert(QStringLiteral(":lc2"), percent(search.trimmed()));
    }
    return sql::run(db(), text, binds);
}

Result<int> StockInService::addChosen(const QString &number)
{
    // A posted stock-in note refuses additions; purchase orders never do.
    if (Status s = refuseWhenPosted(number, postedAddRefusal()); !s)
        return s;
    const QString what = QStringLiteral("加入产品");
    Transaction t(db());
    if (!t.active())
        return t.failure(what);
    // The ticked rows are copied in code order with no quantity or amount. The count comes from
    // the rows this insert affected.
    QSqlQuery insert(db());
    if (Status s =
            sql::exec(insert,
                      QStringLiteral("INSERT INTO %1 (商品编号, 名称, 规格型号, 单位, 进价, 备注, 单据编号) "
                                     "SELECT 商品编号, 名称, 规格型号, 单位, 进价, 备注, :djbh FROM xzjhcp "
                                     "WHERE 会话 = :s AND 选择 = 1 ORDER BY 商品编号")
                          .arg(m_book.lineTable),
                      {{QStringLiteral(":djbh"), number}, {QStringLiteral(":s"), m_ctx.session}});
        !s)
        return rolledBack(what, s);
    const int added = insert.numRowsAffected();
    // Every tick goes, also those hidden by the search, so that none is added again next time.
    if (Status s = sql::run(db(), QStringLiteral("UPDATE xzjhcp SET 选择 = 0 WHERE 会话 = :s AND 选择 <> 0"),
                            {{QStringLiteral(":s"), m_ctx.session}});
        !s)
        return rolledBack(what, s);
    // The copy and the cleared ticks commit together, so a failure leaves the ticks in place for
    // another try.
    if (!t.commit())
        return t.failure(what);
    return added;
}
