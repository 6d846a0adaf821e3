#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>

// What issuing a note leaves behind beyond the note itself: the customer's line prices remembered
// in khdj, and products typed into the working lines added to the product list. Both run inside
// the caller's transaction and open none of their own.
namespace customerpricememory
{

// Every working line of the customer (with or without a quantity) puts its 售价 into khdj as the
// customer's price of that product: a new khdj row with the customer's code, or an update of the
// rows already there. Lines without a product code have nothing to remember and are skipped.
Status RememberCustomerPrices(const QSqlDatabase &db, const QString &customerName,
                              const QString &customerCode);

// When the company setting 是否追加 is on: every product code of the customer's working lines
// that is not in sp yet becomes a product, with the line's texts, sizes and prices (纸板单价 from
// the line's 平方价). Codes are compared and stored without surrounding blanks.
Status AppendNewProducts(const QSqlDatabase &db, const QString &customerName);
// The same with the setting already read by the caller.
Status AppendNewProducts(const QSqlDatabase &db, const QString &customerName, bool switchedOn);

} // namespace customerpricememory
