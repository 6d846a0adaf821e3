// The order window's browse tab at scale: 100,000 orders with 500,000 lines, four orders in five
// fully delivered. Showing the tab with "只显示有剩余数量的订单" ticked (the header list, its first
// screen, the first order's lines and their footer sums) beside the same statements through
// SQLite's C API (the header list with that screen's LIMIT). The database is made in a temporary folder for
// the run.

#include "baresql.h"
#include "orders/customerorderservice.h"
#include "orders/customerorderwindow.h"
#include "platform/grid/sqllistmodel.h"
#include "ratioreporter.h"
#include "store/appcontext.h"
#include "store/database.h"
#include "store/transaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int Orders = 100000;
constexpr int LinesPerOrder = 5;
constexpr int FirstScreen = 256;
AppContext *g_ctx = nullptr;
QString g_path;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

void fillOrders()
{
    Transaction tx(db());
    QSqlQuery header(db());
    header.prepare(QStringLiteral("INSERT INTO ddM (单据编号, 日期, 客户名称, 仓库名称, 工号, 状态) "
                                  "VALUES (:no, :rq, :kh, '成品仓', 'admin', :zt)"));
    QSqlQuery line(db());
    line.prepare(
        QStringLiteral("INSERT INTO ddd (单据编号, 商品编号, 名称, 数量, 送货数量, 剩余数量, 平方价, 金额) "
                       "VALUES (:no, :bh, '纸箱', 100, :sh, :sy, 1.5, 150)"));
    for (int i = 0; i < Orders; ++i) {
        const QDate day = QDate(2020, 1, 1).addDays(i / 60);
        const QString no = QStringLiteral("KH%1%2")
                               .arg(day.toString(QStringLiteral("yyyyMM")))
                               .arg(i, 6, 10, QLatin1Char('0'));
        header.bindValue(QStringLiteral(":no"), no);
        header.bindValue(QStringLiteral(":rq"), day.toString(Qt::ISODate));
        header.bindValue(QStringLiteral(":kh"), QStringLiteral("客户%1").arg(i % 20000));
        header.bindValue(QStringLiteral(":zt"), i % 3 ? QStringLiteral("已审核") : QString());
        if (!header.exec())
            qFatal("header insert failed");
        const bool open = i % 5 == 0;
        for (int l = 0; l < LinesPerOrder; ++l) {
            // An open order has one line half delivered; the others are fully delivered.
            const double delivered = open && l == LinesPerOrder - 1 ? 50 : 100;
            line.bindValue(QStringLiteral(":no"), no);
            line.bindValue(QStringLiteral(":bh"), QStringLiteral("P%1").arg((i * LinesPerOrder + l) % 50000));
            line.bindValue(QStringLiteral(":sh"), delivered);
            line.bindValue(QStringLiteral(":sy"), 100 - delivered);
            if (!line.exec())
                qFatal("line insert failed");
        }
    }
    if (!tx.commit())
        qFatal("commit failed");
}

void BM_BrowseRemainingOnly(benchmark::State &state)
{
    CustomerOrderWindow window(*g_ctx);
    auto *remaining = window.findChild<QCheckBox *>(QStringLiteral("remainingOnlyBox"));
    {
        const QSignalBlocker block(remaining);
        remaining->setChecked(true);
    }
    int shown = 0;
    for (auto _ : state) {
        if (!window.refreshBrowse())
            state.SkipWithError("browse failed");
        shown = window.headers()->rowCount();
    }
    state.counters["shown"] = shown;
}

// The same screen through SQLite's C API: the header statement for the rows the grid reads at
// once, the first order's lines and their sums.
void BM_BrowseRemainingOnly_Bare(benchmark::State &state)
{
    const auto query = CustomerOrderService::headersQuery(true, QString());
    QSqlQuery first(db());
    first.prepare(query.text);
    for (auto it = query.binds.cbegin(); it != query.binds.cend(); ++it)
        first.bindValue(it.key(), it.value());
    if (!first.exec() || !first.next()) {
        state.SkipWithError("no open order");
        return;
    }
    const QVariantMap order{{QStringLiteral(":no"), first.value(QStringLiteral("单据编号"))}};
    first.finish();
    BareSql bare(g_path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare.run(query.text, query.binds, FirstScreen));
        bare.run(QStringLiteral("SELECT * FROM ddd WHERE 单据编号 = :no ORDER BY ID"), order);
        bare.run(QStringLiteral("SELECT SUM(数量), SUM(金额), SUM(送货数量) FROM ddd WHERE 单据编号 = :no"),
                 order);
    }
}

BENCHMARK(BM_BrowseRemainingOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseRemainingOnly_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("trfp.db"));
    if (Status s = Database::open(g_path, Connection); !s) {
        qWarning().noquote() << s.error();
        return 1;
    }
    fillOrders();
    AppContext ctx;
    ctx.connectionName = Connection;
    ctx.account = {QStringLiteral("admin"), QStringLiteral("管理")};
    g_ctx = &ctx;
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    g_ctx = nullptr;
    Database::close(Connection);
    return 0;
}
