// Month-end statements at a million notes: "批量对账单" for 2,000 customers over one month, one PDF
// file per customer (each customer's rows read, its pages built and written). The bare figure
// builds and writes the very same pages from rows and headers read beforehand, without the
// database: what is left of the ratio is the database work of the batch.
// The database is the generated one (TRFP_BENCH_DIR, default /tmp), or the server of
// TRFP_BENCH_SERVER holding the same data.

#include "benchcheck.h"
#include "benchdatabase.h"
#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "platform/report/report.h"
#include "platform/report/reportprinter.h"
#include "platform/sql/sqldialect.h"
#include "ratioreporter.h"
#include "statistics/statementbatch.h"
#include "statistics/statementprint.h"
#include "store/database.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

const QString Connection = QStringLiteral("bench");
constexpr int Customers = 2000;
QString g_path;

QSqlDatabase db()
{
    return QSqlDatabase::database(Connection);
}

DateRange month()
{
    DateRange r;
    r.from = QDate(2024, 3, 1);
    r.to = QDate(2024, 3, 31);
    return r;
}

// The first 2,000 customers (by name) with a statement to print in the month.
const QStringList &customers()
{
    static const QStringList list =
        require(statementbatch::customersWithNotes(db(), month())).mid(0, Customers);
    return list;
}

void BM_MonthEndStatements(benchmark::State &state)
{
    statementbatch::Request request;
    request.range = month();
    request.customers = customers();
    int written = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        request.folder = dir.filePath(QStringLiteral("对账单"));
        const statementbatch::Outcome done = require(statementbatch::print(db(), request));
        written = done.written;
        state.PauseTiming();
        dir.remove();
        state.ResumeTiming();
    }
    state.counters["statements"] = written;
}
BENCHMARK(BM_MonthEndStatements)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a customer's statement is made of, read beforehand.
struct Prepared {
    QString customer;
    QList<QVariantMap> rows;
    statementprint::Header header;
};

QList<Prepared> readBeforehand()
{
    statistics::Filter filter;
    filter.range = month();
    const SqlText all = statistics::reportQuery(statistics::Kind::Statement, filter, SqlDialect::of(db()));
    QSqlQuery q(db());
    SqlDialect::streamRows(q);
    q.prepare(all.sql);
    for (auto it = all.bindings.cbegin(); it != all.bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        qFatal("the statement rows cannot be read");
    QHash<QString, Prepared> byCustomer;
    for (const QString &c : customers())
        byCustomer.insert(c, Prepared{c, {}, statementprint::header(db(), c, month().to)});
    QHash<QString, double> running;
    while (q.next()) {
        const QString customer = q.value(QStringLiteral("客户名称")).toString();
        auto it = byCustomer.find(customer);
        if (it == byCustomer.end())
            continue;
        const QSqlRecord rec = q.record();
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), rec.value(i));
        running[customer] += rec.value(QStringLiteral("金额")).toDouble();
        row.insert(QStringLiteral("累计金额"), running[customer]);
        it->rows << row;
    }
    QList<Prepared> out;
    for (const QString &c : customers())
        out << byCustomer.value(c);
    return out;
}

void BM_MonthEndStatements_Bare(benchmark::State &state)
{
    const QList<Prepared> statements = readBeforehand();
    Report loaded;
    if (!require(TemplateStore(db()).loadInto(loaded, statementprint::TemplateName)))
        qFatal("no statement template");
    const DateRange range = month();
    for (auto _ : state) {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        for (const Prepared &s : statements) {
            Report report = loaded;
            statementprint::fill(report, s.rows, s.header);
            const RenderedDocument doc = require(report.build());
            auto job = ReportPrintJob::toPdf(folder.filePath(statementbatch::fileName(s.customer, range)));
            require(job.status());
            require(job.value()->add(doc));
            require(job.value()->finish());
        }
        state.PauseTiming();
        dir.remove();
        state.ResumeTiming();
    }
    state.counters["statements"] = double(statements.size());
}
BENCHMARK(BM_MonthEndStatements_Bare)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!benchdb::openRecords(Connection, &g_path))
        return 1;
    std::printf("database: %s\n", qPrintable(g_path));
    std::printf("customers with a statement in 2024-03: %d\n", int(customers().size()));
    benchmark::Initialize(&argc, argv);
    runWithRatios();
    benchmark::Shutdown();
    Database::close(Connection);
    return 0;
}
