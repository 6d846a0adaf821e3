#pragma once

#include "orders/stockinbook.h"
#include "platform/core/status.h"

class AppContext;
class Report;

// Printing a stock-in note ("入库单", datasets purmdbt/purddbt) or a purchase order ("采购单",
// cgmdbt/cgddbt) through its stored template.
namespace stockinprint
{

QString templateName(const StockInBook &book);
// Loads the template and fills it for the document `number`: header and lines as datasets, the
// company block and the total in capitals by object name. False when no template is stored.
Result<bool> fill(Report &report, const AppContext &ctx, const StockInBook &book, const QString &number);

} // namespace stockinprint
