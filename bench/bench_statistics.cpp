// The statistics window at a million notes and five million lines: each of the nine reports for
// one year, for one customer and for all customers, and the customer accounts, as the window runs
// them (the query, the first screen a grid fetches, the footer sums over the whole result), each
// beside the same SQL stepped to its end by SQLite alone (libpq on a server). Uses the data of
// bench_records.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "platform/grid/sumbyquery.h"
#include "statistics/accountsquery.h"
#include "statistics/statisticsquery.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 256;
QString g_customer;
QString g_where;
std::unique_ptr<BareRunner> g_bare;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

SqlText reportFor(int kind, bool oneCustomer)
{
    statistics::Filter f;
    f.range.from = QDate(2023, 1, 1);
    f.range.to = QDate(2023, 12, 31);
    if (oneCustomer)
        f.customer = g_customer;
    if (kind == 9)
        return accounts::customerAccounts(f.range, f.customer, SqlDialect::of(db()));
    return statistics::reportQuery(statistics::Kind(kind), f, SqlDialect::of(db()));
}

QString label(int kind, bool oneCustomer)
{
    const QString name =
        kind == 9 ? QStringLiteral("客户账款统计") : statistics::kindText(statistics::Kind(kind));
    return name + (oneCustomer ? QStringLiteral(" 一个客户") : QStringLiteral(" 全部客户"));
}

void prepare(QSqlQuery &q, const SqlText &text)
{
    q.setForwardOnly(true);
    if (!q.prepare(text.sql))
        qFatal("%s", qUtf8Printable(q.lastError().text()));
    for (auto it = text.bindings.cbegin(); it != text.bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        qFatal("%s", qUtf8Printable(q.lastError().text()));
}

// As the window: the query, its first screen and the footer sums.
void BM_Report(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const bool one = state.range(1) != 0;
    const SqlText text = reportFor(kind, one);
    state.SetLabel(label(kind, one).toStdString());
    const QStringList sums = kind == 9 ? QStringList{QStringLiteral("总金额"), QStringLiteral("欠款金额")}
                                       : QStringList{QStringLiteral("数量"), QStringLiteral("金额")};
    int shown = 0;
    for (auto _ : state) {
        QSqlQuery q(db());
        prepare(q, text);
        shown = 0;
        while (shown < FirstScreen && q.next())
            ++shown;
        benchmark::DoNotOptimize(require(sumByQuery(db(), text.sql, text.bindings, sums)));
    }
    state.counters["shown"] = shown;
}

// The same SQL read to its last row through SQLite's C API (libpq on a server).
void BM_BareSql(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const bool one = state.range(1) != 0;
    const SqlText text = reportFor(kind, one);
    state.SetLabel(label(kind, one).toStdString());
    int rows = 0;
    for (auto _ : state)
        rows = g_bare->run(text.sql, text.bindings);
    state.counters["rows"] = rows;
}

void kinds(benchmark::internal::Benchmark *b)
{
    for (int kind = 0; kind <= 9; ++kind)
        for (int one : {1, 0})
            b->Args({kind, one});
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_Report)->Apply(kinds);
BENCHMARK(BM_BareSql)->Apply(kinds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!benchdb::openRecords(Connection, &g_where))
        return 1;
    g_bare = benchdb::bareFor(g_where);
    QSqlQuery pick(db());
    // The customer of the first note of the year measured.
    if (pick.exec(
            QStringLiteral("SELECT 客户名称 FROM shd WHERE 日期2 LIKE '2023%' ORDER BY 送货单号 LIMIT 1")) &&
        pick.next())
        g_customer = pick.value(0).toString();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bare.reset();
    Database::close(Connection);
    return 0;
}
