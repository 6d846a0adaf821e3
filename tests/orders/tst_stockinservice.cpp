/*
 * Exercises StockInService on a fresh TestDb per test for both books. The tests cover note
 * numbering from prefix, month and counter, the line amount rule, and quick entry of product
 * codes. They also cover posting into stock, refusals once a note is posted, adding missing
 * products on save, copying, delete rights, the per-clerk product chooser and the supplier list.
 * Lines are mostly written straight into the book's line table through the line helper, and stock
 * is read back with the stock helper. The date assertions expect the TestDb clock at 2024-03-05
 * until setNow moves it.
 */
#include "orders/stockinservice.h"
#include "store/sqlutil.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/secondclerk.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

class TestStockInService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers();
    void numberFormat_data();
    void numberFormat();
    void purchaseOrderKeepsItsOwnSequence();
    void lineAmount_data();
    void lineAmount();
    void quickEntry();
    void quickEntryRefusedWhenPosted();
    void postAddsStockOnce();
    void postFailureChangesNothing();
    void savedPostedNoteRefusesChanges();
    void saveAddsMissingProducts_data();
    void saveAddsMissingProducts();
    void copyTakesLinesAndNewNumber();
    void deleteRights_data();
    void deleteRights();
    void chooserListsSupplierPrices();
    void choosersOfTwoClerksStayApart();
    void supplierListTakesSupplierTable_data();
    void supplierListTakesSupplierTable();
};

namespace
{
// Inserts one line row into table for the note and product code, with any extra columns from
// values. The note and code keys overwrite the same names in values. It returns what build::row
// gives, which savedPostedNoteRefusesChanges passes to deleteLine as the line id.
int line(TestDb &t, const QString &table, const QString &number, const QString &code,
         const QVariantMap &values = {})
{
    QVariantMap v = values;
    v.insert("单据编号", number);
    v.insert("商品编号", code);
    return build::row(t.db(), table, v);
}

double stock(TestDb &t, const QString &code)
{
    return t.value("SELECT 库存 FROM sp WHERE 商品编号 = :c", {{":c", code}}).toDouble();
}
} // namespace

void TestStockInService::numbers()
{
    TestDb t;
    StockInService service(t.ctx(), StockInBook::stockIn());
    // A number is the prefix, the note's year and month, and a four-digit counter.
    QCOMPARE(service.createNote().value(), QString("JH2024030001"));
    QCOMPARE(service.createNote().value(), QString("JH2024030002"));
    // A counter put back by hand does not hand out a stored number again.
    t.exec("UPDATE djno SET 进仓单号 = 0");
    QCOMPARE(service.createNote().value(), QString("JH2024030003"));
    // The new header records the logged-in account's name and the current date.
    QCOMPARE(t.value("SELECT 工号 FROM purM WHERE 单据编号 = 'JH2024030003'").toString(),
             t.ctx().account.name);
    QCOMPARE(t.value("SELECT 日期 FROM purM WHERE 单据编号 = 'JH2024030003'").toString(),
             QString("2024-03-05"));
    // A new month starts again at 1.
    t.setNow(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    QCOMPARE(service.createNote().value(), QString("JH2024040001"));
}

void TestStockInService::numberFormat_data()
{
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("number");
    QTest::newRow("1") << 1 << "JH2010020001";
    QTest::newRow("9999") << 9999 << "JH2010029999";
    // Past 9999 the counter is not cut to four digits: 10000 makes the number one character
    // longer.
    QTest::newRow("past 9999") << 10000 << "JH20100210000";
}

void TestStockInService::numberFormat()
{
    QFETCH(int, sequence);
    QFETCH(QString, number);
    // formatNumber is static and needs no database: February 2010 with 1 gives JH2010020001.
    QCOMPARE(StockInService::formatNumber("JH", QDate(2010, 2, 17), sequence), number);
}

// Purchase orders number under CG from their own counter, so a purchase order and a stock-in
// note never share a number on paper. Orders stored under JH before stay valid: they are found,
// copied and listed by their month, and the CG numbers go on from the counter they left.
void TestStockInService::purchaseOrderKeepsItsOwnSequence()
{
    TestDb t;
    StockInService stockIn(t.ctx(), StockInBook::stockIn());
    StockInService orders(t.ctx(), StockInBook::purchaseOrder());
    QVERIFY(t.exec("INSERT INTO cgM (单据编号, 日期) VALUES ('JH2024020005', '2024-02-20')"));
    QVERIFY(t.exec("INSERT INTO cgM (单据编号, 日期) VALUES ('JH2024030009', '2024-03-01')"));
    // The purchase counter stands at 9 for March 2024, next to two purchase orders stored under
    // JH.
    QVERIFY(t.exec("UPDATE djno SET 采购单号 = 9, 采购单日期 = '202403'"));
    line(t, "cgd", "JH2024030009", "P1", {{"数量", 4.0}});
    QVERIFY(stockIn.createNote().ok());
    // The purchase counter at 9 gives CG2024030010. The stock-in book's own numbers are untouched:
    // its next is 0002 after the 0001 above.
    QCOMPARE(orders.createNote().value(), QString("CG2024030010"));
    QCOMPARE(stockIn.createNote().value(), QString("JH2024030002"));
    // A counter put back by hand, or a stock-in number past 9999, lifts nothing across books.
    QVERIFY(t.exec("UPDATE djno SET 采购单号 = 0"));
    QVERIFY(t.exec("INSERT INTO purM (单据编号) VALUES ('JH20240310000')"));
    // With the counter at 0, CG goes on to 0011 past its stored numbers. The stock-in number
    // ending 10000 moves only the stock-in book, to 10001.
    QCOMPARE(orders.createNote().value(), QString("CG2024030011"));
    QCOMPARE(stockIn.createNote().value(), QString("JH20240310001"));

    // An old JH order is still found through the purchase book.
    QVERIFY(orders.header("JH2024030009").ok());
    // The copy takes the next CG number and the old order's line quantity of 4.
    QCOMPARE(orders.copyNote("JH2024030009").value(), QString("CG2024030012"));
    QCOMPARE(t.value("SELECT 数量 FROM cgd WHERE 单据编号 = 'CG2024030012'").toDouble(), 4.0);
    QCOMPARE(orders.latestNumber().value(), QString("CG2024030012"));
    QVariantMap binds;
    QSqlQuery list(t.db());
    // searchSql fills binds for its placeholders, and each must be bound before exec.
    QVERIFY(list.prepare(orders.searchSql({}, &binds)));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        list.bindValue(it.key(), it.value());
    QVERIFY(list.exec());
    QStringList listed;
    while (list.next())
        listed << list.value(0).toString();
    // The February order comes first and the old March JH order precedes the CG ones, so the
    // listing is not in plain text order of numbers.
    QCOMPARE(listed,
             QStringList({"JH2024020005", "JH2024030009", "CG2024030010", "CG2024030011", "CG2024030012"}));
}

void TestStockInService::lineAmount_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("discount");
    QTest::addColumn<double>("amount");
    QTest::newRow("no discount") << QVariant(3) << QVariant(2.5) << QVariant() << 7.5;
    // The discount is a percentage: 3 × 2.5 × 80 / 100 = 6.0.
    QTest::newRow("discount 80") << QVariant(3) << QVariant(2.5) << QVariant(80) << 6.0;
    // A discount of 0 gives 0, not the full price. Only an empty discount means none.
    QTest::newRow("discount 0") << QVariant(3) << QVariant(2.5) << QVariant(0) << 0.0;
    // An empty price gives 0 whatever the discount, and a negative quantity gives a negative
    // amount.
    QTest::newRow("empty price") << QVariant(3) << QVariant() << QVariant(80) << 0.0;
    QTest::newRow("negative quantity") << QVariant(-2) << QVariant(4) << QVariant() << -8.0;
}

void TestStockInService::lineAmount()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, price);
    QFETCH(QVariant, discount);
    QFETCH(double, amount);
    QCOMPARE(StockInService::lineAmount(quantity, price, discount), amount);
}

void TestStockInService::quickEntry()
{
    TestDb t;
    build::product(t.db(), "P1", {{"名称", "纸箱"}, {"进价", 2.5}, {"类别", "箱"}});
    build::product(t.db(), "Q7", {{"名称", "胶带甲"}});
    build::product(t.db(), "Q8", {{"名称", "胶带乙"}});
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();

    auto first = service.quickEntry(no, "P1");
    QCOMPARE(first.value().outcome, StockInService::QuickEntry::Outcome::Added);
    // The added line takes its category from the product.
    QCOMPARE(t.value("SELECT 类别 FROM purd WHERE 商品编号 = 'P1'").toString(), QString("箱"));
    // The input is trimmed. A second entry of a code already on the note raises that line's
    // quantity to 2, and its amount to 2 × 2.5 = 5.0.
    QCOMPARE(service.quickEntry(no, " P1 ").value().outcome, StockInService::QuickEntry::Outcome::Raised);
    QCOMPARE(t.value("SELECT 数量 FROM purd WHERE 商品编号 = 'P1'").toDouble(), 2.0);
    QCOMPARE(t.value("SELECT 金额 FROM purd WHERE 商品编号 = 'P1'").toDouble(), 5.0);
    t.exec("UPDATE purd SET 折扣 = 80 WHERE 商品编号 = 'P1'");
    QVERIFY(service.quickEntry(no, "P1").ok());
    // The amount is recomputed with the line's discount: 3 × 2.5 × 80 / 100 = 6.0, still on one
    // line.
    QCOMPARE(t.value("SELECT 金额 FROM purd WHERE 商品编号 = 'P1'").toDouble(), 6.0);
    QCOMPARE(t.count("purd"), 1);

    // Several matches go to the products window; nothing is written.
    auto several = service.quickEntry(no, "胶带");
    QCOMPARE(several.value().outcome, StockInService::QuickEntry::Outcome::Several);
    QCOMPARE(several.value().products.size(), 2);
    QCOMPARE(t.count("purd"), 1);

    // An unknown code becomes a bare line, then counts up like any other.
    QVERIFY(service.quickEntry(no, "X9").ok());
    QVERIFY(service.quickEntry(no, "X9").ok());
    QCOMPARE(t.value("SELECT 数量 FROM purd WHERE 商品编号 = 'X9'").toDouble(), 2.0);
    // The bare line has no name because no product supplies one.
    QVERIFY(t.value("SELECT 名称 FROM purd WHERE 商品编号 = 'X9'").isNull());
}

void TestStockInService::quickEntryRefusedWhenPosted()
{
    TestDb t;
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();
    QVERIFY(service.post(no).ok());
    auto refused = service.quickEntry(no, "P1");
    QCOMPARE(refused.error(), QString("进货单已经过账，不能再增加商品!"));
    // The refused entry leaves the line table empty.
    QCOMPARE(t.count("purd"), 0);
}

void TestStockInService::postAddsStockOnce()
{
    TestDb t;
    build::product(t.db(), "P1", {{"库存", QVariant()}});
    build::product(t.db(), "P2", {{"库存", 10}});
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();
    line(t, "purd", no, "P1", {{"数量", 5}});
    // The lines add 5 and −2, so P1 goes from NULL, taken as 0, to 3.
    line(t, "purd", no, "P1", {{"数量", -2}});
    // A NULL quantity adds nothing, so P2 stays at 10.
    line(t, "purd", no, "P2", {{"数量", QVariant()}});
    // A line whose product does not exist does not stop the post.
    line(t, "purd", no, "NOPE", {{"数量", 4}});
    // Another note's lines stay out of it.
    line(t, "purd", "OTHER", "P2", {{"数量", 100}});

    QVERIFY(service.post(no).ok());
    QCOMPARE(stock(t, "P1"), 3.0);
    QCOMPARE(stock(t, "P2"), 10.0);
    QCOMPARE(service.isPosted(no).value(), true);

    // A second post is refused and stock is not added again.
    const Status again = service.post(no);
    QCOMPARE(again.error(), QString("此进货单已经过账,不能再过账!"));
    QCOMPARE(stock(t, "P1"), 3.0);
}

void TestStockInService::postFailureChangesNothing()
{
    TestDb t;
    build::product(t.db(), "P1", {{"库存", 1}});
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();
    line(t, "purd", no, "P1", {{"数量", 5}});
    // Both the headers, which hold the posted state, and the stock table are compared before and
    // after the failed post.
    const QString before = fault::snapshot(t.db(), {"purM", "sp"});
    fault::refuse(t.db(), "sp", "UPDATE");
    const Status failed = service.post(no);
    QVERIFY(!failed.ok());
    // The failure's text carries the refused statement's error, and nothing in either table
    // changed.
    QVERIFY(failed.error().contains(fault::DiskFull));
    QCOMPARE(fault::snapshot(t.db(), {"purM", "sp"}), before);
    fault::allow(t.db());
    QVERIFY(service.post(no).ok());
    // Once updates are allowed, the same note posts and adds 5 to 1 exactly once.
    QCOMPARE(stock(t, "P1"), 6.0);
}

void TestStockInService::savedPostedNoteRefusesChanges()
{
    TestDb t;
    build::product(t.db(), "P1");
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();
    const int id = line(t, "purd", no, "P1", {{"数量", 1}});
    QVERIFY(service.post(no).ok());
    QVERIFY(service.fillChooser({}).ok());
    // The chooser is filled and fully ticked so that addChosen has products to add and can only
    // fail because of the posted note.
    QVERIFY(service.tickChooser(true, {}).ok());
    QCOMPARE(service.addChosen(no).error(), QString("进货单已经过账，不能再增加商品!"));
    // Saving lines, saving the header and deleting a line are each refused on a posted note, and
    // the line stays.
    QCOMPARE(service.save(no).error(), StockInService::postedChangeRefusal());
    QCOMPARE(service.saveHeader(no, {"2024-03-06", "甲", "", ""}).error(),
             StockInService::postedChangeRefusal());
    QCOMPARE(service.deleteLine(no, id).error(), QString("进货货品已经过账,不能删除!"));
    QCOMPARE(t.count("purd"), 1);
}

void TestStockInService::saveAddsMissingProducts_data()
{
    QTest::addColumn<bool>("purchaseOrder");
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("stock-in, on") << false << true;
    QTest::newRow("stock-in, off") << false << false;
    QTest::newRow("purchase order, on") << true << true;
}

void TestStockInService::saveAddsMissingProducts()
{
    QFETCH(bool, purchaseOrder);
    QFETCH(bool, switchOn);
    TestDb t;
    // Only 是否追加进货商品 is switched; 是否追加 is held off so that it cannot add the products instead.
    t.exec("UPDATE 销货单位 SET 是否追加进货商品 = :on, 是否追加 = :off",
           {{":on", switchOn ? 1 : 0}, {":off", 0}});
    build::product(t.db(), "P1", {{"名称", "纸箱"}, {"规格型号", "A"}});
    StockInService service(t.ctx(), purchaseOrder ? StockInBook::purchaseOrder() : StockInBook::stockIn());
    const QString no = service.createNote().value();
    const QString table = service.book().lineTable;
    line(t, table, no, "P1", {{"名称", "纸箱"}, {"规格型号", "A"}});
    line(t, table, no, "N1", {{"名称", "新货"}, {"进价", 3}, {"备注", "样"}});
    // Same code, another specification: counts as missing.
    line(t, table, no, "P1", {{"名称", "纸箱"}, {"规格型号", "B"}});
    const int before = t.count("sp");
    QVERIFY(service.save(no).ok());
    QCOMPARE(t.count("sp"), before + (switchOn ? 2 : 0));
    if (switchOn) {
        // The new product takes the line's price and remark.
        QCOMPARE(t.value("SELECT 进价 FROM sp WHERE 商品编号 = 'N1'").toDouble(), 3.0);
        QCOMPARE(t.value("SELECT 备注 FROM sp WHERE 商品编号 = 'N1'").toString(), QString("样"));
        // A second save finds nothing missing and adds no product.
        QVERIFY(service.save(no).ok());
        QCOMPARE(t.count("sp"), before + 2);
    }
}

void TestStockInService::copyTakesLinesAndNewNumber()
{
    TestDb t;
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote("一号仓", "供应商甲").value();
    // The copied note is posted first, so the copy must come out open.
    line(t, "purd", no, "P1", {{"数量", 2}, {"进价", 3}, {"折扣", 90}, {"金额", 5.4}, {"备注", "x"}});
    QVERIFY(service.post(no).ok());
    auto copy = service.copyNote(no);
    // The copy gets the next number and keeps the supplier, the stored amount and the remark.
    QCOMPARE(copy.value(), QString("JH2024030002"));
    QCOMPARE(t.value("SELECT 供应商 FROM purM WHERE 单据编号 = :n", {{":n", copy.value()}}).toString(),
             QString("供应商甲"));
    QCOMPARE(service.isPosted(copy.value()).value(), false);
    QCOMPARE(t.value("SELECT 金额 FROM purd WHERE 单据编号 = :n", {{":n", copy.value()}}).toDouble(), 5.4);
    QCOMPARE(t.value("SELECT 备注 FROM purd WHERE 单据编号 = :n", {{":n", copy.value()}}).toString(),
             QString("x"));
}

void TestStockInService::deleteRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("takeBack");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<double>("stockAfter");
    QTest::newRow("operator, open") << "操作" << false << false << true << 0.0;
    // A posted note is refused to an operator, and its 5 stays in stock.
    QTest::newRow("operator, posted") << "操作" << true << false << false << 5.0;
    QTest::newRow("manager, posted, keep stock") << "管理" << true << false << true << 5.0;
    // A manager may delete a posted note. takeBack decides whether its 5 leaves stock again.
    QTest::newRow("manager, posted, take back") << "管理" << true << true << true << 0.0;
}

void TestStockInService::deleteRights()
{
    QFETCH(QString, right);
    QFETCH(bool, posted);
    QFETCH(bool, takeBack);
    QFETCH(bool, deleted);
    QFETCH(double, stockAfter);
    TestDb t;
    build::product(t.db(), "P1", {{"库存", 0}});
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote().value();
    line(t, "purd", no, "P1", {{"数量", 5}});
    if (posted)
        QVERIFY(service.post(no).ok());
    // The login changes after posting, so the right of the deleting user is what counts.
    t.loginAs("某人", right);
    const Status s = service.deleteNote(no, takeBack);
    QCOMPARE(s.ok(), deleted);
    if (!deleted)
        QCOMPARE(s.error(), QString("订单已过账，要管理员才可以删除！"));
    QCOMPARE(t.count("purM"), deleted ? 0 : 1);
    QCOMPARE(t.count("purd"), deleted ? 0 : 1);
    QCOMPARE(stock(t, "P1"), stockAfter);
}

void TestStockInService::chooserListsSupplierPrices()
{
    TestDb t;
    build::product(t.db(), "P1", {{"进价", 1.0}});
    build::product(t.db(), "P2", {{"进价", 2.0}});
    build::product(t.db(), "P3", {{"进价", 3.0}});
    build::row(t.db(), "gysdj", {{"商品编号", "P2"}, {"供应商名称", "甲"}, {"供应商价格", 1.8}});
    build::row(t.db(), "gysdj", {{"商品编号", "P3"}, {"供应商名称", "乙"}, {"供应商价格", 2.7}});
    StockInService service(t.ctx(), StockInBook::stockIn());
    const QString no = service.createNote({}, "甲").value();
    QVERIFY(service.fillChooser("甲").ok());
    // Two rows are listed. P3 is left out because it is priced only for 乙, and P1, with no
    // supplier price, stays at its own price.
    QCOMPARE(t.count("xzjhcp"), 2);
    QCOMPARE(t.value("SELECT 进价 FROM xzjhcp WHERE 商品编号 = 'P1'").toDouble(), 1.0);
    QCOMPARE(t.value("SELECT 进价 FROM xzjhcp WHERE 商品编号 = 'P2'").toDouble(), 1.8);

    QVERIFY(service.tickChooser(true, "P2").ok());
    // addChosen returns the number of lines added. The line takes 甲's price of 1.8 and the ticks
    // are cleared afterwards.
    QCOMPARE(service.addChosen(no).value(), 1);
    QCOMPARE(t.value("SELECT 进价 FROM purd WHERE 商品编号 = 'P2'").toDouble(), 1.8);
    QCOMPARE(t.value("SELECT COUNT(*) FROM xzjhcp WHERE 选择 = 1").toInt(), 0);
    // Filled again for another supplier, the list follows it.
    QVERIFY(service.fillChooser("乙").ok());
    QCOMPARE(t.value("SELECT 进价 FROM xzjhcp WHERE 商品编号 = 'P3'").toDouble(), 2.7);
    QCOMPARE(t.value("SELECT COUNT(*) FROM xzjhcp WHERE 商品编号 = 'P2'").toInt(), 0);
}

void TestStockInService::choosersOfTwoClerksStayApart()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // SecondClerk gives a second context on the same database, checked open before use.
    SecondClerk b(t);
    QVERIFY2(b.opened().ok(), qPrintable(b.opened().error()));
    for (const char *code : {"P1", "P2", "P3"})
        build::product(t.db(), code, {{"进价", 1.0}});
    StockInService a(t.ctx(), StockInBook::stockIn());
    StockInService other(b.ctx(), StockInBook::stockIn());
    const QString noA = a.createNote().value();
    const QString noB = other.createNote().value();

    QVERIFY(a.fillChooser({}).ok());
    QVERIFY(a.tickChooser(true, "P1").ok());
    // The second clerk fills and clears a list of their own meanwhile.
    QVERIFY(other.fillChooser({}).ok());
    QVERIFY(other.tickChooser(true, {}).ok());
    QVERIFY(other.tickChooser(false, {}).ok());
    QVERIFY(other.tickChooser(true, "P3").ok());
    // Clerk b ticked all, then none, then P3 in between clerk a's two ticks. Neither touches a's
    // list.
    QVERIFY(a.tickChooser(true, "P2").ok());

    // Clerk a gets P1 and P2 and clerk b only P3, so each addChosen reads its own ticks.
    QCOMPARE(a.addChosen(noA).value(), 2);
    QCOMPARE(other.addChosen(noB).value(), 1);
    const auto lines = [&](const QString &no) {
        const auto rows = sql::rows(
            t.db(), "SELECT 商品编号 FROM purd WHERE 单据编号 = :no ORDER BY 商品编号", {{":no", no}});
        QStringList codes;
        for (const QVariantMap &r : rows.value())
            codes << r.value("商品编号").toString();
        return codes;
    };
    QCOMPARE(lines(noA), QStringList({"P1", "P2"}));
    QCOMPARE(lines(noB), QStringList({"P3"}));
    QVariantMap binds;
    // Clerk b's chooser still lists all three products after its add.
    QCOMPARE(sql::records(t.db(), other.chooserQuery({}, &binds), binds).value().size(), 3);
}

void TestStockInService::supplierListTakesSupplierTable_data()
{
    QTest::addColumn<bool>("purchaseOrder");
    QTest::addColumn<QStringList>("listed");
    // By code point: 丁 丙 乙 甲.
    QTest::newRow("stock-in") << false << QStringList{"丙厂", "乙厂", "甲厂"};
    QTest::newRow("purchase order") << true << QStringList{"丁厂", "乙厂", "甲厂"};
}

// A factory's suppliers are offered before its first note; names typed on earlier notes of the same
// book stay, each once, and empty ones are left out.
void TestStockInService::supplierListTakesSupplierTable()
{
    QFETCH(bool, purchaseOrder);
    QFETCH(QStringList, listed);
    TestDb t;
    StockInService service(t.ctx(), purchaseOrder ? StockInBook::purchaseOrder() : StockInBook::stockIn());
    // With no suppliers and no notes the list is empty.
    QCOMPARE(service.knownSuppliers().value(), QStringList());
    build::row(t.db(), "gys", {{"编号", "G1"}, {"名称", "甲厂"}});
    build::row(t.db(), "gys", {{"编号", "G2"}, {"名称", "乙厂"}});
    // A supplier without a name and a note with an empty supplier add nothing, and 甲厂, found in
    // both places, is listed once.
    build::row(t.db(), "gys", {{"编号", "G3"}});
    build::row(t.db(), "purM", {{"单据编号", "JH1"}, {"供应商", "丙厂"}});
    build::row(t.db(), "purM", {{"单据编号", "JH2"}, {"供应商", "甲厂"}});
    build::row(t.db(), "purM", {{"单据编号", "JH3"}, {"供应商", ""}});
    build::row(t.db(), "cgM", {{"单据编号", "CG1"}, {"供应商", "丁厂"}});
    QCOMPARE(service.knownSuppliers().value(), listed);
}

QTEST_GUILESS_MAIN(TestStockInService)
#include "tst_stockinservice.moc"
