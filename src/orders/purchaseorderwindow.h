#pragma once

#include "orders/stockinwindow.h"

// The purchase-order window (Tcgddform): the stock-in window over cgM/cgd with its own numbers and
// print, and no posting.
class PurchaseOrderWindow : public StockInWindow
{
    Q_OBJECT
public:
    explicit PurchaseOrderWindow(AppContext &ctx, QWidget *parent = nullptr);
};
