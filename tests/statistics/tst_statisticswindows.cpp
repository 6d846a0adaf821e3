#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reportpreview.h"
#include "platform/sheet/sheetreader.h"
#include "statistics/customeraccountswindow.h"
#include "statistics/filterwidgets.h"
#include "statistics/purchasereconciliationwindow.h"
#include "statistics/statisticswindow.h"
#include "statistics/stockalarmwindow.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

class TestStatisticsWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void printButtonFollowsKind_data();
    void printButtonFollowsKind();
    void badDateStopsReport();
    void exportReadsBack();
    void statementPages();
    void statementColumnsFirstAndByChoice();
    void missingTemplateNamed();
    void monthChart();
    void stockLimitsWrittenBack();
    void ageingExport();
    void accountsPrintouts_data();
    void accountsPrintouts();
    void purchasePrint();

private:
    std::unique_ptr<TestDb> m_db;
};

void TestStatisticsWindows::init()
{
    m_db = std::make_unique<TestDb>();
    QVERIFY(m_db->ok());
    const QSqlDatabase db = m_db->db();
    m_db->exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达纸品厂', 公司地址 = '东莞', 公司电话 = "
                              "'0769-1', 公司传真 = '0769-2'"));
    build::customer(db, QStringLiteral("客户甲"), 0, {{QStringLiteral("联系电话"), QStringLiteral("123")}});
    build::note(db, QStringLiteral("N1"), {{QStringLiteral("日期2"), QStringLiteral("2024-03-05")}});
    build::noteLine(db, QStringLiteral("N1"), 1,
                    {{QStringLiteral("名称"), QStringLiteral("纸箱")},
                     {QStringLiteral("数量"), 10},
                     {QStringLiteral("金额"), 100}});
    build::noteLine(db, QStringLiteral("N1"), 2,
                    {{QStringLiteral("名称"), QStringLiteral("纸板")},
                     {QStringLiteral("数量"), 2},
                     {QStringLiteral("金额"), 23.5}});
    build::note(db, QStringLiteral("N2"), {{QStringLiteral("日期2"), QStringLiteral("2024-02-10")}});
    build::noteLine(db, QStringLiteral("N2"), 1, {{QStringLiteral("数量"), 1}, {QStringLiteral("金额"), 7}});
}

void TestStatisticsWindows::printButtonFollowsKind_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("statement") << "客户对账单" << true;
    QTest::newRow("customer") << "送货统计报表(客户)" << false;
    QTest::newRow("month") << "送货统计报表(月份)" << false;
}

void TestStatisticsWindows::printButtonFollowsKind()
{
    QFETCH(QString, item);
    QFETCH(bool, enabled);
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Customer);
    auto *menu = w.findChild<QMenu *>(QStringLiteral("reportMenu"));
    QVERIFY(menu);
    for (QAction *a : menu->actions())
        if (a->text() == item)
            a->trigger();
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pdzbtn"))->isEnabled(), enabled);
}

void TestStatisticsWindows::badDateStopsReport()
{
    StatisticsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024/3/1"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("三月"));
    QVERIFY(!w.runReport());
    QVERIFY(m_db->messages().lastText().contains(QStringLiteral("“到”")));
    QCOMPARE(w.grid()->model()->rowCount(), 0);
}

void TestStatisticsWindows::exportReadsBack()
{
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::CustomerMonth);
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024年01月01日"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-3-31"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    QVERIFY(w.exportTo(path).ok());
    const Result<Workbook> book = SheetReader::read(path);
    QVERIFY(book.ok());
    const Sheet &s = book.value().sheets.first();
    QCOMPARE(s.columns.value(2), QStringLiteral("送货统计报表(客户、月份)"));
    QCOMPARE(s.rows.value(0), (QStringList{"客户名称", "月份", "数量", "金额"}));
    QCOMPARE(s.rows.value(1), (QStringList{"客户甲", "2024-02", "1", "7"}));
    QCOMPARE(s.rows.value(2), (QStringList{"客户甲", "2024-03", "12", "123.5"}));
    QCOMPARE(s.rows.size(), 3);
    QCOMPARE(w.grid()->footerText(QStringLiteral("金额")), QStringLiteral("130.50"));
}

// A statement shows what it is checked by, in that order, 金额 and 备注 in view on a laptop; the
// rest is hidden until the clerk ticks it in the titles' menu, and stays so for the next run.
void TestStatisticsWindows::statementColumnsFirstAndByChoice()
{
    StatisticsWindow w(m_db->ctx());
    w.resize(1340, 680);
    w.setKind(statistics::Kind::Statement);
    w.show();
    QVERIFY(w.runReport());
    DataGrid *grid = w.grid();
    auto shownInOrder = [grid] {
        QStringList shown;
        const QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                shown << grid->fieldAt(logical);
        }
        return shown;
    };
    QCOMPARE(shownInOrder(), statistics::visibleFields(statistics::Kind::Statement));
    for (const char *field : {"金额", "备注"}) {
        const int column = grid->modelColumn(QString::fromUtf8(field));
        QVERIFY2(grid->horizontalHeader()->sectionViewportPosition(column) + grid->columnWidth(column) <=
                     grid->viewport()->width(),
                 field);
    }
    for (const char *field : {"送货车牌", "长", "面积", "单位数量"})
        QVERIFY2(grid->isColumnHidden(grid->modelColumn(QString::fromUtf8(field))), field);

    w.showStatementColumn(QStringLiteral("长"), true);
    w.showStatementColumn(QStringLiteral("备注"), false);
    QVERIFY(w.runReport());
    QVERIFY(!grid->isColumnHidden(grid->modelColumn(QStringLiteral("长"))));
    QVERIFY(grid->isColumnHidden(grid->modelColumn(QStringLiteral("备注"))));
}

void TestStatisticsWindows::statementPages()
{
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Statement);
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    w.findChild<QLineEdit *>(QStringLiteral("khedit"))->setText(QStringLiteral("客户甲"));
    RenderedDocument doc;
    w.setPreviewHook([&doc](const RenderedDocument &d) { doc = d; });
    w.printStatement();
    QCOMPARE(doc.pages.size(), 1);
    const RenderedPage &p = doc.pages.first();
    QCOMPARE(p.texts(QStringLiteral("gsmc")), QStringList{"宏达纸品厂"});
    QCOMPARE(p.texts(QStringLiteral("dzdh")), QStringList{"地址:东莞  电话:0769-1  传真:0769-2"});
    QCOMPARE(p.texts(QStringLiteral("yf")), QStringList{"(2024年03月)"});
    QCOMPARE(p.texts(QStringLiteral("kfmc")), QStringList{"客户甲"});
    QCOMPARE(p.texts(QStringLiteral("dh")), QStringList{"123"});
    QCOMPARE(p.texts(QStringLiteral("hjje")), QStringList{"123.50"});
    QCOMPARE(p.texts(QStringLiteral("dxje")), QStringList{"壹佰贰拾叁圆伍角整"});
    QTemporaryDir dir;
    ReportPreview preview(doc, m_db->messages());
    QVERIFY(preview.exportTo(dir.filePath(QStringLiteral("对账单.pdf"))));
}

void TestStatisticsWindows::missingTemplateNamed()
{
    m_db->exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = '客户对账单'"));
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Statement);
    bool shown = false;
    w.setPreviewHook([&shown](const RenderedDocument &) { shown = true; });
    w.printStatement();
    QVERIFY(!shown);
    QVERIFY(m_db->messages().lastText().contains(QStringLiteral("客户对账单")));
}

void TestStatisticsWindows::monthChart()
{
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Month);
    QVERIFY(w.runReport());
    const auto series = w.chart()->series();
    QCOMPARE(series.size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(series.first());
    QVERIFY(bars && bars->isLabelsVisible());
    QCOMPARE(bars->barSets().first()->count(), 2);
    QCOMPARE(bars->barSets().first()->at(1), 123.5);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("charTitle"))->text(),
             QStringLiteral("送货统计报表(月份)"));
}

void TestStatisticsWindows::stockLimitsWrittenBack()
{
    const int id = build::product(m_db->db(), QStringLiteral("P9"),
                                  {{QStringLiteral("库存"), 1}, {QStringLiteral("库存下限"), 5}});
    StockAlarmWindow w(m_db->ctx());
    QCOMPARE(w.grid()->model()->rowCount(), 0); // empty until a button is pressed
    w.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(w.title(), QStringLiteral("低于库存下限产品"));
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY(w.grid()->isColumnHidden(w.grid()->modelColumn(QStringLiteral("库存上限"))));
    QVERIFY(w.model()->setValue(0, QStringLiteral("库存下限"), 0.5));
    QVERIFY(w.model()->submitRow().ok());
    QCOMPARE(
        m_db->value(QStringLiteral("SELECT 库存下限 FROM sp WHERE 编号 = :id"), {{QStringLiteral(":id"), id}})
            .toDouble(),
        0.5);
}

void TestStatisticsWindows::ageingExport()
{
    m_db->exec(QStringLiteral("UPDATE shd SET 欠款金额 = 50"));
    CustomerAccountsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-03-31"));
    QVERIFY(w.run());
    QCOMPARE(w.accountsGrid()->footerText(QStringLiteral("欠款金额")), QStringLiteral("100.00"));
    w.findChild<QTabWidget *>(QStringLiteral("accountPages"))->setCurrentIndex(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QVERIFY(w.exportTo(path).ok());
    const Result<Workbook> book = SheetReader::read(path);
    QVERIFY(book.ok());
    const Sheet &s = book.value().sheets.first();
    QCOMPARE(s.columns.value(2), QStringLiteral("客户账龄分析表"));
    QCOMPARE(s.rows.value(0),
             (QStringList{"客户名称", "欠款合计", "0-30天", "31-60天", "61-90天", "90天以上"}));
    QCOMPARE(s.rows.value(1), (QStringList{"客户甲", "100", "50", "50", "0", "0"}));
}

void TestStatisticsWindows::accountsPrintouts_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("asOf");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("账款统计") << 0 << "客户账款统计表"
                              << "日期：2024-02-01 至 2024-03-31"
                              << QStringList{"客户甲", "100.50", "0.00", "100.50"};
    QTest::newRow("账龄分析") << 1 << "客户账龄分析表"
                              << "截至 2024-03-31"
                              << QStringList{"客户甲", "100.50", "50.25", "50.25", "0.00", "0.00"};
}

// Both printouts of the customer accounts carry the company, the report and the dates the figures
// are as of, and print every amount with two decimals, as the footer does.
void TestStatisticsWindows::accountsPrintouts()
{
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, asOf);
    QFETCH(QStringList, row);
    m_db->exec(QStringLiteral("UPDATE shd SET 欠款金额 = 50.25, 已收金额 = 0, 总金额 = 50.25"));
    CustomerAccountsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("Fqedit"))->setText(QStringLiteral("2024-02-01"));
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-03-31"));
    QVERIFY(w.run());
    // Typed after the run: the printout keeps the dates its figures were read for.
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-12-31"));
    w.findChild<QTabWidget *>(QStringLiteral("accountPages"))->setCurrentIndex(page);
    QTextDocument doc;
    doc.setHtml(filterwidgets::gridPrintHtml(*w.currentGrid(), w.printHeading()));
    const QStringList lines = doc.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(0, 3), (QStringList{"宏达纸品厂", title, asOf}));
    QVERIFY2(lines.join('|').contains(row.join('|')), qPrintable(lines.join('|')));
}

void TestStatisticsWindows::purchasePrint()
{
    build::row(m_db->db(), QStringLiteral("purM"),
               {{QStringLiteral("单据编号"), QStringLiteral("JH1")},
                {QStringLiteral("日期"), QStringLiteral("2024-03-05")},
                {QStringLiteral("供应商"), QStringLiteral("甲纸厂")}});
    build::row(m_db->db(), QStringLiteral("purd"),
               {{QStringLiteral("单据编号"), QStringLiteral("JH1")},
                {QStringLiteral("名称"), QStringLiteral("面纸")},
                {QStringLiteral("数量"), 3},
                {QStringLiteral("金额"), 30}});
    PurchaseReconciliationWindow w(m_db->ctx());
    RenderedDocument doc;
    w.setPreviewHook([&doc](const RenderedDocument &d) { doc = d; });
    w.print();
    QCOMPARE(doc.pages.size(), 1);
    QStringList all;
    for (const PageItem &item : doc.pages.first().items)
        all << item.text();
    QVERIFY(all.contains(QStringLiteral("面纸")));
    QVERIFY(all.contains(QStringLiteral("30.00")));
}

QTEST_MAIN(TestStatisticsWindows)
#include "tst_statisticswindows.moc"
