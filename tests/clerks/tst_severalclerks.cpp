#include "issue/notenumbering.h"
#include "shell/databasechoice.h"
#include "store/database.h"
#include "store/writewait.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace
{

const QString Driver = QStringLiteral(CLERK_DRIVER);
const QStringList Products{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                           QStringLiteral("P4"), QStringLiteral("P5"), QStringLiteral("P6")};
constexpr double InitialStock = 100000.0;

// The figures one clerk's program printed at its end.
struct ClerkFigures {
    int saves = -1;
    int edits = -1;
    int waits = -1;
    int longestWaitMs = -1;
    int longestActionMs = -1;
    int refused = -1;
};

ClerkFigures figuresOf(const QString &line)
{
    ClerkFigures f;
    static const QRegularExpression field(QStringLiteral("(\\w+)=(\\d+)"));
    for (auto it = field.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const int v = m.captured(2).toInt();
        const QString name = m.captured(1);
        if (name == QLatin1String("saves"))
            f.saves = v;
        else if (name == QLatin1String("edits"))
            f.edits = v;
        else if (name == QLatin1String("waits"))
            f.waits = v;
        else if (name == QLatin1String("longest_wait_ms"))
            f.longestWaitMs = v;
        else if (name == QLatin1String("longest_action_ms"))
            f.longestActionMs = v;
        else if (name == QLatin1String("refused"))
            f.refused = v;
    }
    return f;
}

// Another program holding the file locked, started and waited for until it has the lock.
std::unique_ptr<QProcess> holdFile(const QString &path, int seconds)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(Driver, {QStringLiteral("hold"), path, QString::number(seconds)});
    if (!holder->waitForStarted(10000) || !holder->waitForReadyRead(10000) ||
        !holder->readAllStandardOutput().contains("held"))
        return nullptr;
    return holder;
}

} // namespace

// Several clerks' programs (processes, as in an office) on one file or one server at once.
class TestSeveralClerks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fourProgramsAtFullSpeedLoseNothing();
    void fileHeldAtStartIsWaitedFor();
    void fileHeldPastTheWaitIsNamedHeldNotDamaged();
};

// Four programs issue notes, post stock-in, mark statuses and edit their working lines as fast as
// they can: not one action is refused, the note and stock-in numbers run on without a hole, and
// the stock is what the stored documents say.
void TestSeveralClerks::fourProgramsAtFullSpeedLoseNothing()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QSqlDatabase db = t.db();
    for (const QString &code : Products)
        build::product(db, code, {{QStringLiteral("库存"), InitialStock}, {QStringLiteral("进价"), 1.5}});
    constexpr int Clerks = 4;
    constexpr int Seconds = 5;
    QStringList customers;
    for (int c = 1; c <= Clerks; ++c) {
        const QString customer = QStringLiteral("客户%1").arg(c);
        customers << customer;
        const int psid = build::customer(db, customer);
        // A large note: every product, in another order for each clerk, so that the programs take
        // the same stock rows in different orders.
        for (int i = 0; i < Products.size(); ++i)
            build::workingLine(db, psid, customer,
                               {{QStringLiteral("商品编号"), Products[(i * (c + 1)) % Products.size()]},
                                {QStringLiteral("售价"), 2.0}});
    }

    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString &customer : customers) {
        auto p = std::make_unique<QProcess>();
        p->start(Driver, {QStringLiteral("work"), t.path(), customer, QString::number(Seconds)});
        QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
        programs.push_back(std::move(p));
    }
    int saves = 0;
    for (auto &p : programs) {
        QVERIFY(p->waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        qInfo("%s", qPrintable(out));
        QVERIFY2(p->exitCode() == 0, qPrintable(err));
        const ClerkFigures f = figuresOf(out);
        QVERIFY2(f.refused == 0, qPrintable(err));
        QVERIFY(f.saves > 0);
        QVERIFY(f.edits > 0);
        saves += f.saves;
    }
    QVERIFY(saves > 0);

    // Note numbers: one prefix (one day), the sequences 1 … n, none twice, none skipped.
    const QStringList notes = [&] {
        QStringList out;
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY 送货单号"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }();
    QVERIFY(!notes.isEmpty());
    const QString prefix = notes.first().chopped(4);
    for (int i = 0; i < notes.size(); ++i)
        QCOMPARE(notes[i], prefix + NoteNumbering::sequenceText(i + 1));
    const QStringList stockIns = [&] {
        QStringList out;
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT 单据编号 FROM purM ORDER BY 单据编号"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }();
    QVERIFY(!stockIns.isEmpty());
    for (int i = 0; i < stockIns.size(); ++i)
        QCOMPARE(stockIns[i], QStringLiteral("JH202403%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM purM WHERE 状态 = '已过账'")).toInt(),
             int(stockIns.size()));
    // Each issued note and each posting left its one row in the operation log, none twice.
    const auto logged = [&](const QString &kind, const QString &documents) {
        return t
            .value(QStringLiteral("SELECT COUNT(*) FROM 操作日志 WHERE 类别 = :k AND 单据 IN (%1)")
                       .arg(documents),
                   {{QStringLiteral(":k"), kind}})
            .toInt();
    };
    QCOMPARE(logged(QStringLiteral("开单"), QStringLiteral("SELECT 送货单号 FROM shd")), int(notes.size()));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM 操作日志 WHERE 类别 = '开单'")).toInt(),
             int(notes.size()));
    QCOMPARE(logged(QStringLiteral("入库单过账"), QStringLiteral("SELECT 单据编号 FROM purM")),
             int(stockIns.size()));
    // Every note was printed, signed back and paid in turn: none is left behind half-marked
    // except each program's last note.
    QVERIFY(t.value(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 状态 = '已收款'")).toInt() >=
            notes.size() - Clerks);

    // Stock: what it was, plus every posted stock-in line, minus every delivered line.
    for (const QString &code : Products) {
        const QVariantMap binds{{QStringLiteral(":code"), code}};
        const double in = t.value(QStringLiteral("SELECT COALESCE(SUM(l.数量), 0) FROM purd l JOIN purM h"
                                                 " ON h.单据编号 = l.单据编号 WHERE h.状态 = '已过账'"
                                                 " AND l.商品编号 = :code"),
                                  binds)
                              .toDouble();
        const double out =
            t.value(QStringLiteral("SELECT COALESCE(SUM(数量), 0) FROM shdsp WHERE 商品编号 = :code"), binds)
                .toDouble();
        QCOMPARE(t.value(QStringLiteral("SELECT 库存 FROM sp WHERE 商品编号 = :code"), binds).toDouble(),
                 InitialStock + in - out);
    }
}

// Another program's import holds the file for 3 s while this one starts: it waits and opens.
void TestSeveralClerks::fileHeldAtStartIsWaitedFor()
{
    if (TestDb::onServer())
        QSKIP("a file's lock");
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    auto holder = holdFile(t.path(), 3);
    QVERIFY(holder);
    QElapsedTimer took;
    took.start();
    const Status s = Database::open(t.path(), QStringLiteral("late"));
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(took.elapsed() >= 2000);
    Database::close(QStringLiteral("late"));
    QVERIFY(holder->waitForFinished(10000));
}

// Held longer than the wait: the file is named held by another program, never damaged, and no
// restore is offered over it; once let go it opens.
void TestSeveralClerks::fileHeldPastTheWaitIsNamedHeldNotDamaged()
{
    if (TestDb::onServer())
        QSKIP("a file's lock");
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    writewait::setLimitMs(1000);
    auto holder = holdFile(t.path(), 4);
    QVERIFY(holder);
    const Status s = Database::open(t.path(), QStringLiteral("late"));
    writewait::setLimitMs(0);
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains(QStringLiteral("被其他程序占用")), qPrintable(s.error()));
    QVERIFY2(!s.error().contains(QStringLiteral("损坏")), qPrintable(s.error()));
    QVERIFY(!Database::isDamaged(s.error()));
    AppContext ctx;
    ctx.dataDir = t.dir();
    QVERIFY(!restoreMayBeOffered(ctx, s.error()));
    // Even a failure that reads as damage offers no restore while another program has the file.
    QVERIFY(Database::inUseElsewhere(t.path()));
    QVERIFY(!restoreMayBeOffered(ctx, QStringLiteral("数据库文件“trfp.db”已损坏，无法读取。")));

    QVERIFY(holder->waitForFinished(10000));
    QVERIFY(!Database::inUseElsewhere(t.path()));
    QVERIFY(restoreMayBeOffered(ctx, QStringLiteral("数据库文件“trfp.db”已损坏，无法读取。")));
    const Status later = Database::open(t.path(), QStringLiteral("later"));
    QVERIFY2(later.ok(), qPrintable(later.error()));
    Database::close(QStringLiteral("later"));
}

QTEST_MAIN(TestSeveralClerks)
#include "tst_severalclerks.moc"
