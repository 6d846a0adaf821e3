#include "orders/stockinbook.h"

StockInBook StockInBook::stockIn()
{
    StockInBook b;
    b.headerTable = QStringLiteral("purM");
    b.lineTable = QStringLiteral("purd");
    b.counterColumn = QStringLiteral("进仓单号");
    b.monthColumn = QStringLiteral("进仓单日期");
    b.chooserMode = QStringLiteral("jh");
    b.copiedMessage = QStringLiteral("进货单资料已复制");
    b.postable = true;
    return b;
}

StockInBook StockInBook::purchaseOrder()
{
    StockInBook b;
    b.headerTable = QStringLiteral("cgM");
    b.lineTable = QStringLiteral("cgd");
    b.counterColumn = QStringLiteral("采购单号");
    b.monthColumn = QStringLiteral("采购单日期");
    // Its own prefix, so that a purchase order and a stock-in note never share a number on
    // paper. Orders stored under "JH" before keep their numbers.
    b.prefix = QStringLiteral("CG");
    b.chooserMode = QStringLiteral("cg");
    b.copiedMessage = QStringLiteral("采购单资料已复制");
    // One column carries the supplier of a purchase order everywhere: 供应商, as on stock-in.
    b.postable = false;
    return b;
}
