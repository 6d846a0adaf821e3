// The records tab at a million notes and five million lines, each figure beside the bare SQL it
// stands for (SQLite's C API on the same file, in the same run):
//  - start-up: the newest 200 notes, first screen;
//  - the drop-down lists, read through their indexes;
//  - a search after the typing pauses: the list's first screen on the window's thread, and the
//    footer sums on their own (background) connection;
//  - "未打印" within a date range of a month, a year and ten years;
//  - a title sort of the whole list, first screen.
// The bare side runs the program's own statements (the plan the program chose) with the first
// screen's LIMIT; on a server that LIMIT is the window of keys the program asks for there.
// The database is generated once and cached (TRFP_BENCH_DIR, default /tmp; TRFP_BENCH_NOTES /
// TRFP_BENCH_LINES change the sizes); TRFP_BENCH_SERVER runs it all on a server holding that data.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "platform/grid/keyedlistmodel.h"
#include "ratioreporter.h"
#include "records/notelistmodel.h"
#include "records/recordsquery.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 40; // rows a screen of the notes grid shows
QString g_path;
std::unique_ptr<BareRunner> g_bare;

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

BareRunner &bare()
{
    return *g_bare;
}

// The rows the bare side asks for: the first screen on a file; on a server the first window of
// keys the list asks for (its planner walks an index for a handful of rows even for a rare text).
int screenRows()
{
    return benchdb::onServer(g_path) ? KeyedListModel::firstKeysAsked(SqlDialect::of(db())) : FirstScreen;
}

// What the grid does with a new list: keys of the first batch, values of the rows on screen.
void firstScreen(NoteListModel &model)
{
    for (int r = 0; r < FirstScreen && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

void texts(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < Texts.size(); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

RecordsFilter smart(int i)
{
    RecordsFilter f;
    f.smart = Texts[i];
    return f;
}

void BM_Startup(benchmark::State &state)
{
    NoteListModel model(db());
    for (auto _ : state) {
        require(model.setQuery(RecordsQuery::forDatabase(db()).startup().select));
        firstScreen(model);
    }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

void BM_Startup_Bare(benchmark::State &state)
{
    const RecordsList list = RecordsQuery::forDatabase(db()).startup();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run(list.rows.text, {}, screenRows()));
}
BENCHMARK(BM_Startup_Bare)->Unit(benchmark::kMillisecond);

void BM_Lookups(benchmark::State &state)
{
    using L = RecordsQuery::Lookup;
    for (auto _ : state)
        for (L which : {L::Customer, L::Plate, L::Status, L::Signer, L::Issuer, L::Salesman, L::Payment}) {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            require(RecordsQuery::open(q, RecordsQuery::lookup(which)));
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
}
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);

void BM_Lookups_Bare(benchmark::State &state)
{
    using L = RecordsQuery::Lookup;
    for (auto _ : state)
        for (L which : {L::Customer, L::Plate, L::Status, L::Signer, L::Issuer, L::Salesman, L::Payment})
            benchmark::DoNotOptimize(bare().run(RecordsQuery::lookup(which).text));
}
BENCHMARK(BM_Lookups_Bare)->Unit(benchmark::kMillisecond);

// For comparison only: the seven lists as plain DISTINCT queries, each reading every note.
void BM_LookupsByScanningNotes(benchmark::State &state)
{
    const QStringList columns{"客户名称, 送货地址, 联系电话, 手机",
                              "送货车牌",
                              "状态",
                              "签回人员",
                              "录入人员",
                              "业务员",
                              "收款方式"};
    for (auto _ : state)
        for (const QString &c : columns)
            benchmark::DoNotOptimize(
                bare().run(QStringLiteral("SELECT DISTINCT %1 FROM shd ORDER BY %1").arg(c)));
}
BENCHMARK(BM_LookupsByScanningNotes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Search(benchmark::State &state)
{
    state.SetLabel(Texts[state.range(0)].toStdString());
    NoteListModel model(db());
    for (auto _ : state) {
        const auto list = RecordsQuery::forDatabase(db()).filtered(smart(int(state.range(0))));
        require(model.setQuery(list.value().select));
        firstScreen(model);
    }
}
BENCHMARK(BM_Search)->Apply(texts);

void BM_Search_Bare(benchmark::State &state)
{
    state.SetLabel(Texts[state.range(0)].toStdString());
    const RecordsList list = RecordsQuery::forDatabase(db()).filtered(smart(int(state.range(0)))).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run(list.rows.text, list.rows.binds, screenRows()));
}
BENCHMARK(BM_Search_Bare)->Apply(texts);

void BM_FooterSums(benchmark::State &state)
{
    state.SetLabel(Texts[state.range(0)].toStdString());
    const RecordsList list = RecordsQuery::forDatabase(db()).filtered(smart(int(state.range(0)))).value();
    int rows = 0;
    for (auto _ : state)
        rows = RecordsQuery::sums(db(), list).value().rows;
    state.counters["matching"] = rows;
}
BENCHMARK(BM_FooterSums)->Apply(texts);

void BM_FooterSums_Bare(benchmark::State &state)
{
    state.SetLabel(Texts[state.range(0)].toStdString());
    const RecordsList list = RecordsQuery::forDatabase(db()).filtered(smart(int(state.range(0)))).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run(list.footer.text, list.footer.binds));
}
BENCHMARK(BM_FooterSums_Bare)->Apply(texts);

// "未打印" within a month, a year, ten years.
RecordsFilter ranged(int k)
{
    RecordsFilter f;
    f.smart = QStringLiteral("未打印");
    f.dateTo = QStringLiteral("2024-12-31");
    f.dateFrom = k == 0   ? QStringLiteral("2024-12-01")
                 : k == 1 ? QStringLiteral("2024-01-01")
                          : QStringLiteral("2015-01-01");
    return f;
}

void ranges(benchmark::internal::Benchmark *b)
{
    b->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

void BM_DateRange(benchmark::State &state)
{
    const RecordsFilter f = ranged(int(state.range(0)));
    state.SetLabel(QString(f.dateFrom + QStringLiteral("..") + f.dateTo).toStdString());
    NoteListModel model(db());
    for (auto _ : state) {
        const auto list = RecordsQuery::forDatabase(db()).filtered(f);
        require(model.setQuery(list.value().select));
        firstScreen(model);
    }
}
BENCHMARK(BM_DateRange)->Apply(ranges);

void BM_DateRange_Bare(benchmark::State &state)
{
    const RecordsFilter f = ranged(int(state.range(0)));
    state.SetLabel(QString(f.dateFrom + QStringLiteral("..") + f.dateTo).toStdString());
    const RecordsList list = RecordsQuery::forDatabase(db()).filtered(f).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run(list.rows.text, list.rows.binds, screenRows()));
}
BENCHMARK(BM_DateRange_Bare)->Apply(ranges);

const QStringList SortFields{"日期",     "送货单号", "客户名称", "状态",   "签回人员", "签回时间", "送货车牌",
                             "送货地址", "联系电话", "开票方式", "业务员", "录入人员", "录入时间", "备注"};

void fields(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < SortFields.size(); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

void BM_Sort(benchmark::State &state)
{
    const QString field = SortFields[state.range(0)];
    state.SetLabel(field.toStdString());
    NoteListModel model(db());
    const RecordsList all = RecordsQuery::forDatabase(db()).filtered(RecordsFilter()).value();
    for (auto _ : state) {
        state.PauseTiming();
        require(model.setQuery(all.select));
        state.ResumeTiming();
        model.sort(model.fieldIndex(field), Qt::AscendingOrder);
        firstScreen(model);
    }
}
BENCHMARK(BM_Sort)->Apply(fields);

// The whole rows of the first screen in the title's order, in one statement; the same order as
// the grid's (nulls first, then the row's key), which the sort indexes hold.
void BM_Sort_Bare(benchmark::State &state)
{
    const QString field = SortFields[state.range(0)];
    state.SetLabel(field.toStdString());
    const QString sql = benchdb::onServer(g_path)
                            ? QStringLiteral("SELECT * FROM shd ORDER BY %1 NULLS FIRST, rowid").arg(field)
                            : QStringLiteral("SELECT * FROM shd ORDER BY \"%1\", rowid").arg(field);
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run(sql, {}, FirstScreen));
}
BENCHMARK(BM_Sort_Bare)->Apply(fields);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!benchdb::openRecords(Connection, &g_path))
        return 1;
    g_bare = benchdb::bareFor(g_path);
    std::printf("database: %s\n", qPrintable(g_path));
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    g_bare.reset();
    Database::close(Connection);
    return 0;
}
