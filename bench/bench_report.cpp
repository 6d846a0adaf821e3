// Building the pages of a 200-line delivery note with the shipped template, and writing it to PDF.
#include "report.h"
#include "reportprinter.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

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
    QList<QVariantMap> rows;
    for (int i = 1; i <= lines; ++i)
        rows << QVariantMap{{QStringLiteral("商品编号"), QStringLiteral("ZX%1").arg(i)},
                            {QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
                            {QStringLiteral("规格型号"), QStringLiteral("K=K 60x40x30")},
                            {QStringLiteral("单位"), QStringLiteral("个")},
                            {QStringLiteral("数量"), 100 + i},
                            {QStringLiteral("售价"), 3.125},
                            {QStringLiteral("平方价"), 3.125},
                            {QStringLiteral("金额"), (100 + i) * 3.125},
                            {QStringLiteral("备注"), QString()}};
    report.bindRows(QStringLiteral("sdbst"), rows);
    report.setText(QStringLiteral("gsmc"), QStringLiteral("本公司纸品包装厂"));
    report.setText(QStringLiteral("shdno"), QStringLiteral("2403050001"));
    report.setText(QStringLiteral("dxje"), QStringLiteral("贰仟叁佰元整"));
    return report;
}

void BM_BuildPages(benchmark::State &state)
{
    const Report report = deliveryNote(200);
    for (auto _ : state) {
        Result<RenderedDocument> doc = report.build();
        if (!doc.ok())
            state.SkipWithError(qPrintable(doc.error()));
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_BuildPages)->Unit(benchmark::kMillisecond);

void BM_BuildAndWritePdf(benchmark::State &state)
{
    const Report report = deliveryNote(200);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    for (auto _ : state) {
        const Result<RenderedDocument> doc = report.build();
        const Status s = doc.ok() ? ReportPrinter::exportPdf(doc.value(), path) : doc.status();
        if (!s.ok())
            state.SkipWithError(qPrintable(s.error()));
    }
}
BENCHMARK(BM_BuildAndWritePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
