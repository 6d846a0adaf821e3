#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QVariantMap>

// What a double-click on a product copies into the line of the window that opened the products
// window, by pick mode. Plain values in, the line's field values out: the caller puts them into
// its current line and saves it as it saves any line.
namespace productpick
{

// The pick modes an opener sets.
enum class Mode { Maintain, WorkingLine, StockIn, Order, PurchaseOrder };
// "xg", "xz", "jhxz", "ddxz", "cgxz".
QString modeCode(Mode mode);

// "xz": a delivery-note working line for the customer `psid`. A product already on the customer's
// working lines (a duplicate the user agreed to) comes without its sizes and parameters.
QVariantMap workingLine(const QVariantMap &product, int psid, bool duplicate);
// Whether the product is on the customer's working lines already.
Result<bool> onWorkingLines(const QSqlDatabase &db, const QString &code, const QString &customerName);
// The question asked before a duplicate goes in.
QString duplicateQuestion();

// "jhxz": a stock-in line.
QVariantMap stockInLine(const QVariantMap &product);
// "ddxz": a customer-order line of the order `orderNumber`.
QVariantMap orderLine(const QVariantMap &product, const QString &orderNumber);
// "cgxz": a purchase-order line; its columns are the stock-in line's, so it is filled the same way.
QVariantMap purchaseLine(const QVariantMap &product);

} // namespace productpick
