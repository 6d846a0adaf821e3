// The real main window on the million-note data (bench/datagen), walked as a clerk walks it, each
// step with the longest time the window could not answer (the longest single pass of the event
// loop) and its time in all:
//  - building the window, which the program does before its login window shows;
//  - start-up after the login: customer tree, entry tab, newest notes, footer sums;
//  - ten searches typed key by key into the records tab's smart search, and four into its product
//    search (60 ms between keys);
//  - a sort by every title of the notes grid, staying on the current note;
//  - every delivery statistics report from its caption on the report tab, then over every date to
//    its first screen and footer and to its last row, then sorted by a title;
//  - the customer quick search, which reloads the records tab with the customer's notes;
//  - closing the window, with its automatic backup.
// Then the peak resident memory of the program, measured before any bare statement runs; then the
// bare SQL of each step through SQLite's C API on the same file (libpq on the server of
// TRFP_BENCH_SERVER), and the table of both with their ratio.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "entry/customerpanel.h"
#include "platform/core/memoryarenas.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/keyedlistmodel.h"
#include "platform/sql/sqldialect.h"
#include "records/recordspage.h"
#include "records/recordsquery.h"
#include "shell/clickablelabel.h"
#include "shell/mainwindow.h"
#include "statistics/statisticsquery.h"
#include "statistics/statisticswindow.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int FirstScreen = 40;
QString g_path;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

double peakMb()
{
    struct rusage usage {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// What one step of the walk took, and the bare SQL it stands for.
struct Step {
    QString name;
    double totalMs = 0;
    qint64 stallMs = 0;
    std::function<void(BareRunner &)> bare;
    double bareMs = 0;
    double peakMb = 0; // the program's peak resident memory after the step
};

// Runs the event loop until `busy` says the window is done (and for at least `minMs`); the
// longest single pass goes into `stall`.
void settle(const std::function<bool()> &busy, qint64 *stall, int minMs = 20)
{
    QElapsedTimer all;
    all.start();
    do {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        *stall = std::max(*stall, pass.elapsed());
        QThread::msleep(1);
    } while ((busy() || all.elapsed() < minMs) && all.elapsed() < 120000);
}

// Types `text` key by key into `edit`, 60 ms between keys, and waits until the window is done.
void type(QLineEdit *edit, const QString &text, const std::function<bool()> &busy, qint64 *stall)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QElapsedTimer key;
        key.start();
        QApplication::sendEvent(edit, &press);
        *stall = std::max(*stall, key.elapsed());
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 60) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents();
            *stall = std::max(*stall, pass.elapsed());
            QThread::msleep(1);
        }
    }
    settle(busy, stall);
}

// The first screen and the footer sums of a list, bare.
void bareList(BareRunner &bare, const RecordsList &list)
{
    bare.run(list.rows.text, list.rows.binds, FirstScreen);
    bare.run(list.footer.text, list.footer.binds);
}

int walk()
{
    QTemporaryDir dataDir;
    AppContext ctx;
    ctx.connectionName = Connection;
    ctx.dataDir = dataDir.path();
    ctx.account.name = QStringLiteral("管理员");
    ctx.account.right = QStringLiteral("管理");
    const SqlDialect dialect = SqlDialect::of(db());
    QList<Step> steps;
    const auto add = [&steps](Step s) {
        s.peakMb = peakMb();
        steps << s;
    };

    // The program builds its main window before the login window shows (main.cpp): a step of its
    // own, which holds nothing the clerk sees.
    QElapsedTimer building;
    building.start();
    auto window = std::make_unique<MainWindow>(ctx);
    window->resize(1300, 800);
    {
        Step s{QStringLiteral("window built (before the login)")};
        s.stallMs = building.elapsed();
        s.totalMs = building.nsecsElapsed() / 1e6;
        add(s);
    }

    // Start-up: what follows the login, until the tree with its first customer, the entry tab and
    // the newest notes with their footer sums are there.
    QElapsedTimer t;
    t.start();
    window->show();
    window->startSession();
    RecordsPage *page = window->recordsPage();
    const auto pageBusy = [page] { return page->isBusy(); };
    {
        Step s{QStringLiteral("start-up")};
        s.stallMs = t.elapsed();
        settle([&window, page] { return window->isStarting() || page->isBusy(); }, &s.stallMs);
        s.totalMs = t.nsecsElapsed() / 1e6;
        const RecordsList startup = RecordsQuery::forDatabase(db()).startup();
        s.bare = [startup](BareRunner &bare) {
            bare.run(QStringLiteral("SELECT psid, FatherId, 客户名称 FROM cust ORDER BY psid"));
            bareList(bare, startup);
        };
        add(s);
    }

    // The two search boxes of the records tab. The bare side runs the list of the whole text.
    auto *smart = page->findChild<QLineEdit *>(QStringLiteral("locedit"));
    for (const QString &text :
         {"宏", "宏达", "宏达包", "未打印", "2019030123", "2023年05月", "东莞", "张三", "粤B", "查无此单"}) {
        smart->clear();
        qint64 ignored = 0;
        settle(pageBusy, &ignored);
        Step s{QStringLiteral("smart search %1").arg(text)};
        QElapsedTimer typing;
        typing.start();
        type(smart, text, pageBusy, &s.stallMs);
        s.totalMs = typing.nsecsElapsed() / 1e6 - 60.0 * text.size();
        RecordsFilter f;
        f.smart = text;
        const RecordsList list = RecordsQuery::forDatabase(db()).filtered(f).value();
        s.bare = [list](BareRunner &bare) { bareList(bare, list); };
        add(s);
    }
    smart->clear();
    auto *product = page->findChild<QLineEdit *>(QStringLiteral("sploc"));
    for (const QString &text : {"纸箱", "ZX00123", "天地盒", "查无此货"}) {
        product->clear();
        qint64 ignored = 0;
        settle(pageBusy, &ignored);
        Step s{QStringLiteral("product search %1").arg(text)};
        QElapsedTimer typing;
        typing.start();
        type(product, text, pageBusy, &s.stallMs);
        s.totalMs = typing.nsecsElapsed() / 1e6 - 60.0 * text.size();
        const RecordsList list = RecordsQuery::forDatabase(db()).productSearch(text);
        s.bare = [list](BareRunner &bare) { bareList(bare, list); };
        add(s);
    }
    product->clear();
    {
        // An emptied smart search lists the notes again.
        qint64 ignored = 0;
        smart->setText(QStringLiteral("宏"));
        settle(pageBusy, &ignored);
        smart->clear();
        settle(pageBusy, &ignored);
    }

    // Every title sort, staying on a note from the middle of the first screen.
    DataGrid *grid = page->notesGrid();
    grid->setCurrentCell(20, QStringLiteral("送货单号"));
    const bool server = benchdb::onServer(g_path);
    const KeyedSelect listed = qobject_cast<KeyedListModel *>(grid->model())->select();
    std::printf("sorting the list of: %s%s\n",
                listed.where.isEmpty() ? "every note" : qPrintable(listed.where),
                listed.limit > 0 ? qPrintable(QStringLiteral(", the first %1").arg(listed.limit)) : "");
    for (const GridColumn &c : grid->columns()) {
        if (!c.isSortable() || c.isHidden())
            continue;
        Step s{QStringLiteral("sort by %1").arg(c.field())};
        const QString kept = page->currentNoteNo();
        QElapsedTimer sort;
        sort.start();
        grid->sortBy(c.field(), Qt::AscendingOrder);
        s.stallMs = sort.elapsed();
        settle(pageBusy, &s.stallMs);
        s.totalMs = sort.nsecsElapsed() / 1e6;
        if (page->currentNoteNo() != kept)
            s.name += QStringLiteral(" (note lost)");
        // The whole rows of the first screen in the grid's order (nulls first, then the key); a
        // limited list ("the newest 200") orders those rows only, as the grid does.
        const QString where = listed.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + listed.where;
        const QString order = server ? QStringLiteral("%1 NULLS FIRST").arg(c.field())
                                     : QStringLiteral("\"%1\"").arg(c.field());
        const QString sql =
            listed.limit > 0
                ? QStringLiteral(
                      "SELECT * FROM (SELECT %1.rowid AS k, %1.* FROM %2%3 ORDER BY %4 LIMIT %5) limited "
                      "ORDER BY %6, k")
                      .arg(listed.table, listed.from, where, listed.order)
                      .arg(listed.limit)
                      .arg(order)
                : QStringLiteral("SELECT * FROM %1%2 ORDER BY %3, rowid").arg(listed.from, where, order);
        const QVariantMap binds = listed.binds;
        s.bare = [sql, binds](BareRunner &bare) { bare.run(sql, binds, FirstScreen); };
        add(s);
    }

    // Every delivery statistics report: opened from its caption with the date boxes the window opens
    // with; then over every date (boxes emptied, 确定) to its first screen and footer, and on until
    // every row is read; then sorted by 金额, the largest first.
    const QStringList lists{QStringLiteral("SELECT DISTINCT 客户名称 FROM shd ORDER BY 客户名称"),
                            QStringLiteral("SELECT DISTINCT 送货车牌 FROM shd ORDER BY 送货车牌"),
                            QStringLiteral("SELECT DISTINCT 业务员 FROM shd ORDER BY 业务员"),
                            QStringLiteral("SELECT DISTINCT 名称 FROM shdsp ORDER BY 名称")};
    // The bare report: the grouped query over the notes and lines to its first screen and its SUM
    // for the footer, or (whole) every row of it.
    const auto bareReport = [dialect](statistics::Kind kind, const statistics::Filter &filter, bool whole,
                                      const QString &order) {
        SqlText sql = statistics::lineReportQuery(kind, filter, dialect);
        QString inner = sql.sql;
        inner.truncate(inner.lastIndexOf(QStringLiteral("ORDER BY"), -1, Qt::CaseInsensitive));
        if (!order.isEmpty())
            sql.sql = inner + QStringLiteral("ORDER BY ") + order;
        return [sql, inner, whole](BareRunner &bare) {
            bare.run(sql.sql, sql.bindings, whole ? INT_MAX : FirstScreen);
            if (!whole)
                bare.run(QStringLiteral("SELECT SUM(数量), SUM(金额) FROM (%1) r").arg(inner), sql.bindings);
        };
    };
    for (const char *caption : {"Label24", "Label25", "Label22", "Label27", "Label26", "Label28", "Label29",
                                "Label32", "Label36"}) {
        auto *label = window->findChild<ClickableLabel *>(QString::fromLatin1(caption));
        if (!label)
            continue;
        QElapsedTimer report;
        report.start();
        Q_EMIT label->clicked();
        auto *stats = window->findChild<StatisticsWindow *>();
        if (!stats)
            continue;
        const statistics::Kind kind = stats->kind();
        const QString name = statistics::kindText(kind);
        const auto shown = [stats] { return !stats->screenShown(); };
        const auto allRead = [stats] { return stats->busy(); };
        Step open{QStringLiteral("report %1").arg(name)};
        open.stallMs = report.elapsed();
        settle(shown, &open.stallMs, 0);
        open.totalMs = report.nsecsElapsed() / 1e6;
        settle(allRead, &open.stallMs, 0);
        statistics::Filter filter;
        auto *from = stats->findChild<QLineEdit *>(QStringLiteral("fedit"));
        auto *to = stats->findChild<QLineEdit *>(QStringLiteral("tedit"));
        const auto range = readDateRange(from->text(), to->text());
        if (range && statistics::takesDateRange(kind))
            filter.range = range.value();
        const auto openBare = bareReport(kind, filter, false, {});
        open.bare = [lists, openBare](BareRunner &bare) {
            // The window's drop-downs, as they open.
            for (const QString &list : lists)
                bare.run(list);
            openBare(bare);
        };
        add(open);

        if (statistics::takesDateRange(kind)) {
            from->clear();
            to->clear();
            Step all{QStringLiteral("report %1 全部日期").arg(name)};
            Step whole{QStringLiteral("report %1 全部日期 every row").arg(name)};
            QElapsedTimer run;
            run.start();
            stats->runReport();
            all.stallMs = run.elapsed();
            settle(shown, &all.stallMs, 0);
            all.totalMs = run.nsecsElapsed() / 1e6;
            whole.stallMs = all.stallMs;
            settle(allRead, &whole.stallMs, 0);
            whole.totalMs = run.nsecsElapsed() / 1e6;
            all.bare = bareReport(kind, {}, false, {});
            add(all);
            if (!statistics::isStatement(kind)) {
                whole.bare = bareReport(kind, {}, true, {});
                add(whole);
            }
        }
        if (!statistics::isStatement(kind)) {
            Step sort{QStringLiteral("report %1 sort by 金额").arg(name)};
            QElapsedTimer sorting;
            sorting.start();
            stats->grid()->sortBy(QStringLiteral("金额"), Qt::DescendingOrder);
            sort.stallMs = sorting.elapsed();
            settle(allRead, &sort.stallMs, 0);
            sort.totalMs = sorting.nsecsElapsed() / 1e6;
            sort.bare = bareReport(kind, statistics::takesDateRange(kind) ? statistics::Filter{} : filter,
                                   false, dialect.orderTerm(QStringLiteral("SUM(shdsp.金额)"), true));
            add(sort);
            stats->grid()->clearSort();
        }
        stats->hide();
    }

    // The customer quick search: the last customer's telephone, found at the end of the list.
    {
        QSqlQuery last(db());
        if (!last.exec(QStringLiteral(
                "SELECT 联系电话, 客户名称 FROM cust WHERE 联系电话 > '' ORDER BY psid DESC")) ||
            !last.next())
            qFatal("no customer with a telephone");
        const QString phone = last.value(0).toString();
        const QString name = last.value(1).toString();
        last.finish();
        auto *quick = window->customerPanel()->findChild<QLineEdit *>(QStringLiteral("Lnode"));
        Step s{QStringLiteral("customer search %1").arg(phone)};
        QElapsedTimer typing;
        typing.start();
        type(quick, phone, pageBusy, &s.stallMs);
        s.totalMs = typing.nsecsElapsed() / 1e6 - 60.0 * phone.size();
        const QString like = dialect.like();
        const QString pattern = QLatin1Char('%') + phone + QLatin1Char('%');
        const QString search =
            QStringLiteral("SELECT 客户名称 FROM cust WHERE (客户编号 %1 :p) OR (客户名称 %1 :p) OR "
                           "(送货地址 %1 :p) OR (联系电话 %1 :p) OR (手机 %1 :p) ORDER BY psid")
                .arg(like);
        const RecordsList list = RecordsQuery::forDatabase(db()).customerNotes(name);
        s.bare = [search, pattern, list](BareRunner &bare) {
            bare.run(search, {{QStringLiteral(":p"), pattern}}, 1);
            bareList(bare, list);
        };
        add(s);
    }

    // Closing, with the automatic backup into the data folder's day folder.
    {
        Step s{QStringLiteral("close (automatic backup)")};
        QElapsedTimer closing;
        closing.start();
        window->close();
        s.stallMs = closing.elapsed();
        s.totalMs = closing.nsecsElapsed() / 1e6;
        window.reset();
        const QString target = QDir(dataDir.path()).filePath(QStringLiteral("bare_backup.db"));
        s.bare = [target](BareRunner &bare) {
            // The same copy through SQLite's online backup, and the same check of it.
            auto *file = dynamic_cast<BareSql *>(&bare);
            if (!file)
                return;
            sqlite3 *to = nullptr;
            sqlite3_open(target.toUtf8().constData(), &to);
            sqlite3_backup *b = sqlite3_backup_init(to, "main", file->handle(), "main");
            if (b) {
                sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
            }
            sqlite3_exec(to, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
            sqlite3_close(to);
            QFile::remove(target);
        };
        add(s);
    }

    std::printf("peak resident memory of the program: %.1f MB\n", peakMb());
    std::fflush(stdout);

    // TRFP_BENCH_NO_BARE=1 leaves the bare side out, for a quick look at the program's figures.
    const bool noBare = qEnvironmentVariableIntValue("TRFP_BENCH_NO_BARE") != 0;
    const auto bare = benchdb::bareFor(g_path);
    for (Step &s : steps) {
        if (!s.bare || noBare)
            continue;
        QElapsedTimer b;
        b.start();
        s.bare(*bare);
        s.bareMs = b.nsecsElapsed() / 1e6;
    }
    std::printf("\n%-40s %14s %12s %12s %8s %8s\n", "step", "longest stall", "program ms", "bare ms", "ratio",
                "peak MB");
    for (const Step &s : steps)
        std::printf("%-40s %14lld %12.1f %12.1f %8.2f %8.1f\n", qPrintable(s.name), s.stallMs, s.totalMs,
                    s.bareMs, s.bareMs > 0 ? s.totalMs / s.bareMs : 0.0, s.peakMb);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program's own start does.
    memoryarenas::limit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!benchdb::openRecords(Connection, &g_path))
        return 1;
    std::printf("database: %s\n", qPrintable(g_path));
    const int rc = walk();
    Database::close(Connection);
    return rc;
}
