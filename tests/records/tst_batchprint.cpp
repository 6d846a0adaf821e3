#include "issue/printformatservice.h"
#include "platform/report/reportprinter.h"
#include "records/batchprintservice.h"
#include "support/builders.h"
#include "support/clerkmarks.h"
#include "support/pdftext.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// "批量打印": many notes into one job, each first print moving stock, order and status once, each
// later print marked and counted, voided notes left out; a stop between notes leaves every note
// either printed and counted or untouched.
class TestBatchPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void batchWithCopiesMovesEachFirstPrintOnce();
    void stopBetweenNotes_data();
    void stopBetweenNotes();
    void unwritableFileIsRefusedBeforeAnyNote();
    void fullDiskStopsTheRun();
};

namespace
{

const QStringList Batch{QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"),
                        QStringLiteral("N4")};

// N1 and N4 wait for their first print, N2 went to paper once, N3 is voided; all take P1 out of
// stock, N1 from an order line.
struct Fixture {
    TestDb t;
    int orderLine = 0;

    Fixture()
    {
        build::product(t.db(), QStringLiteral("P1"), {{QStringLiteral("库存"), 100.0}});
        build::row(t.db(), QStringLiteral("ddM"), {{QStringLiteral("单据编号"), QStringLiteral("D1")}});
        orderLine = build::row(t.db(), QStringLiteral("ddd"),
                               {{QStringLiteral("单据编号"), QStringLiteral("D1")},
                                {QStringLiteral("商品编号"), QStringLiteral("P1")},
                                {QStringLiteral("数量"), 30.0}});
        const QList<std::tuple<const char *, const char *, int, double>> notes{{"N1", "未打印", 0, 10.0},
                                                                               {"N2", "已打印", 1, 5.0},
                                                                               {"N3", "已作废", 0, 7.0},
                                                                               {"N4", "未打印", 0, 1.0}};
        for (const auto &[number, status, printed, quantity] : notes) {
            build::note(
                t.db(), QString::fromUtf8(number),
                {{QStringLiteral("状态"), QString::fromUtf8(status)}, {QStringLiteral("打印次数"), printed}});
            QVariantMap line{{QStringLiteral("商品编号"), QStringLiteral("P1")},
                             {QStringLiteral("数量"), quantity}};
            if (QByteArray(number) == "N1")
                line.insert(QStringLiteral("订单行号"), orderLine);
            build::noteLine(t.db(), QString::fromUtf8(number), 1, line);
        }
        t.exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = '送货单'"));
    }

    QString states() const
    {
        return rowText(t.db(), QStringLiteral("SELECT 送货单号, 状态, 打印次数 FROM shd ORDER BY 送货单号"));
    }
    double stock() { return t.value(QStringLiteral("SELECT 库存 FROM sp")).toDouble(); }
    double delivered() { return t.value(QStringLiteral("SELECT 送货数量 FROM ddd")).toDouble(); }
};

} // namespace

void TestBatchPrint::batchWithCopiesMovesEachFirstPrintOnce()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    notecopies::Setting copies;
    copies.copies = 3;
    QVERIFY(PrintFormatService(f.t.ctx()).setCopies(QStringLiteral("送货单"), copies).ok());
    const bool readBack = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();

    for (int run = 1; run <= 2; ++run) {
        const QString path = f.t.dir() + QStringLiteral("/batch%1.pdf").arg(run);
        auto job = ReportPrintJob::toPdf(path);
        QVERIFY2(job.ok(), qPrintable(job.error()));
        const auto done = BatchPrintService(f.t.ctx()).print(Batch, QString(), *job.value());
        QVERIFY2(done.ok(), qPrintable(done.error()));
        QVERIFY(job.value()->finish().ok());
        QCOMPARE(done.value().message(), QStringLiteral("已打印 3 张，跳过作废 1 张。"));
        // Three notes of one page, three copies each.
        QCOMPARE(job.value()->pageCount(), 9);

        // The second run finds nothing left to take: stock and order moved by the first alone.
        QCOMPARE(f.stock(), 89.0);
        QCOMPARE(f.delivered(), 10.0);
        QCOMPARE(f.states(), run == 1 ? QStringLiteral("N1|已打印|1,N2|已打印|2,N3|已作废|0,N4|已打印|1")
                                      : QStringLiteral("N1|已打印|2,N2|已打印|3,N3|已作废|0,N4|已打印|2"));
        QCOMPARE(f.t.value(QStringLiteral("SELECT 打印时间 FROM shd WHERE 送货单号 = 'N1'")).toString(),
                 QStringLiteral("2024-03-05 10:00:00"));

        if (!readBack)
            continue;
        const QString text = pdfText(path);
        QCOMPARE(text.count(QStringLiteral("第一联 存根")), 3);
        QCOMPARE(text.count(QStringLiteral("第三联 回单")), 3);
        // Run 1: only N2 was printed before, on each of its copies; run 2: all three are reprints.
        QCOMPARE(text.count(QStringLiteral("补打 第2次")), run == 1 ? 3 : 6);
        QCOMPARE(text.count(QStringLiteral("补打 第3次")), run == 1 ? 0 : 3);
        QVERIFY(!text.contains(QStringLiteral("N3")));
    }
}

void TestBatchPrint::stopBetweenNotes_data()
{
    QTest::addColumn<bool>("markOn");
    QTest::newRow("reprint mark on") << true;
    QTest::newRow("reprint mark off") << false;
}

void TestBatchPrint::stopBetweenNotes()
{
    QFETCH(bool, markOn);
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    QVERIFY(PrintFormatService(f.t.ctx()).setReprintMarked(markOn).ok());
    QVERIFY(clerkmarks::markNotes(f.t));
    const QString path = f.t.dir() + QStringLiteral("/stopped.pdf");
    auto job = ReportPrintJob::toPdf(path);
    QVERIFY2(job.ok(), qPrintable(job.error()));
    QStringList asked;
    const auto done = BatchPrintService(f.t.ctx()).print(Batch, QString(), *job.value(),
                                                         [&](int finished, int total, const QString &number) {
                                                             asked << number;
                                                             return finished < 2 && total == 4;
                                                         });
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QVERIFY(job.value()->finish().ok());
    QCOMPARE(asked, (QStringList{"N1", "N2", "N3"}));
    QVERIFY(done.value().cancelled);
    QCOMPARE(done.value().message(),
             QStringLiteral("批量打印已取消：已打印 2 张，跳过作废 0 张，其余 2 张没有打印。"));
    QCOMPARE(f.states(), QStringLiteral("N1|已打印|1,N2|已打印|2,N3|已作废|0,N4|未打印|0"));
    QCOMPARE(f.stock(), 90.0);
    QCOMPARE(job.value()->pageCount(), 2);
    // The notes the run did not reach stay ticked for the run that finishes the pile.
    QCOMPARE(rowText(f.t.db(), QStringLiteral("SELECT 键 FROM xzbj WHERE 表名 = 'shd' ORDER BY 键")),
             QStringLiteral("N3,N4"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QCOMPARE(pdfText(path).contains(QStringLiteral("补打 第2次")), markOn);
    // One copy: no caption is printed.
    QVERIFY(!pdfText(path).contains(QStringLiteral("第一联")));
}

void TestBatchPrint::unwritableFileIsRefusedBeforeAnyNote()
{
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    const QString folder = f.t.dir() + QStringLiteral("/没有这个文件夹");
    auto job = ReportPrintJob::toPdf(folder + QStringLiteral("/batch.pdf"));
    QVERIFY(!job.ok());
    QVERIFY2(job.error().contains(folder), qPrintable(job.error()));
    QCOMPARE(f.states(), QStringLiteral("N1|未打印|0,N2|已打印|1,N3|已作废|0,N4|未打印|0"));
}

// /dev/full takes the file and refuses every write, as a disk that fills up during the run: the run
// stops at the note whose pages could not be written, with the folder and the cause, and the notes
// after it are untouched.
void TestBatchPrint::fullDiskStopsTheRun()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    Fixture f;
    QVERIFY2(f.t.ok(), qPrintable(f.t.error()));
    auto job = ReportPrintJob::toPdf(QStringLiteral("/dev/full"));
    QVERIFY2(job.ok(), qPrintable(job.error()));
    const auto done = BatchPrintService(f.t.ctx()).print(Batch, QString(), *job.value());
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QVERIFY(!job.value()->finish().ok());
    // The file's header fails with the first note's pages: that note is named, the rest untouched.
    const QString error = done.value().error;
    QVERIFY2(error.contains(QStringLiteral("送货单“N1”")) && error.contains(QStringLiteral("文件夹 /dev")) &&
                 error.contains(QStringLiteral("No space")),
             qPrintable(error));
    QCOMPARE(done.value().printed, 0);
    QVERIFY(done.value().message().startsWith(QStringLiteral("批量打印中断")));
    QCOMPARE(f.states(), QStringLiteral("N1|已打印|1,N2|已打印|1,N3|已作废|0,N4|未打印|0"));
}

QTEST_MAIN(TestBatchPrint)
#include "tst_batchprint.moc"
