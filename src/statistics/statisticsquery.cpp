/*
 * Builds the SQL and bound values behind the statistics window's delivery reports, and the
 * per-kind facts the window needs to lay them out. The statement reads the notes joined with their
 * lines. Every total reads the per-day, per-key sums kept in shd_tj, and lineReportQuery gives the
 * same figures from the lines. Each clause starts with AND after a WHERE already present, and the
 * helpers share fixed parameter names (:fd, :td, :skh and the like), so a clause and its binding
 * are added together. Names typed in the filter are bound as they stand and compared with the
 * dialect's like operator.
 */
#include "statistics/statisticsquery.h"

#include "platform/core/datetext.h"
#include "store/sqlutil.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace
{

// Notes voided after issue were never delivered and are owed by nobody.
const QString NotVoid = QStringLiteral(" AND COALESCE(shd.状态, '') <> '已作废'");
// Inclusive at both ends and compared on 日期2 against ISO text, so a note dated on the to day is
// counted.
const QString RangeClause = QStringLiteral(" AND shd.日期2 >= :fd AND shd.日期2 <= :td");
// The year and month of an ISO date: "2024-03-05" gives "2024-03".
const QString MonthExpr = QStringLiteral("substr(shd.日期2, 1, 7)");

void addRange(QString &sql, QVariantMap &b, const DateRange &range)
{
    // A range with only one end given adds no clause, so the report covers every date.
    if (!range.applies())
        return;
    sql += RangeClause;
    b.insert(QStringLiteral(":fd"), datetext::iso(*range.from));
    b.insert(QStringLiteral(":td"), datetext::iso(*range.to));
}

// The whole name, letter case aside.
void addMatch(QString &sql, QVariantMap &b, const SqlDialect &dialect, const QString &column,
              const QString &param, const QString &text)
{
    // An empty box filters nothing; the text is bound unchanged, so only a % or _ the user types
    // widens the match.
    if (text.isEmpty())
        return;
    sql += QStringLiteral(" AND %1 %2 %3").arg(column, dialect.like(), param);
    b.insert(param, text);
}

} // namespace

Result<DateRange> readDateRange(const QString &fromText, const QString &toText, const QString &fromBox,
                                const QString &toBox)
{
    DateRange range;
    // A blank or all-space box leaves the bound unset. The from box is read first, so when both
    // are wrong only the from box is named.
    const auto read = [](const QString &text, const QString &box, std::optional<QDate> &out) -> Status {
        if (text.trimmed().isEmpty())
            return Status::success();
        out = datetext::parse(text);
        if (!out)
            return Status::failure(QStringLiteral("“%1”中的“%2”不是日期，请输入如 2024-03-05 的日期。")
                                       .arg(box, text.trimmed()));
        return Status::success();
    };
    if (Status s = read(fromText, fromBox, range.from); !s)
        return s;
    if (Status s = read(toText, toBox, range.to); !s)
        return s;
    return range;
}

namespace statistics
{

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Statement:
        return QStringLiteral("送货对账单");
    case Kind::CustomerMonth:
        return QStringLiteral("送货统计报表(客户、月份)");
    case Kind::Customer:
        return QStringLiteral("送货统计报表(客户)");
    case Kind::PlateMonth:
        return QStringLiteral("送货统计报表(车牌、月份)");
    case Kind::Plate:
        return QStringLiteral("送货统计报表(车牌)");
    case Kind::SalespersonMonth:
        return QStringLiteral("送货统计报表(业务员、月份)");
    case Kind::Salesperson:
        return QStringLiteral("送货统计报表(业务员)");
    case Kind::Month:
        return QStringLiteral("送货统计报表(月份)");
    case Kind::Product:
        return QStringLiteral("送货统计报表(产品)");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::optional<Kind> kindFromText(const QString &text)
{
    // Every kind in menuOrder is tried, so each kindText turns back into its kind; unknown text
    // gives nullopt.
    for (Kind k : menuOrder())
        if (kindText(k) == text)
            return k;
    return std::nullopt;
}

QList<Kind> menuOrder()
{
    // Each overall total comes just before its by-month form, unlike the enumeration's order.
    return {Kind::Statement,   Kind::Customer,         Kind::CustomerMonth, Kind::Plate,  Kind::PlateMonth,
            Kind::Salesperson, Kind::SalespersonMonth, Kind::Month,         Kind::Product};
}

QString menuText(Kind kind)
{
    return kind == Kind::Statement ? QStringLiteral("客户对账单") : kindText(kind);
}

bool isStatement(Kind kind)
{
    return kind == Kind::Statement;
}

bool groupsByMonth(Kind kind)
{
    return kind == Kind::CustomerMonth || kind == Kind::PlateMonth || kind == Kind::SalespersonMonth ||
           kind == Kind::Month;
}

bool takesDateRange(Kind kind)
{
    // True for the statement and the four by-month kinds; the customer, plate, salesperson and
    // product totals are all-time.
    return isStatement(kind) || groupsByMonth(kind);
}

bool hasChart(Kind kind)
{
    return groupsByMonth(kind);
}

QString groupTitle(Kind kind)
{
    switch (kind) {
    case Kind::Statement:
    case Kind::Customer:
    case Kind::CustomerMonth:
        return QStringLiteral("客户名称");
    case Kind::Plate:
    case Kind::PlateMonth:
        return QStringLiteral("送货车牌");
    case Kind::Salesperson:
    case Kind::SalespersonMonth:
        return QStringLiteral("业务员");
    case Kind::Product:
        return QStringLiteral("产品名称");
    // The month report has no group column, so it has no title.
    case Kind::Month:
        return {};
    }
    return {};
}

QStringList statementFields()
{
    // The first twenty-two columns the statement SELECT returns, in the same order; the further
    // columns it reads (状态, id and others) are not listed.
    return {QStringLiteral("日期2"),    QStringLiteral("送货单号"), QStringLiteral("客户名称"),
            QStringLiteral("月份"),     QStringLiteral("送货车牌"), QStringLiteral("业务员"),
            QStringLiteral("订单号码"), QStringLiteral("采购单号"), QStringLiteral("商品编号"),
            QStringLiteral("名称"),     QStringLiteral("单位"),     QStringLiteral("规格型号"),
            QStringLiteral("售价"),     QStringLiteral("长"),       QStringLiteral("宽"),
            QStringLiteral("高"),       QStringLiteral("数量"),     QStringLiteral("面积"),
            QStringLiteral("平方价"),   QStringLiteral("单位数量"), QStringLiteral("金额"),
            QStringLiteral("备注")};
}

QStringList totalFields()
{
    return {QStringLiteral("客户名称"), QStringLiteral("月份"), QStringLiteral("数量"),
            QStringLiteral("金额")};
}

QStringList visibleFields(Kind kind)
{
    if (kind == Kind::Statement) {
        // What a customer checks a statement by; the plate, salesperson, order numbers, board
        // price, sizes, area and plate fee stay one right-click away on the grid's titles.
        return {QStringLiteral("日期2"),    QStringLiteral("送货单号"), QStringLiteral("客户名称"),
                QStringLiteral("商品编号"), QStringLiteral("名称"),     QStringLiteral("规格型号"),
                QStringLiteral("单位"),     QStringLiteral("数量"),     QStringLiteral("平方价"),
                QStringLiteral("金额"),     QStringLiteral("备注")};
    }
    // For totals, the customer-by-month report shows 客户名称, 月份, 数量, 金额; the month report drops
    // 客户名称; a product total shows its product names under 客户名称.
    QStringList f;
    if (kind != Kind::Month)
        f << QStringLiteral("客户名称");
    if (groupsByMonth(kind))
        f << QStringLiteral("月份");
    f << QStringLiteral("数量") << QStringLiteral("金额");
    return f;
}

SqlText lineReportQuery(Kind kind, const Filter &filter, const SqlDialect &dialect)
{
    SqlText q;
    QString &sql = q.sql;
    QVariantMap &b = q.bindings;
    const QString join =
        QStringLiteral(" FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号 WHERE 1=1");
    if (kind == Kind::Statement) {
        sql = QStringLiteral(
                  "SELECT shd.日期2, shd.送货单号, shd.客户名称, '' AS 月份, shd.送货车牌, shd.业务员, "
                  "shd.订单号码,"
                  " shdsp.采购单号, shdsp.商品编号, shdsp.名称, shdsp.单位, shdsp.规格型号, shdsp.售价,"
                  " shdsp.长, shdsp.宽, shdsp.高, shdsp.数量, shdsp.面积, shdsp.平方价, shdsp.单位数量, "
                  "shdsp.金额,"
                  " shdsp.备注, shd.状态, shdsp.id, shdsp.类别, shdsp.折扣, shdsp.散数单位, shdsp.产地") +
              join + NotVoid;
        addRange(sql, b, filter.range);
        addMatch(sql, b, dialect, QStringLiteral("shd.客户名称"), QStringLiteral(":skh"), filter.customer);
        addMatch(sql, b, dialect, QStringLiteral("shdsp.名称"), QStringLiteral(":shp"), filter.product);
        // Checked by equality on top of any like match from the customer box, so both must hold
        // when both are given.
        if (!filter.exactCustomer.isEmpty()) {
            sql += QStringLiteral(" AND shd.客户名称 = :ekh");
            b.insert(QStringLiteral(":ekh"), filter.exactCustomer);
        }
        // By date first: the printed statement keeps a running total, which must grow in date order
        // even where a note was numbered after a later-dated one.
        sql += QStringLiteral(" ORDER BY shd.日期2, shd.送货单号, shdsp.id");
        return q;
    }

    QString group;
    QString match;
    QString param;
    QString text;
    switch (kind) {
    case Kind::Customer:
    case Kind::CustomerMonth:
        group = QStringLiteral("shd.客户名称");
        // Comma expressions: all three assignments run for the case.
        match = group, param = QStringLiteral(":skh"), text = filter.customer;
        break;
    case Kind::Plate:
    case Kind::PlateMonth:
        group = QStringLiteral("shd.送货车牌");
        match = group, param = QStringLiteral(":scp"), text = filter.plate;
        break;
    case Kind::Salesperson:
    case Kind::SalespersonMonth:
        group = QStringLiteral("shd.业务员");
        match = group, param = QStringLiteral(":syw"), text = filter.salesperson;
        break;
    case Kind::Product:
        group = QStringLiteral("shdsp.名称");
        match = group, param = QStringLiteral(":shp"), text = filter.product;
        break;
    // The month report has no group and no name filter; the customer, plate, salesperson and
    // product boxes are ignored.
    case Kind::Month:
    case Kind::Statement:
        break;
    }
    const bool byMonth = groupsByMonth(kind);
    const QString groupSelect =
        group.isEmpty() ? QStringLiteral("'' AS 客户名称") : group + QStringLiteral(" AS 客户名称");
    const QString month = byMonth ? MonthExpr : QStringLiteral("''");
    sql = QStringLiteral("SELECT %1, %2 AS 月份, SUM(shdsp.数量) AS 数量, SUM(shdsp.金额) AS 金额")
              .arg(groupSelect, month) +
          join + NotVoid;
    // The all-time totals ignore the range even when both boxes are filled.
    if (takesDateRange(kind))
        addRange(sql, b, filter.range);
    if (!match.isEmpty())
        addMatch(sql, b, dialect, match, param, text);
    QStringList by;
    if (!group.isEmpty())
        by << group;
    if (byMonth)
        by << MonthExpr;
    // Rows without a name (a note without lines has no product) come first on either database.
    QStringList order;
    for (const QString &term : by)
        order << dialect.orderTerm(term, false);
    // by is never empty here: every kind reaching this point groups by a name, by months, or both;
    // the month report groups and orders by the month expression alone.
    sql += QStringLiteral(" GROUP BY ") + by.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") +
           order.join(QStringLiteral(", "));
    return q;
}

KeptGroup keptGroup(Kind kind, const Filter &filter)
{
    switch (kind) {
    case Kind::Customer:
    case Kind::CustomerMonth:
        return {QStringLiteral("kh"), QStringLiteral(":skh"), filter.customer};
    case Kind::Plate:
    case Kind::PlateMonth:
        return {QStringLiteral("cp"), QStringLiteral(":scp"), filter.plate};
    case Kind::Salesperson:
    case Kind::SalespersonMonth:
        return {QStringLiteral("yw"), QStringLiteral(":syw"), filter.salesperson};
    case Kind::Product:
        return {QStringLiteral("hp"), QStringLiteral(":shp"), filter.product};
    case Kind::Month:
    case Kind::Statement:
        break;
    }
    // The month report and the statement read the 'rq' rows, which hold every note, with no name
    // to filter.
    return {QStringLiteral("rq"), {}, {}};
}

void addKeptDays(QString &sql, QVariantMap &b, const DateRange &range)
{
    // Without a range every day row is read, including the '' rows of undated notes, and the
    // all-time '*' rows are left out so no note is counted twice.
    if (range.applies()) {
        sql += QStringLiteral(" AND 日期 >= :fd AND 日期 <= :td");
        b.insert(QStringLiteral(":fd"), datetext::iso(*range.from));
        b.insert(QStringLiteral(":td"), datetext::iso(*range.to));
    } else {
        sql += QStringLiteral(" AND 日期 <> '*'");
    }
}

// Where the kept count of values in a group is zero the sum comes back null rather than 0, so a
// group whose lines carried no 数量 shows an empty cell.
const QString KeptSums = QStringLiteral("CASE WHEN SUM(数量数) > 0 THEN SUM(数量) END AS 数量,"
                                        " CASE WHEN SUM(金额数) > 0 THEN SUM(金额) END AS 金额");

SqlText reportQuery(Kind kind, const Filter &filter, const SqlDialect &dialect)
{
    if (kind == Kind::Statement)
        return lineReportQuery(kind, filter, dialect);
    SqlText q;
    QString &sql = q.sql;
    QVariantMap &b = q.bindings;
    const KeptGroup group = keptGroup(kind, filter);
    const bool byMonth = groupsByMonth(kind);
    // The month report has no key: it groups only by month over the 'rq' rows.
    const bool keyed = kind != Kind::Month;
    sql = QStringLiteral("SELECT %1 AS 客户名称, %2 AS 月份, ")
              .arg(keyed ? QStringLiteral("CASE WHEN 键空 = 1 THEN NULL ELSE 键 END") : QStringLiteral("''"),
                   byMonth
                       ? QStringLiteral("CASE WHEN MIN(日期) = '' THEN NULL ELSE substr(MIN(日期), 1, 7) END")
                       : QStringLiteral("''")) +
          KeptSums + QStringLiteral(" FROM shd_tj WHERE 类别 = :lb");
    b.insert(QStringLiteral(":lb"), group.kind);
    // By-month kinds read day rows; the all-time kinds read just the '*' row of each key.
    if (byMonth)
        addKeptDays(sql, b, filter.range);
    else
        sql += QStringLiteral(" AND 日期 = '*'");
    if (!group.text.isEmpty()) {
        // Rows without a key never match a typed name.
        sql += QStringLiteral(" AND 键空 = 0 AND 键 %1 %2").arg(dialect.like(), group.param);
        b.insert(group.param, group.text);
    }
    const QString month = QStringLiteral("CASE WHEN 日期 = '' THEN NULL ELSE substr(日期, 1, 7) END");
    QStringList by;
    if (keyed)
        by << QStringLiteral("键空") << QStringLiteral("键");
    if (byMonth)
        by << month;
    // A key or month that is missing comes first, as the report over the lines sorts it.
    sql += QStringLiteral(" GROUP BY ") + by.join(QStringLiteral(", ")) +
           QStringLiteral(" HAVING SUM(行数) > 0 ORDER BY ") +
           (keyed ? QStringLiteral("键空 DESC, 键") : QString()) +
           (byMonth ? QString(keyed ? QStringLiteral(", ") : QString()) + QStringLiteral("MIN(日期)")
                    : QString());
    return q;
}

// Picks the kept rows whose sum equals the report's footer. A by-month kind with a range reads the
// day rows of the range, under its key when a name is typed and under 'rq' otherwise. A typed
// name, or the product kind, reads the all-time rows of the key. With nothing typed, the customer
// total, and the month report without a range, read every 'rq' day row.
SqlText totalSums(Kind kind, const Filter &filter, const SqlDialect &dialect)
{
    const KeptGroup group = keptGroup(kind, filter);
    const bool filtered = !group.text.isEmpty();
    SqlText q;
    // Without a name typed, every note counts once under some key: the day totals of all notes
    // give the same sums from far fewer rows.
    q.sql = QStringLiteral("SELECT ") + KeptSums + QStringLiteral(" FROM shd_tj WHERE 类别 = :lb");
    if (groupsByMonth(kind) && filter.range.applies()) {
        q.bindings.insert(QStringLiteral(":lb"), filtered ? group.kind : QStringLiteral("rq"));
        addKeptDays(q.sql, q.bindings, filter.range);
    } else if (filtered || kind == Kind::Product) {
        // Products are kept for all time only; a name typed reads the all-time row of each key.
        q.bindings.insert(QStringLiteral(":lb"), group.kind);
        q.sql += QStringLiteral(" AND 日期 = '*'");
    } else {
        q.bindings.insert(QStringLiteral(":lb"), QStringLiteral("rq"));
        addKeptDays(q.sql, q.bindings, {});
    }
    if (filtered) {
        q.sql += QStringLiteral(" AND 键空 = 0 AND 键 %1 %2").arg(dialect.like(), group.param);
        q.bindings.insert(group.param, group.text);
    }
    return q;
}

SqlText statementSums(const Filter &filter, const SqlDialect &dialect)
{
    // A product name narrows lines, which the kept sums cannot do, so the sums are taken over the
    // statement's own line query wrapped as a subquery, with its bindings.
    if (!filter.product.isEmpty()) {
        const SqlText lines = lineReportQuery(Kind::Statement, filter, dialect);
        return {QStringLiteral("SELECT SUM(数量) AS 数量, SUM(金额) AS 金额 FROM (") + lines.sql +
                    QStringLiteral(") s"),
                lines.bindings};
    }
    // The kept sums of the customer's (or every note's) days, as a report by customer and month has.
    Filter byCustomer;
    byCustomer.range = filter.range;
    byCustomer.customer = filter.customer;
    return totalSums(Kind::CustomerMonth, byCustomer, dialect);
}

QString lookupQuery(Lookup which, const SqlDialect &dialect)
{
    // The all-time totals name every value that counts once, in the order of their index; a value
    // found only on voided notes would find nothing in any report.
    const QString kind = which == Lookup::Customer      ? QStringLiteral("kh")
                         : which == Lookup::Plate       ? QStringLiteral("cp")
                         : which == Lookup::Salesperson ? QStringLiteral("yw")
                                                        : QStringLiteral("hp");
    // The partial index of the counted keys holds just these rows; SQLite would otherwise walk the
    // day rows of every key.
    return QStringLiteral("SELECT 键 FROM shd_tj%2 WHERE 类别 = '%1' AND 日期 = '*' AND 键空 = 0 AND 键 > ''"
                          " AND 行数 > 0 ORDER BY 键")
        .arg(kind, dialect.isServer() ? QString() : QStringLiteral(" INDEXED BY shd_tj_counted_keys"));
}

} // namespace statistics
