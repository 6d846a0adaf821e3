/*
 * Stores report totals column by column and reads them from the kept sums in shd_tj a page at a
 * time. TotalTable keeps each key once per run of consecutive rows (KeyRun) and each month once in
 * m_months, with a hash for lookup, and holds quantity and amount as doubles in which NaN marks a
 * missing value; value, footer, months and sortedOrder all read these columns. readTotals pages
 * through shd_tj by key position, resuming after the last (键, 日期) read, and folds consecutive rows
 * with the same key and month into a Group that is appended when either changes. It can hand an
 * early copy to firstScreen. readTotalSums reads the footer sums with a single query.
 */
#include "statistics/totaltable.h"

#include "store/sqlutil.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace statistics
{

namespace
{

// numberOf turns a null variant into NaN and variantOf turns NaN back into a null variant, so a
// missing value survives the round trip through the double columns.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

double numberOf(const QVariant &v)
{
    return v.isNull() ? Missing : v.toDouble();
}

QVariant variantOf(double d)
{
    return std::isnan(d) ? QVariant() : QVariant(d);
}

} // namespace

qint32 TotalTable::keyOf(int row) const
{
    // Runs are sorted by firstRow; upper_bound finds the first run that starts after the row, and
    // the run before it holds the row. With runs starting at 0, 3 and 7, row 5 lands in the run
    // that starts at 3.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), row,
                                        [](int r, const KeyRun &run) { return r < run.firstRow; });
    return after == m_runs.cbegin() ? -1 : std::prev(after)->key;
}

QVariant TotalTable::value(int row, int column) const
{
    // An out-of-range row or an unknown column reads as null, just as a missing value does.
    if (row < 0 || row >= rowCount())
        return {};
    switch (column) {
    case 0: {
        const qint32 key = keyOf(row);
        return key < 0 ? QVariant() : QVariant(m_keys.at(key));
    }
    case 1: {
        const qint16 month = m_month[size_t(row)];
        return month < 0 ? QVariant() : QVariant(m_months.at(month));
    }
    case 2:
        return variantOf(m_quantity[size_t(row)]);
    case 3:
        return variantOf(m_amount[size_t(row)]);
    default:
        return {};
    }
}

void TotalTable::append(const QVariant &key, const QVariant &month, const QVariant &quantity,
                        const QVariant &amount)
{
    // The new row's index, which becomes firstRow if a new run starts here.
    const qint32 row = qint32(rowCount());
    const bool missing = key.isNull();
    const QString text = key.toString();
    // A run continues only when the previous run's key matches: both missing, or both present with
    // equal text. A key that comes back later opens a new run and a second m_keys entry, so A, A,
    // B, A gives runs at rows 0, 2 and 3 and keys A, B, A.
    const bool sameKey = !m_runs.empty() &&
                         (m_runs.back().key < 0 ? missing : !missing && m_keys.at(m_runs.back().key) == text);
    if (!sameKey) {
        if (!missing)
            m_keys << text;
        m_runs.push_back({row, missing ? -1 : qint32(m_keys.size() - 1)});
    }
    // Months are interned in first-seen order; the index is stored as qint16 to keep the column at
    // two bytes a row.
    qint16 monthIndex = -1;
    if (!month.isNull()) {
        const QString name = month.toString();
        auto it = m_monthIndex.constFind(name);
        if (it == m_monthIndex.cend()) {
            it = m_monthIndex.insert(name, qint32(m_months.size()));
            m_months << name;
        }
        monthIndex = qint16(it.value());
    }
    m_month.push_back(monthIndex);
    m_quantity.push_back(numberOf(quantity));
    m_amount.push_back(numberOf(amount));
}

QVariantMap TotalTable::footer() const
{
    // NaN entries are skipped, and an empty column or one with only missing values sums to null
    // rather than zero.
    const auto sum = [](const std::deque<double> &column) {
        double total = 0;
        bool any = false;
        for (double d : column)
            if (!std::isnan(d)) {
                total += d;
                any = true;
            }
        return any ? QVariant(total) : QVariant();
    };
    return {{QStringLiteral("数量"), sum(m_quantity)}, {QStringLiteral("金额"), sum(m_amount)}};
}

QList<MonthTotal> TotalTable::months() const
{
    // Slot 0 adds up the rows without a month, which the chart shows under an empty name.
    std::vector<double> amount(size_t(m_months.size()) + 1, 0.0);
    // Slot is the month index plus one, so a missing month (-1) falls in slot 0. seen gives a bar
    // even to a month whose amounts are all missing, with a total of 0.
    std::vector<bool> seen(amount.size(), false);
    for (size_t row = 0; row < m_amount.size(); ++row) {
        const size_t slot = size_t(m_month[row] + 1);
        seen[slot] = true;
        if (!std::isnan(m_amount[row]))
            amount[slot] += m_amount[row];
    }
    // QMap lists the months in string order, with the empty name first.
    QMap<QString, double> byMonth;
    for (size_t slot = 0; slot < amount.size(); ++slot)
        if (seen[slot])
            byMonth[slot == 0 ? QString() : m_months.at(qsizetype(slot) - 1)] += amount[slot];
    QList<MonthTotal> totals;
    for (auto it = byMonth.cbegin(); it != byMonth.cend(); ++it)
        totals.append({it.key(), it.value()});
    return totals;
}

std::vector<int> TotalTable::ranks(const QStringList &texts) const
{
    // Dense ranks by text: B, A, B gives ranks 1, 0, 1. Equal texts share a rank, which matters
    // because m_keys can hold a key more than once.
    std::vector<int> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&texts](int a, int b) { return texts.at(a) < texts.at(b); });
    std::vector<int> rank(order.size());
    int current = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts.at(order[i - 1]) != texts.at(order[i]))
            ++current;
        rank[size_t(order[i])] = current;
    }
    return rank;
}

std::vector<int> TotalTable::sortedOrder(int column, Qt::SortOrder order) const
{
    std::vector<int> rows(static_cast<size_t>(rowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    // An unknown column returns the rows in the order read.
    if (column < 0 || column > 3)
        return rows;
    // Each row's place as one number, a missing value NaN (first going up); names by their rank.
    std::vector<double> keyPlace; // a key's place, row by row, for a sort by key
    // keyPlace is filled run by run. In a 5-row table with A's run at row 0 and a missing key from
    // row 3, rows 0 to 2 get A's rank and rows 3 to 4 get NaN.
    if (column == 0) {
        const std::vector<int> rank = ranks(m_keys);
        keyPlace.resize(rows.size());
        for (size_t r = 0; r < m_runs.size(); ++r) {
            const size_t end = r + 1 < m_runs.size() ? size_t(m_runs[r + 1].firstRow) : rows.size();
            const double place = m_runs[r].key < 0 ? Missing : double(rank[size_t(m_runs[r].key)]);
            std::fill(keyPlace.begin() + m_runs[r].firstRow, keyPlace.begin() + qsizetype(end), place);
        }
    }
    // Month ranks are built only for a month sort; other sorts never index this vector.
    const std::vector<int> monthRank = column == 1 ? ranks(m_months) : std::vector<int>();
    const auto place = [&](int i) {
        switch (column) {
        case 0:
            return keyPlace[size_t(i)];
        case 1: {
            const qint16 month = m_month[size_t(i)];
            return month < 0 ? Missing : double(monthRank[size_t(month)]);
        }
        case 2:
            return m_quantity[size_t(i)];
        default:
            return m_amount[size_t(i)];
        }
    };
    // Equal places keep the order read: the row number decides, which spares stable_sort's copy.
    const bool up = order == Qt::AscendingOrder;
    // Ascending amounts 5, missing, 2 (rows 0, 1, 2) give the order 1, 2, 0; descending gives 0,
    // 2, 1, with the missing value last.
    std::sort(rows.begin(), rows.end(), [&place, up](int a, int b) {
        const double x = place(a), y = place(b);
        const bool xMissing = std::isnan(x), yMissing = std::isnan(y);
        if (xMissing != yMissing)
            return up ? xMissing : yMissing;
        if (!xMissing && x != y)
            return up ? x < y : y < x;
        return a < b;
    });
    return rows;
}

Result<QVariantMap> readTotalSums(const QSqlDatabase &db, Kind kind, const Filter &filter, bool *interrupted)
{
    // The flag is cleared first, so a caller reading it after a success sees false.
    if (interrupted)
        *interrupted = false;
    const SqlText sums = totalSums(kind, filter, SqlDialect::of(db));
    QSqlQuery q(db);
    Status s = sql::exec(q, sums.sql, sums.bindings);
    // A query that runs but returns no row also counts as a failure.
    if (s && !q.next())
        s = Status::failure(sql::failure(QStringLiteral("统计"), q.lastError().text()));
    if (!s) {
        if (interrupted)
            *interrupted = SqlDialect::of(db).isInterrupted(q.lastError());
        return s;
    }
    // Values 0 and 1 of the sums query become 数量 and 金额, the same keys that footer uses.
    return QVariantMap{{QStringLiteral("数量"), q.value(0)}, {QStringLiteral("金额"), q.value(1)}};
}

namespace
{

// A key's days added up into one row of the report.
struct Group {
    // A group that is not open never matches in same(), so the first row read always starts a new
    // group.
    bool open = false;
    QVariant key;
    QVariant month;
    // rows, quantities and amounts count the kept rows and the values behind each sum; closeInto
    // writes null for a sum with a count of zero.
    qint64 rows = 0;
    double quantity = 0;
    qint64 quantities = 0;
    double amount = 0;
    qint64 amounts = 0;

    bool same(const QVariant &k, const QVariant &m) const
    {
        // Nullness is compared as well as text, so a null key and an empty-string key form
        // separate groups.
        return open && k.isNull() == key.isNull() && k.toString() == key.toString() &&
               m.isNull() == month.isNull() && m.toString() == month.toString();
    }
    void closeInto(TotalTable &table)
    {
        // A group whose notes all went away keeps a row of zeros in the kept sums; it lists nothing.
        if (open && rows > 0)
            table.append(key, month, quantities > 0 ? QVariant(quantity) : QVariant(),
                         amounts > 0 ? QVariant(amount) : QVariant());
        // The group is always closed, so calling closeInto a second time appends nothing.
        open = false;
    }
};

} // namespace

Result<SharedTotals> readTotals(const QSqlDatabase &db, Kind kind, const Filter &filter,
                                const std::function<bool(const SharedTotals &)> &firstScreen,
                                const ReadPaging &paging, bool *interrupted)
{
    if (interrupted)
        *interrupted = false;
    const SqlDialect dialect = SqlDialect::of(db);
    const KeptGroup group = keptGroup(kind, filter);
    // A month total has no key: its key column reads as an empty string rather than null.
    const bool keyed = kind != Kind::Month;
    const bool byMonth = groupsByMonth(kind);
    auto table = std::make_shared<TotalTable>();
    bool shown = false;
    Group current;

    // Missing keys first (as the report lists them), then the keys in order; a typed name never
    // matches a missing key.
    QList<int> passes;
    // The missing-key pass (键空 = 1) runs first, and only for a keyed total without a typed name;
    // pass 0 always runs.
    if (keyed && group.text.isEmpty())
        passes << 1;
    passes << 0;
    for (int missing : passes) {
        SqlText page;
        // SQLite would otherwise take the index by day for a short range and sort every page.
        page.sql = QStringLiteral("SELECT 键, 日期, 行数, 数量, 数量数, 金额, 金额数 FROM shd_tj") +
                   (dialect.isServer() ? QString() : QStringLiteral(" INDEXED BY shd_tj_key_days")) +
                   QStringLiteral(" WHERE 类别 = :lb AND 键空 = :kk");
        page.bindings.insert(QStringLiteral(":lb"), group.kind);
        page.bindings.insert(QStringLiteral(":kk"), missing);
        // Totals by month limit the days to the filter's range; the others read only rows whose 日期
        // is '*'.
        if (byMonth)
            addKeptDays(page.sql, page.bindings, filter.range);
        else
            page.sql += QStringLiteral(" AND 日期 = '*'");
        if (!group.text.isEmpty()) {
            page.sql += QStringLiteral(" AND 键 %1 %2").arg(dialect.like(), group.param);
            page.bindings.insert(group.param, group.text);
        }
        // The later pages resume after the last (键, 日期) read, using a row-value comparison rather
        // than an offset, so every page is one index seek.
        const QString first = page.sql + QStringLiteral(" ORDER BY 键, 日期 LIMIT :n");
        const QString next =
            page.sql + QStringLiteral(" AND (键, 日期) > (:ak, :ad) ORDER BY 键, 日期 LIMIT :n");
        QString afterKey, afterDay;
        bool started = false;
        // The first page holds at least one row, even if firstPage is zero or negative.
        int pageSize = std::max(1, paging.firstPage);
        for (;;) {
            // wanted is asked before each page, and a no sets interrupted and ends the read with a
            // failure.
            if (paging.wanted && !paging.wanted()) {
                if (interrupted)
                    *interrupted = true;
                return Status::failure(QStringLiteral("统计已取消。"));
            }
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // The bindings are copied fresh for each page, so the :n, :ak and :ad values of one
            // page never leak into another.
            QVariantMap binds = page.bindings;
            binds.insert(QStringLiteral(":n"), pageSize);
            if (started) {
                binds.insert(QStringLiteral(":ak"), afterKey);
                binds.insert(QStringLiteral(":ad"), afterDay);
            }
            if (Status s = sql::exec(q, started ? next : first, binds); !s) {
                if (interrupted)
                    *interrupted = dialect.isInterrupted(q.lastError());
                return s;
            }
            int read = 0;
            while (q.next()) {
                ++read;
                afterKey = q.value(0).toString();
                afterDay = q.value(1).toString();
                // The key is an empty string for a month total, null in the missing-key pass, and
                // the text read otherwise.
                const QVariant key = !keyed ? QVariant(QString()) : missing ? QVariant() : QVariant(afterKey);
                const QVariant month = !byMonth             ? QVariant(QString())
                                       : afterDay.isEmpty() ? QVariant()
                                                            : QVariant(afterDay.left(7));
                // Only consecutive rows merge into one group; the ORDER BY 键 keeps a key's rows
                // together.
                if (!current.same(key, month)) {
                    current.closeInto(*table);
                    current = Group{true, key, month};
                }
                current.rows += q.value(2).toLongLong();
                current.quantity += q.value(3).toDouble();
                current.quantities += q.value(4).toLongLong();
                current.amount += q.value(5).toDouble();
                current.amounts += q.value(6).toLongLong();
            }
            // An error while stepping through the rows shows only after the loop, so it is checked
            // here.
            if (q.lastError().isValid()) {
                if (interrupted)
                    *interrupted = dialect.isInterrupted(q.lastError());
                return Status::failure(sql::failure(QStringLiteral("统计"), q.lastError().text()));
            }
            started = true;
            // This happens once, when at least screenRows rows are complete; the still-open group
            // is not yet in the table. The copy lets reading go on appending to table.
            if (!shown && firstScreen && table->rowCount() >= paging.screenRows) {
                shown = true;
                auto first = std::make_shared<const TotalTable>(*table);
                if (!firstScreen(first))
                    return SharedTotals(std::move(first));
            }
            // A short page ends this pass.
            if (read < pageSize)
                break;
            // Pages grow eightfold up to a cap: 500, 4000, then 32000 rows.
            pageSize = std::min(pageSize * 8, 32000);
        }
    }
    // current carries across passes; the last group of the missing-key pass closes when the first
    // row of pass 0 differs from it.
    current.closeInto(*table);
    return SharedTotals(std::move(table));
}

} // namespace statistics
