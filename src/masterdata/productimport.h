#pragma once

#include "masterdata/newrowsimport.h"
#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct Sheet;

// "&I导入商品": products from an Excel workbook (.xls or .xlsx). The sheet read is the one named
// after the file (产品.xls → sheet 产品); its first row names the columns, all fourteen of which must
// be there. Codes already in sp are skipped and never updated; a code repeated in the sheet is
// imported once, from its first row. The whole file goes in one transaction: a bad row refuses the
// file and adds nothing.
class ProductImport
{
public:
    using Outcome = newrowsimport::Outcome;
    using Progress = newrowsimport::Progress;

    explicit ProductImport(QSqlDatabase db) : m_db(std::move(db)) {}

    static const QStringList &sheetColumns();

    Result<Outcome> run(const QString &path, const Progress &progress = {}) const;
    // The rows of an already read sheet; `run` ends here.
    Result<Outcome> importSheet(const Sheet &sheet, const Progress &progress = {}) const;

    // What the window shows when an import ends well.
    static QString successText(const Outcome &outcome);

private:
    QSqlDatabase m_db;
};
