/*
 * Runs two clerks against one database, each with its own session, and checks that pick state is
 * kept per session. ProductPicker fills, ticks and confirms each clerk's product list into a
 * customer's cust_sp lines. OrderPicker keeps each clerk's ticks on the shared ddd order lines and
 * confirms or deletes only the ticked ones. clerkscratch clears one session's scratch rows, or
 * rows older than a cutoff, in xzcp, xzjhcp and xzbj.
 */
#include "entry/orderpicker.h"
#include "entry/productpicker.h"
#include "store/clerkscratch.h"
#include "store/sqlutil.h"
#include "support/builders.h"
#include "support/secondclerk.h"
#include "support/testdb.h"

#include <QSqlRecord>
#include <QtTest>

// Two clerks pick on one database at the same time: the product list and the ticks on order lines
// are each clerk's own.
class TestClerkPicks : public QObject
{
    Q_OBJECT

private:
    // Collects the given field from rows whose 选择 column is non-zero, so a clerk's ticks are read
    // from what the picker returns.
    static QStringList ticked(const Result<QList<QSqlRecord>> &rows, const QString &field)
    {
        QStringList out;
        for (const QSqlRecord &r : rows.value())
            if (r.value(QStringLiteral("选择")).toInt() != 0)
                out << r.value(field).toString();
        return out;
    }
    // Looks a product up by code through the picker's own list and returns 0 when the code is not
    // there.
    static int idOf(const ProductPicker &picker, const QString &code)
    {
        const auto rows = picker.list(code);
        return rows.value().isEmpty() ? 0 : rows.value().first().value(QStringLiteral("id")).toInt();
    }
    // Reads confirmed lines straight from cust_sp, sorted by 商品编号 so the comparisons don't depend
    // on insert order.
    static QStringList linesOf(TestDb &t, const QString &customer)
    {
        const auto rows = sql::rows(
            t.db(), QStringLiteral("SELECT 商品编号 FROM cust_sp WHERE 客户名称 = :kh ORDER BY 商品编号"),
            {{QStringLiteral(":kh"), customer}});
        QStringList out;
        for (const QVariantMap &r : rows.value())
            out << r.value(QStringLiteral("商品编号")).toString();
        return out;
    }

private slots:
    void productPicksStayWithTheirClerk()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // SecondClerk gives a second session on the same TestDb; b.ctx() supplies that clerk's
        // database handle and session.
        SecondClerk b(t);
        QVERIFY2(b.opened().ok(), qPrintable(b.opened().error()));
        const int psidA = build::customer(t.db(), QStringLiteral("甲"));
        const int psidB = build::customer(t.db(), QStringLiteral("乙"));
        for (const char *code : {"P1", "P2", "P3", "P4"})
            build::product(t.db(), QString::fromLatin1(code));

        ProductPicker a(t.db(), t.ctx().session);
        ProductPicker other(b.ctx().db(), b.ctx().session);
        QVERIFY(a.refill(QStringLiteral("甲")).ok());
        QVERIFY(a.setTicked(idOf(a, QStringLiteral("P1")), true).ok());
        QVERIFY(a.setTicked(idOf(a, QStringLiteral("P2")), true).ok());
        // The second clerk's list is filled while the first one's is ticked: nothing of it goes.
        QVERIFY(other.refill(QStringLiteral("乙")).ok());
        QCOMPARE(other.list({}).value().size(), 4);
        // Ticking everything with an empty filter and then unticking everything would wipe a
        // shared list. Ticking with P3 as the filter then marks only matching rows, and the checks
        // below show the first clerk's P1/P2 survive.
        QVERIFY(other.tickAll({}, true).ok());
        QVERIFY(other.tickAll({}, false).ok());
        QVERIFY(other.tickAll(QStringLiteral("P3"), true).ok());
        QCOMPARE(ticked(a.list({}), QStringLiteral("商品编号")), QStringList({"P1", "P2"}));
        QCOMPARE(ticked(other.list({}), QStringLiteral("商品编号")), QStringList({"P3"}));

        // confirm returns how many lines were added, and each clerk adds only its own ticked
        // products to its customer.
        QCOMPARE(a.confirm(psidA, QStringLiteral("甲")).value(), 2);
        QCOMPARE(other.confirm(psidB, QStringLiteral("乙")).value(), 1);
        QCOMPARE(linesOf(t, QStringLiteral("甲")), QStringList({"P1", "P2"}));
        QCOMPARE(linesOf(t, QStringLiteral("乙")), QStringList({"P3"}));

        // A run that ends takes its list along and leaves the other's.
        QVERIFY(clerkscratch::endSession(t.db(), t.ctx().session).ok());
        QCOMPARE(a.list({}).value().size(), 0);
        QCOMPARE(other.list({}).value().size(), 4);
    }

    void orderLineTicksStayWithTheirClerk()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        SecondClerk b(t);
        QVERIFY2(b.opened().ok(), qPrintable(b.opened().error()));
        const int psid = build::customer(t.db(), QStringLiteral("甲"));
        build::row(t.db(), QStringLiteral("ddM"), {{"单据编号", "D1"}, {"客户名称", "甲"}});
        QList<int> line;
        for (const char *code : {"L1", "L2", "L3"})
            line << build::row(t.db(), QStringLiteral("ddd"),
                               {{"单据编号", "D1"}, {"商品编号", code}, {"数量", 5}});

        OrderPicker a(t.db(), t.ctx().session);
        OrderPicker other(b.ctx().db(), b.ctx().session);
        QVERIFY(a.setTicked(line[0], true).ok());
        QVERIFY(a.setTicked(line[1], true).ok());
        // Both clerks tick L2, so ticks are stored per session rather than on the shared ddd row.
        QVERIFY(other.setTicked(line[1], true).ok());
        QVERIFY(other.setTicked(line[2], true).ok());
        QCOMPARE(ticked(a.lines(QStringLiteral("D1")), QStringLiteral("商品编号")),
                 QStringList({"L1", "L2"}));
        QCOMPARE(ticked(other.lines(QStringLiteral("D1")), QStringLiteral("商品编号")),
                 QStringList({"L2", "L3"}));
        // The grid hands a tick over as a changed row; the row shows the clerk's tick afterwards.
        auto written = a.writeLine({{QStringLiteral("ID"), line[1]}, {QStringLiteral("选择"), 0}}, false);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(written.value().value(QStringLiteral("选择")).toInt(), 0);
        QCOMPARE(ticked(other.lines(QStringLiteral("D1")), QStringLiteral("商品编号")),
                 QStringList({"L2", "L3"}));

        // Only L1 is still ticked for the first clerk, so exactly one line goes to 甲, and the
        // second clerk's L2/L3 ticks stay.
        QCOMPARE(a.confirm(psid, QStringLiteral("D1")).value(), 1);
        QCOMPARE(linesOf(t, QStringLiteral("甲")), QStringList({"L1"}));
        QCOMPARE(ticked(other.lines(QStringLiteral("D1")), QStringLiteral("商品编号")),
                 QStringList({"L2", "L3"}));

        QVERIFY(a.setTicked(line[0], true).ok());
        QVERIFY(other.clearTicks().ok());
        QCOMPARE(ticked(a.lines(QStringLiteral("D1")), QStringLiteral("商品编号")), QStringList({"L1"}));
        QVERIFY(other.setTicked(line[2], true).ok());
        // deleteTicked removes only the second clerk's ticked line L3 from ddd, leaving 2 rows,
        // and the first clerk's tick on L1 stays.
        QVERIFY(other.deleteTicked(QStringLiteral("D1")).ok());
        QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM ddd")).toInt(), 2);
        QCOMPARE(ticked(a.lines(QStringLiteral("D1")), QStringLiteral("商品编号")), QStringList({"L1"}));
    }

    void leftoversOfEndedRunsGo()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        const QDateTime now = QDateTime::currentDateTime();
        // Each scratch table gets one row stamped two days ago under session old and one stamped
        // now under live.
        for (const QString &table : {QStringLiteral("xzcp"), QStringLiteral("xzjhcp")}) {
            build::row(t.db(), table, {{"会话", "old"}, {"建立时间", clerkscratch::stamp(now.addDays(-2))}});
            build::row(t.db(), table, {{"会话", "live"}, {"建立时间", clerkscratch::stamp(now)}});
        }
        for (const QString &session : {QStringLiteral("old"), QStringLiteral("live")})
            QVERIFY(t.exec(
                QStringLiteral("INSERT INTO xzbj (会话, 表名, 键, 建立时间) VALUES (:s, 'ddd', '1', :t)"),
                {{QStringLiteral(":s"), session},
                 {QStringLiteral(":t"),
                  clerkscratch::stamp(session == QStringLiteral("old") ? now.addDays(-2) : now)}}));
        // With the cutoff one day back, only the rows under old fall before it.
        QVERIFY(clerkscratch::removeStale(t.db(), now.addDays(-1)).ok());
        for (const QString &table :
             {QStringLiteral("xzcp"), QStringLiteral("xzjhcp"), QStringLiteral("xzbj")})
            QCOMPARE(t.value(QStringLiteral("SELECT MIN(会话) || MAX(会话) FROM ") + table).toString(),
                     QStringLiteral("livelive"));
    }
};

QTEST_GUILESS_MAIN(TestClerkPicks)
#include "tst_clerkpicks.moc"
