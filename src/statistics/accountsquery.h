#pragma once

#include "statistics/statisticsquery.h"

#include "platform/sql/sqldialect.h"

#include <QSqlDatabase>

// The SELECTs of the customer accounts, ageing, profit, stock alarm and purchase reconciliation
// windows, and the one write among them (stock limits).
namespace accounts
{

// Per customer: delivered (总金额), received (已收金额) and owed (欠款金额); voided notes left out.
// `customer` matches the whole name.
SqlText customerAccounts(const DateRange &range, const QString &customer, const SqlDialect &dialect);

// What each customer still owes on the notes up to `asOf`, split by the age of the note
// (日期2 to `asOf`): 0–30, 31–60, 61–90 and over 90 days.
SqlText ageing(const QDate &asOf, const QString &customer, const SqlDialect &dialect);
QStringList ageingFields();
QStringList ageingTitles();

// Every delivered line with 利润 = 数量 × (单价, or 单价 × 折扣 / 100 when 折扣 is set, − 进价),
// 单价 being the line's price per piece (平方价; 售价 only for a line without one) and 进价 the
// product's current purchase price; empty when the product has none. The text filters match parts
// of values. Text filters of every query here ignore letter case.
struct ProfitFilter {
    DateRange range;
    QString customer;
    QString plate;
    QString status;
    QString salesperson;
};
SqlText profit(const ProfitFilter &filter, const SqlDialect &dialect);

// Products below their lower (or above their upper) stock limit; empty stock or limit never lists.
enum class StockAlarm { BelowLower, AboveUpper };
SqlText stockAlarm(StockAlarm which, const SqlDialect &dialect);
QString stockAlarmTitle(StockAlarm which);
// Writes edited values of one product row (库存下限, 库存上限 and the other editable columns) in
// one transaction. `fields` maps column names to values; 编号 is the key.
Status saveProduct(const QSqlDatabase &db, const QVariant &key, const QVariantMap &fields);

// Stock-in lines of a period, supplier (whole name) and product (whole name).
struct PurchaseFilter {
    DateRange range;
    QString supplier;
    QString product;
};
SqlText purchaseReconciliation(const PurchaseFilter &filter, const SqlDialect &dialect);

} // namespace accounts
