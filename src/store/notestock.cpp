#include "store/notestock.h"

#include "store/sqlutil.h"

#include <algorithm>

namespace notestock
{

namespace
{

const QString TakeStock =
    QStringLiteral("UPDATE sp SET 库存 = COALESCE(库存, 0) - :sl WHERE 商品编号 = :spbh");
// Both columns are set from the row as it was, so the remainder counts this delivery too.
const QString AddDelivered =
    QStringLiteral("UPDATE ddd SET 送货数量 = COALESCE(送货数量, 0) + :sl,"
                   " 剩余数量 = COALESCE(数量, 0) - (COALESCE(送货数量, 0) + :sl2) WHERE ID = :id");
const QString StoredLines =
    QStringLiteral("SELECT 商品编号, 数量, 订单行号 FROM shdsp WHERE 送货单号 = :sno ORDER BY id");

} // namespace

Status take(const QSqlDatabase &db, const QList<Line> &lines)
{
    // Every save takes its products' rows in the order of their codes: two clerks' notes with
    // the same products then never wait for each other crosswise (a deadlock on the server).
    QList<Line> ordered = lines;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Line &a, const Line &b) { return a.code < b.code; });
    for (const Line &line : std::as_const(ordered)) {
        if (Status s = sql::run(db, TakeStock,
                                {{QStringLiteral(":sl"), line.stock}, {QStringLiteral(":spbh"), line.code}});
            !s)
            return s;
        if (line.orderLine.isNull() || !line.orderLine.isValid())
            continue;
        if (Status s = sql::run(db, AddDelivered,
                                {{QStringLiteral(":sl"), line.delivered},
                                 {QStringLiteral(":sl2"), line.delivered},
                                 {QStringLiteral(":id"), line.orderLine}});
            !s)
            return s;
    }
    return Status::success();
}

Result<QList<Line>> storedLines(const QSqlDatabase &db, const QString &noteNo)
{
    auto rows = sql::records(db, StoredLines, {{QStringLiteral(":sno"), noteNo}});
    if (!rows)
        return rows.status();
    QList<Line> lines;
    for (const QSqlRecord &r : rows.value()) {
        const double quantity = sql::num(r.value(1));
        lines.append({r.value(0).toString(), quantity, quantity, r.value(2)});
    }
    return lines;
}

Status takeStored(const QSqlDatabase &db, const QString &noteNo)
{
    auto lines = storedLines(db, noteNo);
    if (!lines)
        return lines.status();
    return take(db, lines.value());
}

} // namespace notestock
