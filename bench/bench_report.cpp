// Printing a 200-line delivery note with the shipped template: its rows read from the database,
// the pages built, and the pages written to PDF. The bare figure is reading the same note and
// lines through SQLite's C API: what is left of the ratio is the report's own work.
#include "baresql.h"
#include "platform/report/report.h"
#include "platform/report/reportprinter.h"
#include "ratioreporter.h"
#include "store/sqlutil.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

// The seeded note's number, bound into both queries.
const QString NoteNo = QStringLiteral("2403050001");
constexpr int Lines = 200;

// Built once by a static initializer on first use and never deleted, so every benchmark reads the
// same note. It is first used inside a benchmark, after main has created the QGuiApplication.
TestDb &database()
{
    static TestDb *t = [] {
        auto *db = new TestDb;
        build::note(db->db(), NoteNo, {{QStringLiteral("客户名称"), QStringLiteral("华联超市")}});
        for (int i = 1; i <= Lines; ++i)
            build::noteLine(db->db(), NoteNo, i,
                            {{QStringLiteral("商品编号"), QStringLiteral("ZX%1").arg(i)},
                             {QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
                             {QStringLiteral("规格型号"), QStringLiteral("K=K 60x40x30")},
                             {QStringLiteral("单位"), QStringLiteral("个")},
                             {QStringLiteral("数量"), 100 + i},
                             {QStringLiteral("售价"), 3.125},
                             {QStringLiteral("平方价"), 3.125},
                             {QStringLiteral("金额"), (100 + i) * 3.125}});
        return db;
    }();
    return *t;
}

// The report and the bare side run the same two statements, so both figures read the same rows.
const QString HeaderSql = QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :dh");
const QString LinesSql = QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :dh ORDER BY id");

// Called inside the timed loop, so the template load and both reads count in every iteration.
Report deliveryNote(int lines)
{
    Report report;
    QFile file(QStringLiteral(":/templates/01_送货单.xml"));
    if (!file.open(QIODevice::ReadOnly) || !report.load(file.readAll()).ok())
        qFatal("the shipped delivery-note template does not load");
    report.bindRows(QStringLiteral("xhbdbst"), {{{QStringLiteral("客户名称"), QStringLiteral("华联超市")},
                                                 {QStringLiteral("送货地址"), QStringLiteral("广州市天河区")},
                                                 {QStringLiteral("联系人"), QStringLiteral("王经理")},
                                                 {QStringLiteral("联系电话"), QStringLiteral("020-88886666")},
                                                 {QStringLiteral("订单号码"), QStringLiteral("DD240301")}}});
    const sql::Binds byNumber{{QStringLiteral(":dh"), NoteNo}};
    // The header's rows are only checked for a successful read; they are not bound into the
    // report.
    if (!sql::rows(database().db(), HeaderSql, byNumber).ok())
        qFatal("the note does not read");
    const auto rows = sql::rows(database().db(), LinesSql, byNumber);
    // The row count must equal lines, which confirms that all 200 seeded lines read back.
    if (!rows || rows.value().size() != lines)
        qFatal("the note's lines do not read");
    report.bindRows(QStringLiteral("sdbst"), rows.value());
    report.setText(QStringLiteral("gsmc"), QStringLiteral("本公司纸品包装厂"));
    // The same text as NoteNo.
    report.setText(QStringLiteral("shdno"), QStringLiteral("2403050001"));
    report.setText(QStringLiteral("dxje"), QStringLiteral("贰仟叁佰元整"));
    return report;
}

void BM_BuildPages(benchmark::State &state)
{
    for (auto _ : state) {
        const Report report = deliveryNote(Lines);
        Result<RenderedDocument> doc = report.build();
        // break ends the loop at the first failure, after the skip is recorded.
        if (!doc.ok()) {
            state.SkipWithError(qPrintable(doc.error()));
            break;
        }
        // Overwritten on each iteration, so the reported page count is the last build's.
        state.counters["pages"] = double(doc.value().pages.size());
    }
}
BENCHMARK(BM_BuildPages)->Unit(benchmark::kMillisecond);

void BM_BuildAndWritePdf(benchmark::State &state)
{
    QTemporaryDir dir;
    // Every iteration writes over the same file inside the temporary folder.
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    for (auto _ : state) {
        const Report report = deliveryNote(Lines);
        const Result<RenderedDocument> doc = report.build();
        // A failed build passes its own status into the same error path as a failed export.
        const Status s = doc.ok() ? ReportPrinter::exportPdf(doc.value(), path) : doc.status();
        if (!s.ok())
            state.SkipWithError(qPrintable(s.error()));
    }
}
BENCHMARK(BM_BuildAndWritePdf)->Unit(benchmark::kMillisecond);

// Both bare benchmarks share this body, so each has a partner that does the same two reads. Only
// the lines' result goes to DoNotOptimize.
void readNoteBare(benchmark::State &state)
{
    BareSql bare(database().path());
    const QVariantMap byNumber{{QStringLiteral(":dh"), NoteNo}};
    for (auto _ : state) {
        bare.run(HeaderSql, byNumber);
        benchmark::DoNotOptimize(bare.run(LinesSql, byNumber));
    }
}
void BM_BuildPages_Bare(benchmark::State &state)
{
    readNoteBare(state);
}
BENCHMARK(BM_BuildPages_Bare)->Unit(benchmark::kMillisecond);

void BM_BuildAndWritePdf_Bare(benchmark::State &state)
{
    readNoteBare(state);
}
BENCHMARK(BM_BuildAndWritePdf_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // main sets up no data; database() creates the note the first time a benchmark asks for it.
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    return 0;
}
