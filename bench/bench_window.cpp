// The records tab as the clerk meets it, on the generated database (bench/datagen): start-up to a
// usable window (customer tree of 20,000 customers, newest notes; sums in the background), then
// with --walk: ten searches typed key by key, a sort by every title, a scroll to the last note,
// with the longest time the window could not answer and the peak resident memory of the process.
// The bare figure is the SQL of the start-up run through SQLite's C API (libpq on a server): the
// customers, the newest notes' first screen and their footer sums.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "entry/customerpanel.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/keyedlistmodel.h"
#include "ratioreporter.h"
#include "records/recordsfilterbar.h"
#include "records/recordspage.h"
#include "records/recordsquery.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace
{

const QString Connection = QStringLiteral("bench");
QString g_path;
AppContext g_ctx;

struct Window {
    CustomerPanel panel{g_ctx};
    RecordsPage page{g_ctx};

    // What the main window does after the login, for these two.
    void start()
    {
        require(panel.reload());
        panel.selectFirstLeaf();
        page.showStartup();
    }
};

void BM_WindowStartup(benchmark::State &state)
{
    for (auto _ : state) {
        Window w;
        w.start();
        benchmark::DoNotOptimize(w.page.notesGrid()->model()->rowCount());
        state.PauseTiming();
        QThread::msleep(1); // the background sums stop with the window
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowStartup)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WindowStartup_Bare(benchmark::State &state)
{
    const auto bare = benchdb::bareFor(g_path);
    const RecordsList list = RecordsQuery::forDatabase(QSqlDatabase::database(Connection)).startup();
    for (auto _ : state) {
        bare->run(QStringLiteral("SELECT psid, FatherId, 客户名称 FROM cust ORDER BY psid"));
        bare->run(list.rows.text, {}, 40);
        bare->run(list.footer.text);
    }
}
BENCHMARK(BM_WindowStartup_Bare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Runs the event loop until the page is idle; the longest single pass is the longest time the
// window could not answer the user.
qint64 settle(RecordsPage &page, qint64 *longest)
{
    QElapsedTimer all;
    all.start();
    do {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        *longest = std::max(*longest, pass.elapsed());
        QThread::msleep(1);
    } while (page.isBusy() && all.elapsed() < 60000);
    return all.elapsed();
}

double peakMb()
{
    struct rusage usage {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int walk()
{
    QElapsedTimer t;
    t.start();
    Window w;
    w.page.resize(1300, 700);
    w.page.show();
    w.start();
    QCoreApplication::processEvents();
    const qint64 startup = t.elapsed();
    qint64 longest = 0;
    settle(w.page, &longest);
    std::printf("start-up to a usable window: %lld ms (footer sums after %lld ms)\n", qint64(startup),
                qint64(t.elapsed()));

    auto *edit = w.page.findChild<QLineEdit *>(QStringLiteral("locedit"));
    const QStringList searches{"宏",         "宏达", "宏达包", "未打印", "2019030123",
                               "2023年05月", "东莞", "张三",   "粤B",    "查无此单"};
    qint64 worstKey = 0, worstBlock = 0;
    for (const QString &text : searches) {
        edit->clear();
        qint64 block = 0;
        QElapsedTimer search;
        search.start();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QElapsedTimer key;
            key.start();
            QApplication::sendEvent(edit, &press);
            worstKey = std::max(worstKey, key.elapsed());
            // A fast typist: 60 ms between keys.
            QElapsedTimer gap;
            gap.start();
            while (gap.elapsed() < 60) {
                QElapsedTimer pass;
                pass.start();
                QCoreApplication::processEvents();
                block = std::max(block, pass.elapsed());
                QThread::msleep(1);
            }
        }
        const qint64 done = settle(w.page, &block);
        worstBlock = std::max(worstBlock, block);
        std::printf("search %-12s rows shown %5d, longest stall %4lld ms, sums after %5lld ms\n",
                    qPrintable(text), w.page.notesGrid()->model()->rowCount(), block,
                    qint64(search.elapsed() - (qint64(text.size()) * 60) + 0 * done));
    }
    std::printf("typing: longest key press %lld ms, longest stall while searching %lld ms\n", worstKey,
                worstBlock);

    edit->clear();
    settle(w.page, &longest);
    DataGrid *grid = w.page.notesGrid();
    // Stay on a note from the middle of the list, as a clerk who scrolled a while.
    grid->setCurrentCell(40, QStringLiteral("送货单号"));
    const auto bare = benchdb::bareFor(g_path);
    const KeyedSelect listed = qobject_cast<KeyedListModel *>(grid->model())->select();
    for (const GridColumn &c : grid->columns()) {
        if (!c.isSortable() || c.isHidden())
            continue;
        const QString kept = w.page.currentNoteNo();
        QElapsedTimer s;
        s.start();
        grid->sortBy(c.field(), Qt::AscendingOrder);
        QCoreApplication::processEvents();
        const double first = s.nsecsElapsed() / 1e6;
        qint64 stall = 0;
        settle(w.page, &stall);
        const double placed = s.nsecsElapsed() / 1e6;
        QElapsedTimer b;
        b.start();
        bare->run(listed.keysText(QStringLiteral("\"%1\"").arg(c.field()),
                                  SqlDialect::of(QSqlDatabase::database(Connection))),
                  listed.binds, KeyedListModel::FirstBatch);
        const double bareMs = b.nsecsElapsed() / 1e6;
        std::printf("sort by %-8s first screen %7.1f ms, bare %7.1f ms, ratio %5.2f; note kept at row %7d "
                    "after %7.1f ms%s\n",
                    qPrintable(c.field()), first, bareMs, first / std::max(bareMs, 0.001), grid->currentRow(),
                    placed, w.page.currentNoteNo() == kept ? "" : " (LOST)");
    }
    QElapsedTimer s;
    s.start();
    while (grid->model()->canFetchMore({})) {
        grid->scrollToBottom();
        grid->model()->fetchMore({});
    }
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    std::printf("scrolled to the last of %d notes in %lld ms\n", grid->model()->rowCount(),
                qint64(s.elapsed()));
    std::printf("peak resident memory: %.1f MB\n", peakMb());
    return 0;
}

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
    std::printf("database: %s\n", qPrintable(g_path));
    int rc = 0;
    if (argc > 1 && qstrcmp(argv[1], "--walk") == 0) {
        rc = walk();
    } else {
        benchmark::Initialize(&argc, argv);
        runWithRatios();
        benchmark::Shutdown();
    }
    Database::close(Connection);
    return rc;
}
