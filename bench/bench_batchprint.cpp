// "批量打印" of 500 stored notes of 5 lines into one PDF file: for each note its own transaction
// (first-print road, print count), its rows read, its pages built and written. The bare figure
// builds and writes the very same pages from rows read beforehand, without the database: what is
// left of the ratio is the database work of the batch. Each note's commit waits for the disk (500
// of them on the file): with TMPDIR on a tmpfs the figure shows the program's own share.
#include "issue/noteprintdata.h"
#include "issue/storednoterenderer.h"
#include "platform/report/reportprinter.h"
#include "ratioreporter.h"
#include "records/batchprintservice.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

constexpr int Notes = 500;
constexpr int Lines = 5;

TestDb &database()
{
    static TestDb *t = [] {
        auto *db = new TestDb;
        db->exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = '送货单'"));
        for (int p = 1; p <= Lines; ++p)
            build::product(db->db(), QStringLiteral("ZX%1").arg(p), {{QStringLiteral("库存"), 1e9}});
        for (int n = 1; n <= Notes; ++n) {
            const QString number = QStringLiteral("24030%1").arg(n, 5, 10, QLatin1Char('0'));
            build::note(db->db(), number,
                        {{QStringLiteral("客户名称"), QStringLiteral("华联超市")},
                         {QStringLiteral("总金额"), 1562.5},
                         {QStringLiteral("大写金额"), QStringLiteral("壹仟伍佰陆拾贰元伍角")}});
            for (int i = 1; i <= Lines; ++i)
                build::noteLine(db->db(), number, i,
                                {{QStringLiteral("商品编号"), QStringLiteral("ZX%1").arg(i)},
                                 {QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
                                 {QStringLiteral("规格型号"), QStringLiteral("K=K 60x40x30")},
                                 {QStringLiteral("单位"), QStringLiteral("个")},
                                 {QStringLiteral("数量"), 100},
                                 {QStringLiteral("售价"), 3.125},
                                 {QStringLiteral("平方价"), 3.125},
                                 {QStringLiteral("金额"), 312.5}});
        }
        return db;
    }();
    return *t;
}

QStringList numbers()
{
    QStringList out;
    for (int n = 1; n <= Notes; ++n)
        out << QStringLiteral("24030%1").arg(n, 5, 10, QLatin1Char('0'));
    return out;
}

void BM_BatchPrintPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.pdf"));
    const QStringList batch = numbers();
    for (auto _ : state) {
        auto job = ReportPrintJob::toPdf(path);
        if (!job) {
            state.SkipWithError(qPrintable(job.error()));
            break;
        }
        const auto done = BatchPrintService(database().ctx()).print(batch, QString(), *job.value());
        const Status finished = job.value()->finish();
        if (!done || done.value().printed != Notes || !finished) {
            state.SkipWithError(done ? qPrintable(done.value().message() + finished.error())
                                     : qPrintable(done.error()));
            break;
        }
        state.counters["pages"] = double(job.value()->pageCount());
    }
}
BENCHMARK(BM_BatchPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BatchPrintPdf_Bare(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.pdf"));
    QList<NotePrintData> notes;
    for (const QString &number : numbers())
        notes << NotePrintData::storedNote(database().ctx(), number).value();
    StoredNoteRenderer renderer(database().ctx());
    const QString format = renderer.formatToUse(QString()).value();
    for (auto _ : state) {
        auto job = ReportPrintJob::toPdf(path);
        for (const NotePrintData &note : notes) {
            const Result<RenderedDocument> doc = renderer.render(note, format, QStringLiteral("补打 第2次"));
            if (!doc || !job.value()->add(doc.value())) {
                state.SkipWithError("rendering failed");
                break;
            }
        }
        if (!job.value()->finish())
            state.SkipWithError("the PDF was not written");
        state.counters["pages"] = double(job.value()->pageCount());
    }
}
BENCHMARK(BM_BatchPrintPdf_Bare)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    return 0;
}
