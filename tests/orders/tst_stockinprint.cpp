/*
 * Checks that stockinprint::fill puts a note's company name, number, supplier, lines, total and
 * amount in capitals on one rendered page for both stock-in notes and purchase orders. It also
 * checks that fill succeeds with false when the form's template row is gone, and that neither form
 * is among TemplateStore's names. The print test writes its lines straight into the book's line
 * table. It then fills the Report, builds it and reads the single page by field name.
 */
#include "documents/templatestore.h"
#include "orders/stockinprint.h"
#include "orders/stockinservice.h"
#include "platform/report/report.h"
#include "support/testdb.h"

#include <QtTest>

class TestStockInPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsHeaderLinesAndCapitals_data();
    void printsHeaderLinesAndCapitals();
    void noTemplatePrintsNothing();
    void formsStayOutOfTheNoteFormats();
};

void TestStockInPrint::printsHeaderLinesAndCapitals_data()
{
    QTest::addColumn<bool>("purchaseOrder");
    QTest::addColumn<QString>("title");
    QTest::newRow("stock-in") << false << "入库单";
    QTest::newRow("purchase order") << true << "采购单";
}

void TestStockInPrint::printsHeaderLinesAndCapitals()
{
    QFETCH(bool, purchaseOrder);
    QFETCH(QString, title);
    TestDb t;
    // The printout keeps the prices also for an operator who does not see them on the screen.
    t.exec("UPDATE 销货单位 SET 不显示单价 = 1, 中文名称 = '星河纸品厂'");
    t.loginAs("小王", "操作");
    // The book decides the line table the rows go into and the title expected on the page.
    const StockInBook book = purchaseOrder ? StockInBook::purchaseOrder() : StockInBook::stockIn();
    StockInService service(t.ctx(), book);
    const QString no = service.createNote("一号仓", "甲厂").value();
    t.exec(QString("INSERT INTO %1 (单据编号, 商品编号, 名称, 数量, 进价, 金额) VALUES (:n, 'P1', '纸箱', "
                   "10, 1.5, 15), "
                   "(:n, 'P2', '胶带', 2, 1.6, 3.2)")
               .arg(book.lineTable),
           {{":n", no}});
    Report report;
    // fill's value says whether a template was found, and its error fails the test with the
    // reason.
    auto filled = stockinprint::fill(report, t.ctx(), book, no);
    QVERIFY2(filled.ok(), qPrintable(filled.error()));
    QVERIFY(filled.value());
    auto doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.size(), 1);
    const RenderedPage &page = doc.value().pages.first();
    QCOMPARE(page.texts("gsmc"), QStringList{"星河纸品厂"});
    QCOMPARE(page.texts("djbh"), QStringList{no});
    QCOMPARE(page.texts("gys"), QStringList{"甲厂"});
    QCOMPARE(page.texts("spbh"), (QStringList{"P1", "P2"}));
    QCOMPARE(page.texts("jj"), (QStringList{"1.50", "1.60"}));
    // The lines give 10 × 1.5 = 15 and 2 × 1.6 = 3.2, so the total is 18.20, which the next line
    // expects spelled in capitals.
    QCOMPARE(page.texts("hjje"), QStringList{"18.20"});
    QCOMPARE(page.texts("dxje"), QStringList{"人民币壹拾捌圆贰角整"});
    // The title has no field name to ask for, so every item on the page is searched for it.
    bool titled = false;
    for (const PageItem &item : page.items)
        titled = titled || item.text() == title;
    QVERIFY(titled);
}

void TestStockInPrint::noTemplatePrintsNothing()
{
    TestDb t;
    // Without the 入库单 row in bbmc there is no template, so fill must still succeed and report
    // false; the note number need not exist.
    t.exec("DELETE FROM bbmc WHERE 报表名称 = '入库单'");
    Report report;
    auto filled = stockinprint::fill(report, t.ctx(), StockInBook::stockIn(), "JH2024030001");
    QVERIFY(filled.ok());
    QVERIFY(!filled.value());
}

void TestStockInPrint::formsStayOutOfTheNoteFormats()
{
    TestDb t;
    const QStringList names = TemplateStore(t.db()).names().value();
    // The list must be non-empty so that the two absences below mean something.
    QVERIFY(!names.isEmpty());
    QVERIFY(!names.contains("入库单"));
    QVERIFY(!names.contains("采购单"));
}

QTEST_GUILESS_MAIN(TestStockInPrint)
#include "tst_stockinprint.moc"
