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
    QString plate;
    QString salesperson;
    QString product;
};

// The SELECT of a report. Voided notes never count. A total groups its value under the column
// 客户名称 and months as "2024-03", so March of two years stays apart.
SqlText reportQuery(Kind kind, const Filter &filter, const SqlDialect &dialect);

// Fields of the result in grid order (the grid shows those the report keeps visible).
QStringList statementFields();
QStringList totalFields();
// The fields a report shows at first, in order.
QStringList visibleFields(Kind kind);

// The chart's bars: the report's amount per month, a report by customer and month adding the
// customers of a month together. `report` is the report's SELECT with its bindings.
struct MonthTotal {
    QString month;
    double amount = 0;
};
Result<QList<MonthTotal>> monthTotals(const QSqlDatabase &db, const QString &report,
                                      const QVariantMap &bindings);

} // namespace statistics
