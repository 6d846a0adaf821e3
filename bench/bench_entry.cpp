// The customer tree and its quick search at a million notes (bench/datagen: 20,000 customers):
// loading the tree, filling the tree widget, one quick-search keystroke, and that keystroke as the
// window meets it: the search, the found customer selected in the tree and the records tab
// reloaded with that customer's notes (first screen and footer sums). Each beside the bare SQL it
// stands for (the widget's figure has none: it is the tree's own work), through SQLite's C API on
// the same file or libpq on the server of TRFP_BENCH_SERVER.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "entry/customerpanel.h"
#include "masterdata/customertreeservice.h"
#include "platform/grid/datagrid.h"
#include "platform/sql/sqldialect.h"
#include "ratioreporter.h"
#include "records/recordspage.h"
#include "records/recordsquery.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QApplication>
#include <QSqlQuery>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 40;
QString g_path;
QString g_phone; // the telephone of the last customer: the search goes the whole way
AppContext g_ctx;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

void BM_LoadTree(benchmark::State &state)
{
    CustomerTreeService service(db());
    for (auto _ : state) {
        auto tree = service.loadTree();
        benchmark::DoNotOptimize(tree.value().size());
    }
}
BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond);

void BM_LoadTree_Bare(benchmark::State &state)
{
    const auto bare = benchdb::bareFor(g_path);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bare->run(QStringLiteral("SELECT psid, FatherId, 客户名称 FROM cust ORDER BY psid")));
}
BENCHMARK(BM_LoadTree_Bare)->Unit(benchmark::kMillisecond);

void BM_FillTreeWidget(benchmark::State &state)
{
    CustomerPanel panel(g_ctx);
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.reload().ok());
}
BENCHMARK(BM_FillTreeWidget)->Unit(benchmark::kMillisecond);

// The search statement and the walk to the found node.
void BM_QuickSearchKeystroke(benchmark::State &state)
{
    CustomerTreeService service(db());
    const auto tree = service.loadTree().value();
    for (auto _ : state) {
        auto name = service.quickSearch(g_phone);
        benchmark::DoNotOptimize(CustomerTreeService::firstContaining(tree, name.value()));
    }
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMicrosecond);

BoundSql quickSearchSql()
{
    const QString like = SqlDialect::of(db()).like();
    const QString pattern = QLatin1Char('%') + g_phone + QLatin1Char('%');
    return {QStringLiteral(
                "SELECT 客户名称 FROM cust WHERE (客户编号 %1 :bh) OR (客户名称 %1 :mc) OR (送货地址 %1 "
                ":dz) OR (联系电话 %1 :dh) OR (手机 %1 :sj) ORDER BY psid")
                .arg(like),
            {{QStringLiteral(":bh"), pattern},
             {QStringLiteral(":mc"), pattern},
             {QStringLiteral(":dz"), pattern},
             {QStringLiteral(":dh"), pattern},
             {QStringLiteral(":sj"), pattern}}};
}

void BM_QuickSearchKeystroke_Bare(benchmark::State &state)
{
    const auto bare = benchdb::bareFor(g_path);
    const BoundSql search = quickSearchSql();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare->run(search.text, search.binds, 1));
}
BENCHMARK(BM_QuickSearchKeystroke_Bare)->Unit(benchmark::kMicrosecond);

// The panel and the records tab wired as the main window wires them.
struct Window {
    CustomerPanel panel{g_ctx};
    RecordsPage page{g_ctx};
    Window()
    {
        QObject::connect(&panel, &CustomerPanel::quickSearchHit, &page,
                         &RecordsPage::showCustomerSearchNotes);
        require(panel.reload());
    }
};

// A keystroke in the quick search until the records tab shows the customer's first screen and
// its footer sums.
void BM_CustomerSearch(benchmark::State &state)
{
    Window w;
    int rows = 0;
    for (auto _ : state) {
        w.panel.quickSearch(g_phone);
        auto *model = w.page.notesGrid()->model();
        for (int r = 0; r < FirstScreen && r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                benchmark::DoNotOptimize(model->data(model->index(r, c)));
        while (w.page.isBusy()) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        rows = model->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CustomerSearch)->Unit(benchmark::kMillisecond);

void BM_CustomerSearch_Bare(benchmark::State &state)
{
    const auto bare = benchdb::bareFor(g_path);
    const BoundSql search = quickSearchSql();
    QSqlQuery found(db());
    found.prepare(search.text + SqlDialect::of(db()).limit(1));
    for (auto it = search.binds.cbegin(); it != search.binds.cend(); ++it)
        found.bindValue(it.key(), it.value());
    if (!found.exec() || !found.next())
        qFatal("the quick search finds nobody");
    const RecordsList list = RecordsQuery::forDatabase(db()).customerNotes(found.value(0).toString());
    found.finish();
    for (auto _ : state) {
        bare->run(search.text, search.binds, 1);
        bare->run(list.rows.text, list.rows.binds, FirstScreen);
        bare->run(list.footer.text, list.footer.binds);
    }
}
BENCHMARK(BM_CustomerSearch_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!benchdb::openRecords(Connection, &g_path))
        return 1;
    g_ctx.connectionName = Connection;
    g_ctx.account.name = QStringLiteral("管理员");
    g_ctx.account.right = QStringLiteral("管理");
    {
        QSqlQuery last(db());
        if (!last.exec(QStringLiteral("SELECT 联系电话 FROM cust WHERE 联系电话 > '' ORDER BY psid DESC")) ||
            !last.next())
            qFatal("no customer with a telephone");
        g_phone = last.value(0).toString();
    }
    std::printf("database: %s, searching for %s\n", qPrintable(g_path), qPrintable(g_phone));
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
