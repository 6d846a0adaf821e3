#pragma once

#include <QString>

// Which tables and counter a purchase document lives in. Stock-in notes and purchase orders are
// entered alike; only their tables, counter, wording and posting differ.
struct StockInBook {
    QString headerTable;   // purM / cgM
    QString lineTable;     // purd / cgd
    QString counterColumn; // djno column holding the sequence
    QString monthColumn;   // djno column holding the month the sequence counts in
    QString supplierColumn = QStringLiteral("供应商");
    QString prefix = QStringLiteral("JH"); // "JH" / "CG"; every prefix a book ever had has two letters
    QString chooserMode;                   // "jh" / "cg"
    QString savedMessage = QStringLiteral("进货资料已经保存！");
    QString copiedMessage;
    bool postable = false;

    static StockInBook stockIn();
    static StockInBook purchaseOrder();
};
