// One clerk's program on a shared database, for the tests of several clerks at once.
//
//   clerkdriver work DATABASE CUSTOMER SECONDS
//     Works as fast as it can for SECONDS on DATABASE (a file, or a postgresql:// address): edits
//     the quantities of CUSTOMER's working lines, issues a note of them (preview print: stock is
//     taken), marks its previous note signed back and paid, and every third note posts a stock-in
//     note. Prints one line of figures: saves, edits, waits, the longest wait, the longest action
//     and the refused actions; every refusal also goes to stderr.
//
//   clerkdriver hold FILE SECONDS
//     Holds FILE locked for writing and reading (as another program's long import or commit
//     does) for SECONDS; prints "held" once it has the lock.

#include "entry/workinglinesservice.h"
#include "issue/issueservice.h"
#include "issue/notenumbering.h"
#include "orders/stockinservice.h"
#include "records/notestatusservice.h"
#include "store/appcontext.h"
#include "store/database.h"
#include "store/serveraddress.h"
#include "store/sqlutil.h"
#include "store/writewait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

namespace
{

class QuietPrinter : public NotePrinter
{
public:
    Reply print(const NotePrintJob &, const NotePrintData &) override { return {}; }
};

void say(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

int hold(const QString &path, int seconds)
{
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        // The write makes the lock exclusive at once, as a large import does when its changes no
        // longer fit in memory: nobody may even read the file until it ends.
        if (!db.open() || !q.exec(QStringLiteral("BEGIN EXCLUSIVE")) ||
            !q.exec(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号"))) {
            say(stderr, db.lastError().text() + q.lastError().text());
            rc = 1;
        } else {
            say(stdout, QStringLiteral("held"));
            QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
            (void)q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return rc;
}

struct Figures {
    int saves = 0;
    int edits = 0;
    int refused = 0;
    qint64 longestActionMs = 0;
};

int work(const QString &database, const QString &customer, int seconds)
{
    AppContext ctx;
    ctx.connectionName = QStringLiteral("clerk");
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 0));
    ctx.clock = [now] { return now; };
    ctx.account = {customer, QStringLiteral("管理")};
    const auto server = ServerAddress::parse(database);
    const Status opened = database.startsWith(QLatin1String("postgresql://")) && server
                              ? Database::open(server.value(), ctx.connectionName)
                              : Database::open(database, ctx.connectionName);
    if (!opened) {
        say(stderr, opened.error());
        return 2;
    }
    Figures f;
    {
        const QSqlDatabase db = ctx.db();
        auto customerRow = sql::scalar(db, QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = :kh"),
                                       {{QStringLiteral(":kh"), customer}});
        auto lineIds =
            sql::rows(db, QStringLiteral("SELECT id FROM cust_sp WHERE 客户名称 = :kh ORDER BY id"),
                      {{QStringLiteral(":kh"), customer}});
        if (!customerRow || !customerRow.value().isValid() || !lineIds || lineIds.value().isEmpty()) {
            say(stderr, QStringLiteral("客户“%1”或其送货清单不存在").arg(customer));
            return 2;
        }
        const int psid = customerRow.value().toInt();
        QuietPrinter printer;
        IssueService issue(ctx, &printer);
        WorkingLinesService lines(ctx);
        NoteStatusService statuses(ctx);
        StockInService stockIn(ctx, StockInBook::stockIn());

        const auto timed = [&](auto action) {
            QElapsedTimer t;
            t.start();
            const Status s = action();
            f.longestActionMs = qMax(f.longestActionMs, t.elapsed());
            if (!s) {
                ++f.refused;
                say(stderr, s.error());
            }
            return s.ok();
        };

        auto shown = NoteNumbering(ctx).settleNext();
        QString next = shown && shown.value() ? *shown.value() : QString();
        QString previous;
        QElapsedTimer running;
        running.start();
        for (int round = 1; running.elapsed() < seconds * 1000; ++round) {
            int quantity = 1 + round % 3;
            for (const QVariantMap &line : lineIds.value()) {
                const QVariantMap fields{{QStringLiteral("id"), sql::field(line, QStringLiteral("id"))},
                                         {QStringLiteral("数量"), quantity++}};
                if (timed([&] { return lines.writeLine(fields, false).status(); }))
                    ++f.edits;
            }
            QString stored;
            timed([&] {
                const auto out = issue.previewPrint({psid, customer, next, now.date(), QString()});
                if (out) {
                    ++f.saves;
                    next = out.value().nextNumber.value_or(QString());
                    stored = out.value().number;
                }
                return out.status();
            });
            if (!previous.isEmpty())
                for (auto command :
                     {NoteStatusService::Command::SignedBack, NoteStatusService::Command::Paid})
                    if (timed([&] { return statuses.apply(previous, command); }))
                        ++f.edits;
            if (!stored.isEmpty())
                previous = stored;
            if (round % 3 == 0)
                timed([&]() -> Status {
                    auto number = stockIn.createNote();
                    if (!number)
                        return number.status();
                    for (const char *code : {"P1", "P3", "P1"})
                        if (auto entry = stockIn.quickEntry(number.value(), QString::fromLatin1(code));
                            !entry)
                            return entry.status();
                    if (Status s = stockIn.post(number.value()); !s)
                        return s;
                    ++f.saves;
                    return Status::success();
                });
        }
    }
    Database::close(ctx.connectionName);
    const writewait::Figures waited = writewait::figures();
    say(stdout,
        QStringLiteral("saves=%1 edits=%2 waits=%3 longest_wait_ms=%4 longest_action_ms=%5 refused=%6")
            .arg(f.saves)
            .arg(f.edits)
            .arg(waited.waits)
            .arg(waited.longestMs)
            .arg(f.longestActionMs)
            .arg(f.refused));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("work"))
        return work(args[2], args[3], args[4].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("hold"))
        return hold(args[2], args[3].toInt());
    say(stderr, QStringLiteral("usage: clerkdriver work DATABASE CUSTOMER SECONDS | hold FILE SECONDS"));
    return 2;
}
