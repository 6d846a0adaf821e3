#pragma once

#include "statistics/statisticsquery.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>
#include <optional>

class Report;

// The customer statement as printed through the stored template "客户对账单": the report rows
// (with a running total) under the dataset dzdbdst and the header objects filled by name.
namespace statementprint
{

const QString TemplateName = QStringLiteral("客户对账单");
const QString DatasetName = QStringLiteral("dzdbdst");

struct Header {
    QString company;  // gsmc
    QString contact;  // dzdh: address, phone, fax
    QString month;    // yf: "(2024年03月)", empty without a "to" date
    QString customer; // kfmc
    QString phone;    // dh
    QString mobile;   // cz
};

// The header for the statement of `customer` (empty: all customers) up to `to`.
Header header(const QSqlDatabase &db, const QString &customer, const std::optional<QDate> &to);

// Loads the template into `report`, binds the statement rows and fills the header. A missing or
// empty template is a failure naming it.
Status prepare(Report &report, const QSqlDatabase &db, const SqlText &statement, const Header &header);

// Binds statement rows (with their 累计金额) and fills the header of a loaded statement template.
void fill(Report &report, const QList<QVariantMap> &rows, const Header &header);

const QString PurchaseTemplateName = QStringLiteral("进货对账单");
const QString PurchaseDatasetName = QStringLiteral("jhbdst");
// The purchase reconciliation: the stored template "进货对账单" reading the stock-in lines
// through jhbdst.
Status preparePurchase(Report &report, const QSqlDatabase &db, const SqlText &lines);

} // namespace statementprint
