// One smart-search keystroke on the records tab at a million notes and five million lines: the
// list query, the first screen a grid fetches and the footer sums, with and without the trigram
// index, next to the bare list query alone. The database is generated once and cached in /tmp
// (TRFP_BENCH_NOTES / TRFP_BENCH_LINES change the sizes).

#include "benchcheck.h"
#include "database.h"
#include "datagen.h"
#include "recordsquery.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 256; // what a lazily fetching model reads before it shows anything

const QStringList Texts{
    QStringLiteral("宏"),             // first keystroke: one character
    QStringLiteral("宏达"),           // two characters
    QStringLiteral("宏达包"),         // three: the index takes over
    QStringLiteral("未打印"),         // a status: one note in eleven
    QStringLiteral("2019030123"),     // one note by number
    QStringLiteral("2023年05月"),     // a month
    QStringLiteral("查无此单的文字"), // no hit at all
};

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

int fetch(QSqlQuery &q, int rows)
{
    int n = 0;
    while (n < rows && q.next())
        ++n;
    return n;
}

// The keystroke as the records tab runs it: list (first screen) and footer.
void keystroke(benchmark::State &state, bool index)
{
    RecordsFilter filter;
    filter.smart = Texts[state.range(0)];
    state.SetLabel(filter.smart.toStdString());
    const RecordsQuery query = index ? RecordsQuery::forDatabase(db()) : RecordsQuery(SqlDialect(), false);
    int shown = 0, total = 0;
    for (auto _ : state) {
        auto list = query.filtered(filter);
        QSqlQuery rows(db());
        rows.setForwardOnly(true);
        if (!RecordsQuery::open(rows, list.value().rows))
            state.SkipWithError("query failed");
        shown = fetch(rows, FirstScreen);
        auto sums = RecordsQuery::sums(db(), list.value());
        total = sums.value().rows;
        benchmark::DoNotOptimize(sums.value().total);
    }
    state.counters["shown"] = shown;
    state.counters["matching"] = total;
}

void BM_Keystroke(benchmark::State &state)
{
    keystroke(state, true);
}

void BM_KeystrokeWithoutIndex(benchmark::State &state)
{
    keystroke(state, false);
}

// The list query on its own as the filter bar words it (thirteen LIKE terms, no index, no
// footer): run it and read its first row.
void BM_BareQuery(benchmark::State &state)
{
    RecordsFilter filter;
    filter.smart = Texts[state.range(0)];
    state.SetLabel(filter.smart.toStdString());
    const BoundSql sql = RecordsQuery(SqlDialect(), false).filtered(filter).value().rows;
    for (auto _ : state) {
        QSqlQuery rows(db());
        rows.setForwardOnly(true);
        require(RecordsQuery::open(rows, sql));
        benchmark::DoNotOptimize(rows.next());
    }
}

void BM_Startup(benchmark::State &state)
{
    const RecordsList list = RecordsQuery::forDatabase(db()).startup();
    for (auto _ : state) {
        QSqlQuery rows(db());
        rows.setForwardOnly(true);
        require(RecordsQuery::open(rows, list.rows));
        benchmark::DoNotOptimize(fetch(rows, RecordsQuery::StartupLimit));
        benchmark::DoNotOptimize(RecordsQuery::sums(db(), list).value().total);
    }
}

void texts(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < Texts.size(); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Apply(texts);
BENCHMARK(BM_KeystrokeWithoutIndex)->Apply(texts)->Iterations(2);
BENCHMARK(BM_BareQuery)->Apply(texts)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    datagen::Sizes sizes;
    sizes.notes = qEnvironmentVariableIntValue("TRFP_BENCH_NOTES") ?: sizes.notes;
    sizes.lines = qEnvironmentVariableIntValue("TRFP_BENCH_LINES") ?: sizes.lines;
    const QString path = datagen::recordsDatabase(sizes);
    if (path.isEmpty())
        return 1;
    if (Status s = Database::open(path, Connection); !s) {
        qWarning().noquote() << s.error();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
