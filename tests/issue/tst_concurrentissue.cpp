/*
 * Two clerks run in two threads, each on its own database connection, issuing notes at the same
 * moment. Each Clerk builds an AppContext with a shared fixed clock, asks NoteNumbering for the
 * number its window would show, then loops. Every round it sets its working line's quantity,
 * previews and prints a note through IssueService with a printer that does nothing, and takes the
 * proposed next number for the following round. Afterwards the test checks that the numbers are
 * unique and gapless, that the stock and the note-line count match what was delivered, and that
 * neither clerk logged an error.
 */
#include "issue/issueservice.h"
#include "issue/notenumbering.h"
#include "store/database.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

namespace
{

// Returns a default Reply for every job, so issuing never waits on a real printer.
class QuietPrinter : public NotePrinter
{
public:
    Reply print(const NotePrintJob &, const NotePrintData &) override { return {}; }
};

// One clerk's program: its own connection, issuing `count` notes of one line (2 pieces of P1) for
// its own customer, each from the number its window would show.
struct Clerk {
    QString connection;
    QString customer;
    int psid = 0;
    int count = 0;
    QStringList numbers;
    QStringList errors;

    void run(const TestDb &t, const QDateTime &now)
    {
        // If the connection cannot be opened, the error is recorded and this clerk issues nothing;
        // the test fails on any recorded error.
        if (Status s = t.openAnother(connection); !s) {
            errors << s.error();
            return;
        }
        {
            AppContext ctx;
            ctx.connectionName = connection;
            // Both clerks share one instant, so every number carries the same date prefix.
            ctx.clock = [now] { return now; };
            ctx.account = {customer, QStringLiteral("管理")};
            QuietPrinter printer;
            IssueService service(ctx, &printer);
            auto shown = NoteNumbering(ctx).settleNext();
            // settleNext may fail or yield no number; either way the first note starts from an
            // empty number.
            QString next = shown && shown.value() ? *shown.value() : QString();
            for (int i = 0; i < count && errors.isEmpty(); ++i) {
                QSqlQuery q(ctx.db());
                // Sets the line's quantity to 2 before every note, so each of the count notes
                // delivers 2 pieces of P1.
                q.prepare(QStringLiteral("UPDATE cust_sp SET 数量 = 2 WHERE 客户名称 = :kh"));
                q.bindValue(QStringLiteral(":kh"), customer);
                if (!q.exec()) {
                    errors << q.lastError().text();
                    break;
                }
                const auto out = service.previewPrint({psid, customer, next, now.date(), QString()});
                if (!out) {
                    errors << out.error();
                    break;
                }
                numbers << out.value().number;
                // The following note starts from the number the service proposes, or from empty
                // when it proposes none.
                next = out.value().nextNumber.value_or(QString());
            }
        }
        Database::close(connection);
    }
};

} // namespace

class TestConcurrentIssue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoClerksIssueAtOnce();
};

// Two programs on one database issuing notes at the same moment: every note gets its own number,
// the numbers run on without a hole, and the stock falls by exactly what was delivered.
void TestConcurrentIssue::twoClerksIssueAtOnce()
{
    TestDb t;
    QVERIFY(t.ok());
    const QSqlDatabase db = t.db();
    build::product(db, QStringLiteral("P1"), {{QStringLiteral("库存"), 1000.0}});
    // 200 notes per clerk gives 400 notes of 2 pieces each, so stock must fall from 1000 to 1000 −
    // 800 = 200.
    const int perClerk = 200;
    Clerk a;
    a.connection = QStringLiteral("clerk-a");
    a.customer = QStringLiteral("甲公司");
    Clerk b;
    b.connection = QStringLiteral("clerk-b");
    b.customer = QStringLiteral("乙公司");
    for (Clerk *c : {&a, &b}) {
        c->psid = build::customer(db, c->customer);
        c->count = perClerk;
        build::workingLine(db, c->psid, c->customer,
                           {{QStringLiteral("商品编号"), QStringLiteral("P1")},
                            {QStringLiteral("数量"), 2.0},
                            {QStringLiteral("售价"), 1.0},
                            {QStringLiteral("金额"), 2.0}});
    }
    const QDateTime now = t.ctx().now();
    std::thread first([&] { a.run(t, now); });
    std::thread second([&] { b.run(t, now); });
    first.join();
    second.join();
    QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
    QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join('\n')));

    const QStringList all = a.numbers + b.numbers;
    QCOMPARE(all.size(), 2 * perClerk);
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 2 * perClerk);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(DISTINCT 送货单号) FROM shd")).toInt(), 2 * perClerk);
    // One day, one prefix: the sequences 0001 … 0400 with no number skipped.
    QStringList sorted = all;
    sorted.sort();
    // Sorted numbers must equal the shared prefix, meaning all but the last four characters,
    // followed by sequenceText(1) up to sequenceText(400).
    const QString prefix = sorted.first().chopped(4);
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted[i], prefix + NoteNumbering::sequenceText(i + 1));
    QCOMPARE(t.value(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = 'P1'")).toDouble(),
             1000.0 - 2 * 2 * perClerk);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toInt(), 2 * perClerk);
}

QTEST_GUILESS_MAIN(TestConcurrentIssue)
#include "tst_concurrentissue.moc"
