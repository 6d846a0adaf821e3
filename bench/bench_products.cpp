// The products window at scale. A smart-search keystroke over 50,000 products (the list query and
// the first screen the grid reads) beside the same SQL through SQLite's C API with that screen's
// LIMIT; and the import of a 10,000-row .xls (read, check, one transaction) beside inserting the
// same rows through the C API in one transaction.
// The database and the workbook are made in a temporary folder for the run; the workbook needs
// python3-xlwt (without it the import benchmarks are skipped).

#include "baresql.h"
#include "masterdata/productgridmodel.h"
#include "masterdata/productimport.h"
#include "masterdata/productservice.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/sheet/sheetreader.h"
#include "ratioreporter.h"
#include "store/database.h"
#include "store/transaction.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int Products = 50000;
constexpr int ImportRows = 10000;
constexpr int FirstScreen = 256;
QString g_xls;
QString g_path;

const QStringList Texts{
    QStringLiteral("纸"),       // first keystroke: matches nearly everything
    QStringLiteral("彩盒12"),   // a few hundred
    QStringLiteral("P0049999"), // one product by code
    QStringLiteral("查无此货"), // nothing: the whole table is read
};

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

void fillProducts()
{
    Transaction tx(db());
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 类别, 售价, 纸板单价, 拼音码, 五笔码) "
        "VALUES (:c, :n, :g, '个', :k, :p, 1.5, :py, :wb)"));
    for (int i = 0; i < Products; ++i) {
        q.bindValue(QStringLiteral(":c"), QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')));
        q.bindValue(QStringLiteral(":n"),
                    (i % 3 == 0 ? QStringLiteral("彩盒%1") : QStringLiteral("纸箱%1")).arg(i));
        q.bindValue(QStringLiteral(":g"), QStringLiteral("K=K"));
        q.bindValue(QStringLiteral(":k"), i % 2 ? QStringLiteral("普通纸箱") : QStringLiteral("天地盒"));
        q.bindValue(QStringLiteral(":p"), 3.0 + i % 10);
        q.bindValue(QStringLiteral(":py"), QStringLiteral("zx%1").arg(i));
        q.bindValue(QStringLiteral(":wb"), QStringLiteral("xx%1").arg(i));
        if (!q.exec())
            qFatal("insert failed");
    }
    if (!tx.commit())
        qFatal("commit failed");
}

void BM_SearchKeystroke(benchmark::State &state)
{
    const QString text = Texts[state.range(0)];
    state.SetLabel(text.toStdString());
    ProductGridModel model(db());
    int shown = 0;
    for (auto _ : state) {
        QVariantMap binds;
        if (!model.setQuery(
                ProductService(db(), QStringLiteral("bench")).searchQuery(text, &binds, SqlDialect()), binds))
            state.SkipWithError("query failed");
        shown = model.rowCount();
    }
    state.counters["shown"] = shown;
}

// The same statement through SQLite's C API, asking for the rows the grid reads at once.
void BM_SearchKeystroke_Bare(benchmark::State &state)
{
    const QString text = Texts[state.range(0)];
    state.SetLabel(text.toStdString());
    QVariantMap binds;
    const QString sql = ProductService(db(), QStringLiteral("bench")).searchQuery(text, &binds, SqlDialect());
    BareSql bare(g_path);
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run(sql, binds, FirstScreen));
}

void clearImported()
{
    QSqlQuery(db()).exec(QStringLiteral("DELETE FROM sp WHERE 商品编号 NOT LIKE 'P%'"));
}

void BM_ImportXls(benchmark::State &state)
{
    if (g_xls.isEmpty()) {
        state.SkipWithError("python3-xlwt missing: no workbook");
        return;
    }
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearImported();
        state.ResumeTiming();
        const auto outcome = ProductImport(db()).run(g_xls);
        if (!outcome)
            state.SkipWithError(outcome.error().toStdString().c_str());
        else
            added = outcome.value().added;
    }
    state.counters["added"] = added;
}

// The same rows inserted through SQLite's C API with one prepared INSERT in one transaction, read
// from the workbook beforehand: what the import costs on top of the database work.
void BM_ImportXls_Bare(benchmark::State &state)
{
    if (g_xls.isEmpty()) {
        state.SkipWithError("python3-xlwt missing: no workbook");
        return;
    }
    const auto book = SheetReader::read(g_xls);
    const Sheet &sheet = book.value().sheets.first();
    QList<QByteArrayList> rows;
    for (const QStringList &row : sheet.rows) {
        QByteArrayList values;
        for (int c = 0; c < 14; ++c)
            values << row.value(c).toUtf8();
        rows << values;
    }
    BareSql bare(g_path, false);
    for (auto _ : state) {
        state.PauseTiming();
        clearImported();
        state.ResumeTiming();
        sqlite3 *h = bare.handle();
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        const QByteArray sql =
            QStringLiteral(
                "INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 售价, 纸板单价, 长, 宽, 高, 库存, "
                "库存下限, 库存上限, 拼音码, 五笔码) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .toUtf8();
        sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &insert, nullptr);
        for (const QByteArrayList &row : rows) {
            for (int c = 0; c < 14; ++c)
                sqlite3_bind_text(insert, c + 1, row[c].constData(), int(row[c].size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(h));
    }
}

void texts(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < Texts.size(); ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SearchKeystroke)->Apply(texts);
BENCHMARK(BM_SearchKeystroke_Bare)->Apply(texts);
BENCHMARK(BM_ImportXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportXls_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    fillProducts();
    const QString xls = dir.filePath(QStringLiteral("产品.xls"));
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(MAKE_XLS), xls, QString::number(ImportRows)}) == 0)
        g_xls = xls;
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
