// The statistics window at a million notes and five million lines, timed as the window works:
// a total's footer sums and first screen from the kept sums, and the whole of it as the window
// reads on in the background (footer and month chart from the rows read); the statement's first
// screen and its sums; each drop-down list as it opens. Each sits beside
// the plain SQL a user would write for the same screen, run through SQLite's C API (libpq on a
// server): the grouped query over the notes and their lines, the statement's first screen with
// a SUM over its lines, SELECT DISTINCT for a list. Uses the data of bench_records.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "ratioreporter.h"
#include "statistics/statisticsquery.h"
#include "statistics/totaltable.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace
{

using statistics::Kind;

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 256;
constexpr int Lookups = 4;
QString g_customer;
QString g_where;
std::unique_ptr<BareRunner> g_bare;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

// range 0: the year 2023; 1: every date (both boxes empty). one: the customer box filled.
statistics::Filter filterFor(int range, bool one)
{
    statistics::Filter f;
    if (range == 0) {
        f.range.from = QDate(2023, 1, 1);
        f.range.to = QDate(2023, 12, 31);
    }
    if (one)
        f.customer = g_customer;
    return f;
}

std::string label(int kind, int range, bool one)
{
    QString text = statistics::kindText(Kind(kind));
    if (statistics::takesDateRange(Kind(kind)))
        text += range == 0 ? QStringLiteral(" 2023年") : QStringLiteral(" 全部日期");
    if (one)
        text += QStringLiteral(" 一个客户");
    return text.toStdString();
}

void exec(QSqlQuery &q, const SqlText &text)
{
    q.setForwardOnly(true);
    if (!q.prepare(text.sql))
        qFatal("%s", qUtf8Printable(q.lastError().text()));
    for (auto it = text.bindings.cbegin(); it != text.bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        qFatal("%s", qUtf8Printable(q.lastError().text()));
}

// As the window shows a report: a total's footer sums from the kept sums and its rows up to the
// first screen (the window reads on in the background); the statement's first screen and its sums.
void BM_Report(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    const bool one = state.range(2) != 0;
    const statistics::Filter f = filterFor(int(state.range(1)), one);
    const SqlDialect dialect = SqlDialect::of(db());
    state.SetLabel(label(int(kind), int(state.range(1)), one));
    qint64 rows = 0;
    for (auto _ : state) {
        if (statistics::isStatement(kind)) {
            // The window's list reads its first screen as a page of its own (its order is total).
            const SqlText statement = statistics::reportQuery(kind, f, dialect);
            QSqlQuery q(db());
            exec(q, {dialect.page(statement.sql, FirstScreen, 0, true), statement.bindings});
            rows = 0;
            while (q.next())
                ++rows;
            QSqlQuery sums(db());
            exec(sums, statistics::statementSums(f, dialect));
            benchmark::DoNotOptimize(sums.next());
        } else {
            QSqlQuery sums(db());
            exec(sums, statistics::totalSums(kind, f, dialect));
            benchmark::DoNotOptimize(sums.next());
            const auto first = require(
                statistics::readTotals(db(), kind, f, [](const statistics::SharedTotals &) { return false; },
                                       {FirstScreen, 500, {}}));
            rows = first->rowCount();
        }
    }
    state.counters["rows"] = double(rows);
}

// What a user would write for the same screen: the grouped query over the notes and lines up to
// its first screen and a SUM over the same lines for the footer; the statement's first screen and
// the SUM.
void BM_Report_Bare(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    const bool one = state.range(2) != 0;
    const statistics::Filter f = filterFor(int(state.range(1)), one);
    const SqlDialect dialect = SqlDialect::of(db());
    state.SetLabel(label(int(kind), int(state.range(1)), one));
    int rows = 0;
    for (auto _ : state) {
        const SqlText report = statistics::lineReportQuery(kind, f, dialect);
        rows = g_bare->run(report.sql, report.bindings, FirstScreen);
        g_bare->run(QStringLiteral("SELECT SUM(数量), SUM(金额) FROM (") + report.sql + QStringLiteral(") s"),
                    report.bindings);
    }
    state.counters["rows"] = rows;
}

// A total read to its end as the window goes on reading it, with its footer and chart from the rows.
void BM_ReportWhole(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    const statistics::Filter f = filterFor(int(state.range(1)), state.range(2) != 0);
    state.SetLabel(label(int(kind), int(state.range(1)), state.range(2) != 0));
    qint64 rows = 0;
    for (auto _ : state) {
        const auto table = require(statistics::readTotals(db(), kind, f));
        rows = table->rowCount();
        benchmark::DoNotOptimize(table->footer());
        if (statistics::hasChart(kind))
            benchmark::DoNotOptimize(table->months());
    }
    state.counters["rows"] = double(rows);
}

// The grouped query over the notes and lines read to its end (footer and chart summed by the
// client from those rows).
void BM_ReportWhole_Bare(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    const statistics::Filter f = filterFor(int(state.range(1)), state.range(2) != 0);
    state.SetLabel(label(int(kind), int(state.range(1)), state.range(2) != 0));
    int rows = 0;
    for (auto _ : state) {
        const SqlText report = statistics::lineReportQuery(kind, f, SqlDialect::of(db()));
        rows = g_bare->run(report.sql, report.bindings, INT_MAX);
    }
    state.counters["rows"] = rows;
}

const char *lookupLabel(int which)
{
    static const char *names[Lookups] = {"客户名称", "车牌", "业务员", "产品名称"};
    return names[which];
}

// A drop-down as it opens: its values read whole.
void BM_Lookup(benchmark::State &state)
{
    const int which = int(state.range(0));
    state.SetLabel(lookupLabel(which));
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db());
        exec(q, {statistics::lookupQuery(statistics::Lookup(which), SqlDialect::of(db())), {}});
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters["rows"] = rows;
}

void BM_Lookup_Bare(benchmark::State &state)
{
    const int which = int(state.range(0));
    state.SetLabel(lookupLabel(which));
    static const char *sql[Lookups] = {"SELECT DISTINCT 客户名称 FROM shd ORDER BY 客户名称",
                                       "SELECT DISTINCT 送货车牌 FROM shd ORDER BY 送货车牌",
                                       "SELECT DISTINCT 业务员 FROM shd ORDER BY 业务员",
                                       "SELECT DISTINCT 名称 FROM shdsp ORDER BY 名称"};
    int rows = 0;
    for (auto _ : state)
        rows = g_bare->run(QString::fromUtf8(sql[which]));
    state.counters["rows"] = rows;
}

void reports(benchmark::internal::Benchmark *b)
{
    for (Kind k : statistics::menuOrder()) {
        const QList<int> ranges = statistics::takesDateRange(k) ? QList<int>{0, 1} : QList<int>{1};
        for (int range : ranges)
            b->Args({int(k), range, 0});
    }
    b->Args({int(Kind::Statement), 0, 1});
    b->Args({int(Kind::CustomerMonth), 1, 1});
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

void wholeReports(benchmark::internal::Benchmark *b)
{
    for (Kind k : statistics::menuOrder()) {
        if (statistics::isStatement(k))
            continue;
        const QList<int> ranges = statistics::takesDateRange(k) ? QList<int>{0, 1} : QList<int>{1};
        for (int range : ranges)
            b->Args({int(k), range, 0});
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

void lookups(benchmark::internal::Benchmark *b)
{
    for (int which = 0; which < Lookups; ++which)
        b->Arg(which);
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_Report)->Apply(reports);
BENCHMARK(BM_Report_Bare)->Apply(reports);
BENCHMARK(BM_ReportWhole)->Apply(wholeReports);
BENCHMARK(BM_ReportWhole_Bare)->Apply(wholeReports);
BENCHMARK(BM_Lookup)->Apply(lookups);
BENCHMARK(BM_Lookup_Bare)->Apply(lookups);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer opening;
    opening.start();
    // A file of an older version is upgraded here, the kept totals rebuilt from its lines.
    if (!benchdb::openRecords(Connection, &g_where))
        return 1;
    std::printf("opened (and upgraded where needed) in %.1f s\n", opening.elapsed() / 1000.0);
    g_bare = benchdb::bareFor(g_where);
    QSqlQuery pick(db());
    // The customer of the first note of the year measured.
    if (pick.exec(
            QStringLiteral("SELECT 客户名称 FROM shd WHERE 日期2 LIKE '2023%' ORDER BY 送货单号 LIMIT 1")) &&
        pick.next())
        g_customer = pick.value(0).toString();
    pick.finish();
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    g_bare.reset();
    Database::close(Connection);
    return 0;
}
