#include "baresql.h"
#include "benchcheck.h"
#include "entry/customerpanel.h"
#include "masterdata/customertreeservice.h"
#include "masterdata/customertreewidget.h"
#include "ratioreporter.h"
#include "store/transaction.h"
#include "support/testdb.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace
{

// The customer tree at 20,000 customers: loading it, filling the tree widget, one quick-search
// keystroke; beside the bare SQL of each (the widget's figure has none: it is the tree's work).
// 20 top-level customers, 9 children each, 10 grandchildren each, 10 below those: 20,000 in all.
TestDb &database()
{
    static TestDb *t = [] {
        auto *db = new TestDb;
        Transaction tx(db->db());
        QSqlQuery q(db->db());
        q.prepare(QStringLiteral("INSERT INTO cust (FatherId, 客户名称, 客户编号, 送货地址, 联系电话, 手机) "
                                 "VALUES (:fid, :mc, :bh, :dz, :dh, :sj)"));
        int serial = 0;
        auto add = [&](int father) {
            ++serial;
            q.bindValue(QStringLiteral(":fid"), father);
            q.bindValue(QStringLiteral(":mc"), QStringLiteral("客户%1").arg(serial, 5, 10, QLatin1Char('0')));
            q.bindValue(QStringLiteral(":bh"), QStringLiteral("K%1").arg(serial));
            q.bindValue(QStringLiteral(":dz"), QStringLiteral("深圳市宝安区%1号").arg(serial));
            q.bindValue(QStringLiteral(":dh"), QStringLiteral("0755-%1").arg(20000000 + serial));
            q.bindValue(QStringLiteral(":sj"), QStringLiteral("139%1").arg(10000000 + serial));
            q.exec();
            return q.lastInsertId().toInt();
        };
        for (int a = 0; a < 20; ++a) {
            const int top = add(0);
            for (int b = 0; b < 9; ++b) {
                const int second = add(top);
                for (int c = 0; c < 10; ++c) {
                    const int third = add(second);
                    for (int d = 0; d < 10; ++d)
                        add(third);
                }
            }
        }
        requireCommit(tx);
        return db;
    }();
    return *t;
}

void BM_LoadTree(benchmark::State &state)
{
    CustomerTreeService service(database().db());
    for (auto _ : state) {
        auto tree = service.loadTree();
        benchmark::DoNotOptimize(tree.value().size());
    }
}
BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond);

// The bare SQL of the tree and of the quick search, through SQLite's C API on the same file.
void BM_LoadTree_Bare(benchmark::State &state)
{
    BareSql bare(database().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bare.run(QStringLiteral("SELECT psid, FatherId, 客户名称 FROM cust ORDER BY psid")));
}
BENCHMARK(BM_LoadTree_Bare)->Unit(benchmark::kMillisecond);

void BM_QuickSearchKeystroke_Bare(benchmark::State &state)
{
    BareSql bare(database().path());
    const QString pattern = QStringLiteral("%0755-20020000%");
    const QVariantMap binds{{QStringLiteral(":bh"), pattern},
                            {QStringLiteral(":mc"), pattern},
                            {QStringLiteral(":dz"), pattern},
                            {QStringLiteral(":dh"), pattern},
                            {QStringLiteral(":sj"), pattern}};
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run(
            QStringLiteral(
                "SELECT 客户名称 FROM cust WHERE (客户编号 LIKE :bh) OR (客户名称 LIKE :mc) OR (送货地址 LIKE"
                " :dz) OR (联系电话 LIKE :dh) OR (手机 LIKE :sj) ORDER BY psid LIMIT 1"),
            binds));
}
BENCHMARK(BM_QuickSearchKeystroke_Bare)->Unit(benchmark::kMicrosecond);

void BM_FillTreeWidget(benchmark::State &state)
{
    CustomerPanel panel(database().ctx());
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.reload().ok());
}
BENCHMARK(BM_FillTreeWidget)->Unit(benchmark::kMillisecond);

// One keystroke: the search query over every customer, then the walk to the found node. The
// telephone of the last customer makes both go the whole way.
void BM_QuickSearchKeystroke(benchmark::State &state)
{
    CustomerTreeService service(database().db());
    const auto tree = service.loadTree().value();
    for (auto _ : state) {
        auto name = service.quickSearch(QStringLiteral("0755-20020000"));
        benchmark::DoNotOptimize(CustomerTreeService::firstContaining(tree, name.value()));
    }
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_QuickSearchKeystrokeInPanel(benchmark::State &state)
{
    CustomerPanel panel(database().ctx());
    require(panel.reload());
    for (auto _ : state)
        panel.quickSearch(QStringLiteral("0755-20020000"));
}
BENCHMARK(BM_QuickSearchKeystrokeInPanel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    return 0;
}
