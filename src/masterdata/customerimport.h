#pragma once

#include "masterdata/newrowsimport.h"
#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct Sheet;

// "导入客户": customers from an Excel workbook (.xls or .xlsx). The sheet read is the one named after
// the file (客户.xls → sheet 客户); its first row names the columns, all thirteen of which must be
// there. A name already in cust is skipped, existing customers are never updated; a name repeated in
// the sheet is imported once, from its first row. New customers stand at the top of the tree. The
// whole file goes in one transaction: a bad row refuses the file and adds nothing.
class CustomerImport
{
public:
    using Outcome = newrowsimport::Outcome;
    using Progress = newrowsimport::Progress;

    explicit CustomerImport(QSqlDatabase db) : m_db(std::move(db)) {}

    Result<Outcome> run(const QString &path, const Progress &progress = {}) const;
    Result<Outcome> importSheet(const Sheet &sheet, const Progress &progress = {}) const;

    static QString successText(const Outcome &outcome);
    static QString failureText(const QString &cause);

private:
    QSqlDatabase m_db;
};
