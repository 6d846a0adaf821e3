// What the operation log costs a save: issuing a 50-line note by "以后打印&K" on a database of
// 100,000 notes whose log already holds a row for each, with the log row beside without it. Both
// sides run the statements of the save bare in one transaction (SQLite's C API, libpq on a server
// with TRFP_TEST_BACKEND=postgresql), the same but for the one INSERT of the log row, so the ratio
// is the log's share of a save. The service itself (which writes its row) is timed as well.
#include "baresql.h"
#include "benchcheck.h"
#include "benchdatabase.h"
#include "issue/issueservice.h"
#include "issue/notenumbering.h"
#include "platform/core/datetext.h"
#include "ratioreporter.h"
#include "store/auditlog.h"
#include "store/transaction.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace
{

const QString Customer = QStringLiteral("甲公司");
constexpr int Notes = 100000;
constexpr int Lines = 50;

struct Bench {
    TestDb t;
    int psid = 0;

    Bench()
    {
        const QSqlDatabase db = t.db();
        psid = build::customer(db, Customer, 0, {{QStringLiteral("客户编号"), QStringLiteral("K01")}});
        Transaction tx(db);
        QSqlQuery note(db);
        note.prepare(QStringLiteral("INSERT INTO shd (送货单号, 日期2, 日期, 客户名称, 总金额, 状态)"
                                    " VALUES (:no, :d2, :d, :k, 100, '已打印')"));
        QSqlQuery log(db);
        log.prepare(
            QStringLiteral("INSERT INTO 操作日志 (时间, 用户, 类别, 单据, 内容)"
                           " VALUES (:t, '管理员', '开单', :no, '客户: 甲公司；总金额: 100；状态: 已打印')"));
        const QDate first(2020, 1, 1);
        for (int i = 0; i < Notes; ++i) {
            const QDate d = first.addDays(i / 80);
            const QString no = QStringLiteral("H%1").arg(i, 8, 10, QLatin1Char('0'));
            note.bindValue(QStringLiteral(":no"), no);
            note.bindValue(QStringLiteral(":d2"), d.toString(Qt::ISODate));
            note.bindValue(QStringLiteral(":d"), datetext::noteDate(d));
            note.bindValue(QStringLiteral(":k"), Customer);
            note.exec();
            log.bindValue(QStringLiteral(":t"),
                          QString(d.toString(Qt::ISODate) + QStringLiteral(" 08:00:00")));
            log.bindValue(QStringLiteral(":no"), no);
            log.exec();
        }
        for (int j = 0; j < Lines; ++j) {
            const QString code = QStringLiteral("P%1").arg(j, 3, 10, QLatin1Char('0'));
            build::product(db, code, {{QStringLiteral("库存"), 1000.0}});
            build::workingLine(db, psid, Customer,
                               {{QStringLiteral("商品编号"), code}, {QStringLiteral("售价"), 1.0 + j}});
        }
        requireCommit(tx);
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
    }

    // Fresh quantities for the next note, outside the timing.
    void fillQuantities()
    {
        Transaction tx(t.db());
        t.exec(QStringLiteral("UPDATE cust_sp SET 数量 = 2, 金额 = 2 * 售价 WHERE 客户名称 = :k"),
               {{QStringLiteral(":k"), Customer}});
        requireCommit(tx);
    }

    IssueRequest request()
    {
        IssueRequest r;
        r.customerId = psid;
        r.customerName = Customer;
        r.shownNumber = NoteNumbering(t.ctx()).settleNext().value().value_or(QString());
        r.noteDate = t.ctx().today();
        return r;
    }
};

Bench &fixture()
{
    static Bench b;
    return b;
}

void BM_PrintLaterService(benchmark::State &state)
{
    Bench &b = fixture();
    IssueService service(b.t.ctx());
    for (auto _ : state) {
        state.PauseTiming();
        b.fillQuantities();
        const IssueRequest r = b.request();
        state.ResumeTiming();
        const auto result = service.printLater(r);
        if (!result)
            state.SkipWithError(result.error().toUtf8().constData());
    }
}

// One save's statements in one transaction, with the log row or without it.
void saveBare(BareRunner &bare, Bench &b, bool logged)
{
    const IssueRequest r = b.request();
    const QString no = NoteNumbering(b.t.ctx()).check(r.shownNumber).value().number;
    const QVariantMap byCustomer{{QStringLiteral(":kmc"), Customer}};
    const QVariantMap note{{QStringLiteral(":no"), no},
                           {QStringLiteral(":kmc"), Customer},
                           {QStringLiteral(":d2"), r.noteDate.toString(Qt::ISODate)},
                           {QStringLiteral(":d"), datetext::noteDate(r.noteDate)}};
    const QVariantMap logRow{
        {QStringLiteral(":at"), b.t.ctx().now().toString("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral(":who"), b.t.ctx().account.name},
        {QStringLiteral(":kind"), auditlog::kindText(auditlog::Kind::NoteIssued)},
        {QStringLiteral(":doc"), no},
        {QStringLiteral(":details"), QStringLiteral("客户: 甲公司；总金额: 1275；状态: 未打印")}};
    bare.exec(QStringLiteral("BEGIN"));
    bare.run(QStringLiteral("SELECT * FROM 销货单位 ORDER BY 中文简称 LIMIT 1"));
    bare.run(QStringLiteral("SELECT 送货单号, 送货单日期 FROM djno LIMIT 1"));
    bare.run(QStringLiteral("SELECT * FROM cust WHERE 客户名称 = :kmc"), byCustomer);
    bare.run(QStringLiteral("SELECT id, 商品编号, 数量, 散数, 单位数量, 订单行号 FROM cust_sp"
                            " WHERE (数量 > 0 OR 数量 < 0) AND 客户名称 = :kmc ORDER BY id"),
             byCustomer);
    bare.run(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = :no"), note);
    bare.run(QStringLiteral("SELECT COALESCE(SUM(金额), 0) FROM cust_sp WHERE 客户名称 = :kmc"), byCustomer);
    bare.run(
        QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期2, 日期, 状态) VALUES (:no, :kmc, :d2, :d,"
                       " '未打印')"),
        note);
    bare.run(QStringLiteral("INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 数量, 售价, 金额, 客户名称)"
                            " SELECT :no, id, 商品编号, 名称, 数量, 售价, 金额, 客户名称 FROM cust_sp"
                            " WHERE 数量 > 0 AND 客户名称 = :kmc ORDER BY id"),
             note);
    if (logged)
        bare.run(QStringLiteral("INSERT INTO 操作日志 (时间, 用户, 类别, 单据, 内容)"
                                " VALUES (:at, :who, :kind, :doc, :details)"),
                 logRow);
    bare.run(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号 + 1"));
    bare.run(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = NULL, 税额 = NULL, 金额 = NULL"
                            " WHERE 客户名称 = :kmc"),
             byCustomer);
    if (!bare.exec(QStringLiteral("COMMIT")))
        qFatal("%s", qUtf8Printable(bare.error()));
}

// Each iteration saves twice, once each way, and times only its own side: the two sides meet the
// same disk and the same load of the machine, which move a commit's time far more than the log.
void issueBare(benchmark::State &state, bool logged)
{
    Bench &b = fixture();
    const auto bare = benchdb::bareFor(b.t.path(), false);
    for (auto _ : state) {
        state.PauseTiming();
        b.fillQuantities();
        saveBare(*bare, b, !logged);
        b.fillQuantities();
        state.ResumeTiming();
        saveBare(*bare, b, logged);
    }
}

// The ratio table pairs X with X_Bare: here the bare side is the same save without its log row.
void BM_IssueWithLog(benchmark::State &state)
{
    issueBare(state, true);
}

void BM_IssueWithLog_Bare(benchmark::State &state)
{
    issueBare(state, false);
}

} // namespace

BENCHMARK(BM_PrintLaterService)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IssueWithLog)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IssueWithLog_Bare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    runWithRatios();
    benchmark::Shutdown();
    return 0;
}
