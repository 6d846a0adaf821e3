#pragma once

#include "platform/core/status.h"
#include "platform/sql/sqldialect.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

// A SELECT with its bound values, as the statistics windows run it.
struct SqlText {
    QString sql;
    QVariantMap bindings;
};

// An inclusive range of note dates; it applies only when both ends are given.
struct DateRange {
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool applies() const { return from.has_value() && to.has_value(); }
};

// Reads the two date boxes of a filter panel with the records tab's date reader. An empty box is
// no bound; a text that is not a date is refused with a message naming its box.
Result<DateRange> readDateRange(const QString &fromText, const QString &toText,
                                const QString &fromBox = QStringLiteral("日期从"),
                                const QString &toBox = QStringLiteral("到"));

// The nine delivery reports of the statistics window.
namespace statistics
{

enum class Kind {
    Statement,
    CustomerMonth,
    Customer,
    PlateMonth,
    Plate,
    SalespersonMonth,
    Salesperson,
    Month,
    Product
};

// The report kind as the window shows and exports it ("送货对账单", "送货统计报表(客户)", ...).
QString kindText(Kind kind);
std::optional<Kind> kindFromText(const QString &text);
// The kinds in the order of the window's report menu.
QList<Kind> menuOrder();
// The menu item of a kind ("客户对账单" for the statement, else the kind's text).
QString menuText(Kind kind);

bool isStatement(Kind kind);
bool groupsByMonth(Kind kind);
// Whether the date range filters the report: the overall totals per customer, plate, salesperson
// and product cover all time.
bool takesDateRange(Kind kind);
// Whether the month chart follows the report.
bool hasChart(Kind kind);
// Title of the group column (the 客户名称 field of a total); empty when it is hidden.
QString groupTitle(Kind kind);

// What the filter panel holds. Names match whole values (the user may type % or _ as wildcards).
struct Filter {
    DateRange range;
    QString customer;
    // The statement of one customer by the whole name as stored: no "_" or "%" in it takes in
    // another customer's notes. Read by the statement only.
    QString exactCustomer;
    QString plate;
    QString salesperson;
    QString product;
};

// The SELECT of a report. Voided notes never count. A total groups its value under the column
// 客户名称 and months as "2024-03", so March of two years stays apart. Totals read the sums kept
// per day and key in shd_tj; the statement reads the lines.
SqlText reportQuery(Kind kind, const Filter &filter, const SqlDialect &dialect);
// The same total summed from the notes and their lines: the rows the kept sums must give, and the
// plain SQL a user would write for the report.
SqlText lineReportQuery(Kind kind, const Filter &filter, const SqlDialect &dialect);
// The sums of a total's footer from the kept sums, before its rows are read: the same figures the
// rows add up to.
SqlText totalSums(Kind kind, const Filter &filter, const SqlDialect &dialect);

// One row, 数量 and 金额 of the statement's lines: from the kept sums, or from the lines when a
// product name filters them.
SqlText statementSums(const Filter &filter, const SqlDialect &dialect);

// The kept sums (shd_tj) a total reads: the category of its key ('kh', 'cp', 'yw', 'hp'; 'rq' for
// every note), the key's filter parameter and the text typed for it.
struct KeptGroup {
    QString kind;
    QString param;
    QString text;
};
KeptGroup keptGroup(Kind kind, const Filter &filter);
// Adds the days of the range to a WHERE over the kept sums, or every day when it does not apply
// ('*' marks the all-time rows, '' a note without a date).
void addKeptDays(QString &sql, QVariantMap &bindings, const DateRange &range);
// 数量 and 金额 summed over kept rows, null where no value was there.
extern const QString KeptSums;

// The values a filter's drop-down offers, in order.
enum class Lookup { Customer, Plate, Salesperson, Product };
QString lookupQuery(Lookup which, const SqlDialect &dialect);

// Fields of the result in grid order (the grid shows those the report keeps visible).
QStringList statementFields();
QStringList totalFields();
// The fields a report shows at first, in order.
QStringList visibleFields(Kind kind);

// The chart's bars: the report's amount per month, a report by customer and month adding the
// customers of a month together.
struct MonthTotal {
    QString month;
    double amount = 0;
};

} // namespace statistics
