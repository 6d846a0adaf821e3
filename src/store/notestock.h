#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a delivery note moves when it is printed for the first time, whichever road prints it: its
// products leave stock and the customer-order lines they were picked from count them as delivered.
// Both move together, inside the caller's transaction, so a note never moves one without the other.
namespace notestock
{

struct Line {
    QString code;         // 商品编号
    double stock = 0;     // what leaves sp.库存 (a negative quantity brings stock back)
    double delivered = 0; // what the order line counts as delivered: full pieces only
    QVariant orderLine;   // ddd.ID the line was picked from; empty when it came from no order
};

// Takes every line out of stock and adds it to its order line's 送货数量, recomputing 剩余数量.
// A line whose product or order line is gone matches no row and moves nothing there.
Status take(const QSqlDatabase &db, const QList<Line> &lines);

// A stored note's lines as its first print from the records moves them: by 数量 alone.
Result<QList<Line>> storedLines(const QSqlDatabase &db, const QString &noteNo);

// take() of storedLines().
Status takeStored(const QSqlDatabase &db, const QString &noteNo);

} // namespace notestock
