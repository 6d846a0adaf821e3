#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>

// The prices a working line takes when it is added, whichever way it comes in (the code field,
// the product picker, the products window, a customer order): 售价 is the customer's last price
// of the product (khdj), else the product's own 售价; 平方价 (单价) is the product's 纸板单价.
// A line that already carries a price (typed by the clerk, or the price of its order line)
// keeps it.
namespace lineprices
{

// The customer's remembered price of the product whose code is the SQL expression `codeExpr`,
// as an SQL expression; NULL when the customer has none. `customerMark` is a bound parameter
// holding the customer's name, used once.
QString customerPriceSql(const QString &codeExpr, const QString &customerMark);

// The id the next working line will get at the earliest; read inside the transaction that adds
// the lines, before they are added.
Result<qint64> nextLineId(const QSqlDatabase &db);

// Settles the customer's working lines added from `firstId` on: a line with a product code and
// no price at all takes the prices above, and every line with a quantity or a carton category is
// computed as the grid computes a line it writes. Runs inside the caller's transaction.
Status settleNewLines(const QSqlDatabase &db, const QString &customerName, qint64 firstId);

} // namespace lineprices
