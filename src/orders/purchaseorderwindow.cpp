/*
 * Builds the purchase-order window as the stock-in window over the purchase-order book.
 */
#include "orders/purchaseorderwindow.h"

PurchaseOrderWindow::PurchaseOrderWindow(AppContext &ctx, QWidget *parent)
    : StockInWindow(ctx, StockInBook::purchaseOrder(), parent)
{
}
