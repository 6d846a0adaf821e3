#pragma once

#include "platform/core/status.h"
#include "statistics/statisticsquery.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace statistics
{

// The rows of a total (totalFields() in order), kept small: a report by customer and month over
// every date holds three quarters of a million rows, which as lists of variants would take
// hundreds of megabytes. Names and months are held once each; a missing value reads as null.
class TotalTable
{
public:
    int rowCount() const { return int(m_amount.size()); }
    QVariant value(int row, int column) const;
    // 数量 and 金额 summed, null where no row has a value.
    QVariantMap footer() const;
    // The chart's bars: the amount per month, the keys of a month added together.
    QList<MonthTotal> months() const;
    // The row order of a title click: empty values first going up, equal values in their order.
    std::vector<int> sortedOrder(int column, Qt::SortOrder order) const;

    void append(const QVariant &key, const QVariant &month, const QVariant &quantity, const QVariant &amount);

private:
    // Rows come key by key: a key is held once for its run of rows.
    struct KeyRun {
        qint32 firstRow = 0;
        qint32 key = -1; // index into m_keys, -1 for a missing key
    };
    qint32 keyOf(int row) const;
    std::vector<int> ranks(const QStringList &texts) const;

    QStringList m_keys;
    std::vector<KeyRun> m_runs;
    QStringList m_months;
    QHash<QString, qint32> m_monthIndex;
    // A column each (18 bytes a row); deques grow without a second copy while a long table is read.
    std::deque<qint16> m_month; // index into m_months, -1 for a missing month
    std::deque<double> m_quantity;
    std::deque<double> m_amount;
};

using SharedTotals = std::shared_ptr<const TotalTable>;

// The footer sums of a total (totalSums) as a map of 数量 and 金额; `interrupted` as below.
Result<QVariantMap> readTotalSums(const QSqlDatabase &db, Kind kind, const Filter &filter,
                                  bool *interrupted = nullptr);

// Reads a total (any kind but the statement) from the kept sums a page at a time, in the order the
// report lists it, adding up a key's days into its months as they come. `firstScreen` gets the
// rows complete after the first pages once there are `screenRows` of them, before the rest is read
// (not at all when the whole table comes sooner); when it returns false the read ends there, with
// the rows it handed over as the answer. The first page has `firstPage` kept rows, the
// later ones more. `interrupted` is set when the database stopped the read (a newer request, a
// write of the window): it may then run again.
// `wanted`, asked before each page, stops the read (as interrupted) once nobody waits for it.
struct ReadPaging {
    int screenRows = 200;
    int firstPage = 500;
    std::function<bool()> wanted;
};
Result<SharedTotals> readTotals(const QSqlDatabase &db, Kind kind, const Filter &filter,
                                const std::function<bool(const SharedTotals &)> &firstScreen = {},
                                const ReadPaging &paging = {}, bool *interrupted = nullptr);

} // namespace statistics

Q_DECLARE_METATYPE(statistics::SharedTotals)
