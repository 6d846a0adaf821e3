// Issuing a 50-line note by "以后打印&K" on the million-note data (bench/datagen): the service
// beside the set-based statements it stands for, run bare in one transaction. It writes, so on a
// file it works on a scratch copy of the generated file (TRFP_BENCH_DIR); on the server of
// TRFP_BENCH_SERVER it removes its notes, lines and customer again at the end.
#include "benchcheck.h"
#include "benchdatabase.h"
#include "issue/issueservice.h"
#include "issue/notenumbering.h"
#include "platform/core/datetext.h"
#include "ratioreporter.h"
#include "store/appcontext.h"
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "support/builders.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

// Connection name that db() looks up on each call, so every Transaction and query in the fixture
// runs on the same scratch database.
const QString Connection = QStringLiteral("bench");
// Every row the fixture adds, every statement the benchmarks run and every delete in the
// destructor is keyed by this customer name.
const QString Customer = QStringLiteral("基准开单客户");
// Number of products and working lines built for the customer, so each issued note carries this
// many lines.
constexpr int Lines = 50;

// Shared fixture: it opens the scratch database, seeds one customer with Lines working lines, and
// on a server removes them again. main keeps it in g_bench for the whole run.
struct Bench {
    // Location reported by openScratch; onServer decides from it whether the destructor deletes
    // rows.
    QString where;
    AppContext context;
    // Id returned by build::customer, sent as customerId in every request.
    int psid = 0;

    Bench()
    {
        // Without the million-note data no benchmark can run, so the process stops here.
        if (!benchdb::openScratch(Connection, &where))
            qFatal("no million-note database");
        context.connectionName = Connection;
        context.account.name = QStringLiteral("管理员");
        context.account.right = QStringLiteral("管理");
        const QSqlDatabase db = this->db();
        // All seeding happens in one transaction, which requireCommit ends.
        Transaction tx(db);
        psid = build::customer(db, Customer, 0, {{QStringLiteral("客户编号"), QStringLiteral("K01")}});
        for (int j = 0; j < Lines; ++j) {
            // Codes are zero-padded to three digits: j = 7 gives "KD007" and j = 49 gives "KD049",
            // all matching the destructor's 'KD%' pattern.
            const QString code = QStringLiteral("KD%1").arg(j, 3, 10, QLatin1Char('0'));
            build::product(db, code, {{QStringLiteral("库存"), 1000.0}});
            // The working line's 售价 is 1.0 + j, so prices run from 1 to 50.
            build::workingLine(db, psid, Customer,
                               {{QStringLiteral("商品编号"), code}, {QStringLiteral("售价"), 1.0 + j}});
        }
        requireCommit(tx);
    }

    ~Bench()
    {
        if (benchdb::onServer(where)) {
            // What this run added, so that the server's data stays the generated data.
            Transaction tx(db());
            // One binding serves every statement; the last statement has no :kmc.
            const QVariantMap byCustomer{{QStringLiteral(":kmc"), Customer}};
            // Children go before parents: note lines (shdsp) before notes (shd), customer prices
            // and working lines before the customer. Products go last, and the LIKE removes every
            // product whose code starts with KD.
            for (const char *sql :
                 {"DELETE FROM shdsp WHERE 客户名称 = :kmc", "DELETE FROM shd WHERE 客户名称 = :kmc",
                  "DELETE FROM khdj WHERE 客户名称 = :kmc", "DELETE FROM cust_sp WHERE 客户名称 = :kmc",
                  "DELETE FROM cust WHERE 客户名称 = :kmc", "DELETE FROM sp WHERE 商品编号 LIKE 'KD%'"})
                exec(QString::fromUtf8(sql), byCustomer);
            requireCommit(tx);
        }
        // Runs on a file as well as on a server.
        benchdb::closeScratch(Connection, where);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(Connection); }
    AppContext &ctx() { return context; }
    // Each statement gets a fresh QSqlQuery on the fixture's connection, and its outcome is passed
    // to require.
    void exec(const QString &sql, const QVariantMap &binds = {})
    {
        QSqlQuery q(db());
        require(sql::exec(q, sql, binds));
    }

    // Fresh quantities for the next note, outside the timing.
    void fillQuantities()
    {
        Transaction tx(db());
        // Issuing clears these columns, so each iteration restores them. With 数量 = 2, the line
        // with j = 3 and 售价 4 gets 金额 8.
        exec(QStringLiteral("UPDATE cust_sp SET 数量 = 2, 金额 = 2 * 售价 WHERE 客户名称 = :k"),
             {{QStringLiteral(":k"), Customer}});
        requireCommit(tx);
    }

    IssueRequest request()
    {
        IssueRequest r;
        r.customerId = psid;
        r.customerName = Customer;
        // Asked anew for each iteration because each issue advances the note counter; value_or
        // gives an empty string when no number comes back.
        r.shownNumber = NoteNumbering(ctx()).settleNext().value().value_or(QString());
        r.noteDate = ctx().today();
        return r;
    }
};

std::unique_ptr<Bench> g_bench;

Bench &fixture()
{
    return *g_bench;
}

void BM_PrintLater(benchmark::State &state)
{
    Bench &b = fixture();
    IssueService service(b.ctx());
    for (auto _ : state) {
        // Refill and request stay outside the timing, so only printLater is measured.
        state.PauseTiming();
        b.fillQuantities();
        const IssueRequest r = b.request();
        state.ResumeTiming();
        const auto result = service.printLater(r);
        // A failed issue marks the benchmark skipped with the service's message.
        if (!result)
            state.SkipWithError(result.error().toUtf8().constData());
    }
}

// The statements print later stands for, set-based, bare through SQLite's C API (libpq on a
// server) in one transaction: read the settings and the counter once, the
// delivered lines, the number check, the note and its lines, the counter, the customer prices (update the
// known, insert the new), the cleared working set.
void BM_PrintLater_Bare(benchmark::State &state)
{
    Bench &b = fixture();
    const auto bare = benchdb::bareFor(b.where, false);
    const QVariantMap byCustomer{{QStringLiteral(":kmc"), Customer}};
    for (auto _ : state) {
        state.PauseTiming();
        b.fillQuantities();
        const IssueRequest r = b.request();
        // Turns the shown number into the number the note is stored under; value() expects the
        // check to succeed.
        const QString no = NoteNumbering(b.ctx()).check(r.shownNumber).value().number;
        // The note gets the ISO date for 日期2, which the day's highest-number lookup also uses, and
        // the text from datetext::noteDate for 日期.
        const QVariantMap note{{QStringLiteral(":no"), no},
                               {QStringLiteral(":kmc"), Customer},
                               {QStringLiteral(":d2"), r.noteDate.toString(Qt::ISODate)},
                               {QStringLiteral(":d"), datetext::noteDate(r.noteDate)}};
        state.ResumeTiming();
        bare->exec(QStringLiteral("BEGIN"));
        bare->run(QStringLiteral("SELECT * FROM 销货单位 ORDER BY 中文简称 LIMIT 1"));
        bare->run(QStringLiteral("SELECT 送货单号, 送货单日期 FROM djno LIMIT 1"));
        bare->run(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = :kmc"), byCustomer);
        // The OR picks lines whose quantity is non-zero and not NULL.
        bare->run(QStringLiteral("SELECT id, 商品编号, 数量, 散数, 单位数量, 订单行号 FROM cust_sp"
                                 " WHERE (数量 > 0 OR 数量 < 0) AND 客户名称 = :kmc ORDER BY id"),
                  byCustomer);
        bare->run(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = :no"), note);
        bare->run(QStringLiteral("SELECT COALESCE(SUM(金额), 0) FROM cust_sp WHERE 客户名称 = :kmc"),
                  byCustomer);
        bare->run(QStringLiteral(
                      "INSERT INTO shd (送货单号, 客户名称, 日期2, 日期, 状态) VALUES (:no, :kmc, :d2, :d,"
                      " '未打印')"),
                  note);
        // Only positive quantities become note lines; after fillQuantities all 50 lines have 数量 2.
        bare->run(
            QStringLiteral("INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 数量, 售价, 金额, 客户名称)"
                           " SELECT :no, id, 商品编号, 名称, 数量, 售价, 金额, 客户名称 FROM cust_sp"
                           " WHERE 数量 > 0 AND 客户名称 = :kmc ORDER BY id"),
            note);
        bare->run(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号 + 1"));
        // Sorting by LENGTH first ranks longer numbers higher, so "10" comes after "9".
        bare->run(QStringLiteral("SELECT 送货单号 FROM shd WHERE 日期2 = :d2 ORDER BY LENGTH(送货单号) DESC,"
                                 " 送货单号 DESC LIMIT 1"),
                  note);
        // Known customer prices take the 售价 of the customer's working line with the highest id for
        // that product.
        bare->run(
            QStringLiteral("UPDATE khdj SET 客户价格 = (SELECT c.售价 FROM cust_sp c WHERE c.客户名称 = :kmc"
                           " AND c.商品编号 = khdj.商品编号 ORDER BY c.id DESC LIMIT 1) WHERE 客户名称 = :kmc"
                           " AND 商品编号 IN (SELECT 商品编号 FROM cust_sp WHERE 客户名称 = :kmc)"),
            byCustomer);
        // On the first iteration all 50 products are new. After that NOT EXISTS finds them, and
        // only the UPDATE above changes them.
        bare->run(
            QStringLiteral("INSERT INTO khdj (客户编号, 客户名称, 客户价格, 商品编号) SELECT 'K01', :kmc,"
                           " c.售价, c.商品编号 FROM cust_sp c WHERE c.客户名称 = :kmc AND NOT EXISTS"
                           " (SELECT 1 FROM khdj k WHERE k.商品编号 = c.商品编号 AND k.客户名称 = :kmc)"),
            byCustomer);
        bare->run(QStringLiteral("UPDATE cust SET 已收金额 = NULL, 欠款金额 = NULL WHERE 客户名称 = :kmc"),
                  byCustomer);
        bare->run(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = NULL, 税额 = NULL, 金额 = NULL"
                                 " WHERE 客户名称 = :kmc"),
                  byCustomer);
        // Only COMMIT's result is checked; a failure is reported with the runner's error text.
        if (!bare->exec(QStringLiteral("COMMIT")))
            state.SkipWithError(bare->error().toUtf8().constData());
    }
}

} // namespace

BENCHMARK(BM_PrintLater)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PrintLater_Bare)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built after Initialize has parsed the flags. The reset before return runs the destructor's
    // cleanup while the QCoreApplication still exists.
    g_bench = std::make_unique<Bench>();
    std::printf("database: %s\n", qPrintable(g_bench->where));
    runWithRatios();
    benchmark::Shutdown();
    g_bench.reset();
    return 0;
}
