/*
 * Drives the statistics windows through Qt Test against a test database that is rebuilt before
 * every test: the report window's kinds, date checks, exports, charts, single and batch
 * statements, plus the stock alarm, customer accounts and purchase reconciliation windows. init
 * seeds one customer with two notes. N1 is in March with 12 pieces worth 123.5, and N2 is in
 * February with 1 piece worth 7, so the expected totals in each test follow from those figures.
 * Widgets are reached by object name through findChild. Printouts are caught by preview hooks
 * rather than shown, and the modal customer dialog is answered by a zero-delay timer queued before
 * the call that opens it.
 */
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reportpreview.h"
#include "platform/sheet/sheetreader.h"
#include "statistics/customeraccountswindow.h"
#include "statistics/filterwidgets.h"
#include "statistics/purchasereconciliationwindow.h"
#include "statistics/statementcustomerdialog.h"
#include "statistics/statisticswindow.h"
#include "statistics/stockalarmwindow.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <cmath>

namespace
{

// Acts on the customer dialog of "批量对账单" once it waits for the clerk.
void onCustomerDialog(QWidget *owner, std::function<void(StatementCustomerDialog &)> act)
{
    // A zero-delay timer fires only once an event loop runs, here the dialog's own loop inside the
    // call that follows, so this must be queued before that blocking call; with owner as context
    // the timer is dropped if the window is destroyed first. A failing QVERIFY inside the lambda
    // only returns from the lambda, but the failure is still recorded against the running test.
    QTimer::singleShot(0, owner, [owner, act] {
        auto *dialog = owner->findChild<StatementCustomerDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        act(*dialog);
    });
}

// Reads every row of the dialog's "customerList" in display order, ticked or not, so a test can
// compare what is offered separately from what is ticked.
QStringList listed(StatementCustomerDialog &dialog)
{
    QStringList out;
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("customerList"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// Each private slot is one test function; a slot ending in _data fills the rows its partner runs
// once per row, and init runs before every one of them.
class TestStatisticsWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void printButtonFollowsKind_data();
    void printButtonFollowsKind();
    void badDateStopsReport_data();
    void badDateStopsReport();
    void allTimeTotalsGreyTheDates_data();
    void allTimeTotalsGreyTheDates();
    void exportReadsBack();
    void statementPages();
    void statementPrintsScreenPriceInDateOrder_data();
    void statementPrintsScreenPriceInDateOrder();
    void statementColumnsFirstAndByChoice();
    void missingTemplateNamed();
    void batchStatementsFromMenu();
    void batchStatementsForTickedCustomers();
    void batchStatementsNothingTicked();
    void monthChart();
    void chartReadsRound_data();
    void chartReadsRound();
    void stockLimitsWrittenBack();
    void ageingExport();
    void ageingSaysItsDate();
    void accountsPrintouts_data();
    void accountsPrintouts();
    void purchasePrint();

private:
    // Owns the test database; init replaces it before each test, so no test sees another's rows or
    // settings.
    std::unique_ptr<TestDb> m_db;
};

void TestStatisticsWindows::init()
{
    // A fresh database per test, which is why tests can add notes or delete templates without
    // undoing them.
    m_db = std::make_unique<TestDb>();
    QVERIFY(m_db->ok());
    const QSqlDatabase db = m_db->db();
    // These company fields are what the statement header and the accounts printouts are checked
    // against.
    m_db->exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达纸品厂', 公司地址 = '东莞', 公司电话 = "
                              "'0769-1', 公司传真 = '0769-2'"));
    // The phone number 123 is what a statement prints in its "dh" field.
    build::customer(db, QStringLiteral("客户甲"), 0, {{QStringLiteral("联系电话"), QStringLiteral("123")}});
    build::note(db, QStringLiteral("N1"), {{QStringLiteral("日期2"), QStringLiteral("2024-03-05")}});
    // N1's two lines give March its figures: 10 + 2 = 12 pieces and 100 + 23.5 = 123.5 in amount.
    build::noteLine(db, QStringLiteral("N1"), 1,
                    {{QStringLiteral("名称"), QStringLiteral("纸箱")},
                     {QStringLiteral("数量"), 10},
                     {QStringLiteral("金额"), 100}});
    build::noteLine(db, QStringLiteral("N1"), 2,
                    {{QStringLiteral("名称"), QStringLiteral("纸板")},
                     {QStringLiteral("数量"), 2},
                     {QStringLiteral("金额"), 23.5}});
    // N2 adds February's 1 piece and 7, so all dates together make 13 pieces and 130.5.
    build::note(db, QStringLiteral("N2"), {{QStringLiteral("日期2"), QStringLiteral("2024-02-10")}});
    build::noteLine(db, QStringLiteral("N2"), 1, {{QStringLiteral("数量"), 1}, {QStringLiteral("金额"), 7}});
}

// Each row names a report menu entry and whether the "pdzbtn" button should be enabled after
// choosing it; only the statement entry enables it.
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
    // Starting from the customer kind means the statement row proves that choosing the entry turns
    // the button on.
    w.setKind(statistics::Kind::Customer);
    auto *menu = w.findChild<QMenu *>(QStringLiteral("reportMenu"));
    QVERIFY(menu);
    // Every action whose text matches is triggered; an entry not in the menu triggers nothing and
    // leaves the button as setKind set it.
    for (QAction *a : menu->actions())
        if (a->text() == item)
            a->trigger();
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pdzbtn"))->isEnabled(), enabled);
}

// Each row holds a kind, the date texts typed, and the box name the refusal message must quote;
// "2024/3/1" is taken as a date, so only the "三月" box is blamed.
void TestStatisticsWindows::badDateStopsReport_data()
{
    QTest::addColumn<statistics::Kind>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("box");
    QTest::newRow("statement, bad to") << statistics::Kind::Statement << "2024/3/1"
                                       << "三月"
                                       << "“到”";
    QTest::newRow("month chart, bad from") << statistics::Kind::Month << "三月"
                                           << "2024-03-31"
                                           << "“日期 从”";
}

// A run refused for its date leaves nothing of the report before it: no rows, sums or bars.
void TestStatisticsWindows::badDateStopsReport()
{
    QFETCH(statistics::Kind, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, box);
    StatisticsWindow w(m_db->ctx());
    w.setKind(kind);
    // The first run uses the window's default dates, which cover both notes, as the quantity sum
    // of 13 shows.
    QVERIFY(w.runReport() && w.waitForResult());
    QVERIFY(w.grid()->model()->rowCount() > 0);
    // The sums arrive after the rows, so this waits until they are no longer pending before
    // reading the footer.
    QTRY_VERIFY(!w.sumsPending());
    QCOMPARE(w.grid()->footerText(QStringLiteral("数量")).toDouble(), 13.0);

    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(from);
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(to);
    // The refusal is synchronous: runReport returns false and the message is already posted before
    // anything is read.
    QVERIFY(!w.runReport());
    QVERIFY2(m_db->messages().lastText().contains(box), qPrintable(m_db->messages().lastText()));
    // The earlier 13 pieces and their rows must be gone, so a refused run never leaves stale
    // figures under new dates.
    QCOMPARE(w.grid()->model()->rowCount(), 0);
    QCOMPARE(w.grid()->footerText(QStringLiteral("数量")), QString());
    QVERIFY(w.chart()->series().isEmpty());
}

// Rows marked allTime are the overall totals whose date boxes are disabled; the last two filter by
// date.
void TestStatisticsWindows::allTimeTotalsGreyTheDates_data()
{
    QTest::addColumn<statistics::Kind>("kind");
    QTest::addColumn<bool>("allTime");
    QTest::newRow("customer") << statistics::Kind::Customer << true;
    QTest::newRow("plate") << statistics::Kind::Plate << true;
    QTest::newRow("salesperson") << statistics::Kind::Salesperson << true;
    QTest::newRow("product") << statistics::Kind::Product << true;
    QTest::newRow("customer by month") << statistics::Kind::CustomerMonth << false;
    QTest::newRow("statement") << statistics::Kind::Statement << false;
}

// The overall totals take every date: their date boxes are greyed with a hint, and whatever those
// boxes hold neither filters nor refuses the run.
void TestStatisticsWindows::allTimeTotalsGreyTheDates()
{
    QFETCH(statistics::Kind, kind);
    QFETCH(bool, allTime);
    StatisticsWindow w(m_db->ctx());
    w.setKind(kind);
    // All four date widgets must share one state: disabled for all-time kinds, enabled otherwise.
    for (const char *name : {"fedit", "tedit", "fd", "td"})
        QCOMPARE(w.findChild<QWidget *>(QLatin1String(name))->isEnabled(), !allTime);
    auto *hint = w.findChild<QLabel *>(QStringLiteral("dateHint"));
    QVERIFY(hint);
    QCOMPARE(!hint->isHidden(), allTime);
    // The tooltip is set only while the boxes are greyed, so an enabled box carries none.
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("fedit"))->toolTip().isEmpty(), !allTime);

    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    // For all-time kinds the "to" box holds a non-date that would otherwise be refused, so a
    // successful run proves the boxes are ignored.
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))
        ->setText(allTime ? QStringLiteral("三月") : QStringLiteral("2024-03-31"));
    QVERIFY(w.runReport() && w.waitForResult());
    // The sums come from a reader of its own; the status bar says 计算中… until they are there.
    QCOMPARE(
        w.findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->findChildren<QLabel *>().value(1)->text(),
        QStringLiteral("数量合计：") + w.grid()->footerText(QStringLiteral("数量")));
    // All time holds March's 12 and February's 1.
    QCOMPARE(w.grid()->footerText(QStringLiteral("数量")).toDouble(), allTime ? 13.0 : 12.0);
    // Switching to a kind that filters by date must re-enable the boxes and hide the hint again.
    w.setKind(statistics::Kind::Month);
    QVERIFY(w.findChild<QWidget *>(QStringLiteral("fedit"))->isEnabled());
    QVERIFY(hint->isHidden());
}

void TestStatisticsWindows::exportReadsBack()
{
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::CustomerMonth);
    // The "from" date is typed in 年月日 form and the "to" date without zero padding; both forms must
    // be accepted for the export to run.
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024年01月01日"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-3-31"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    QVERIFY(w.exportTo(path).ok());
    const Result<Workbook> book = SheetReader::read(path);
    QVERIFY(book.ok());
    const Sheet &s = book.value().sheets.first();
    // The third entry of the sheet's columns carries the report title.
    QCOMPARE(s.columns.value(2), QStringLiteral("送货统计报表(客户、月份)"));
    QCOMPARE(s.rows.value(0), (QStringList{"客户名称", "月份", "数量", "金额"}));
    // Months come out in date order, February's 1 piece and 7 before March's 12 and 123.5, and
    // whole numbers are written without decimals.
    QCOMPARE(s.rows.value(1), (QStringList{"客户甲", "2024-02", "1", "7"}));
    QCOMPARE(s.rows.value(2), (QStringList{"客户甲", "2024-03", "12", "123.5"}));
    // Header plus two month rows and no totals row: the sums stay in the grid footer.
    QCOMPARE(s.rows.size(), 3);
    // The footer shows 7 + 123.5 = 130.5 with two decimals, unlike the sheet cells.
    QCOMPARE(w.grid()->footerText(QStringLiteral("金额")), QStringLiteral("130.50"));
}

// A statement shows what it is checked by, in that order, 金额 and 备注 in view on a laptop; the
// rest is hidden until the clerk ticks it in the titles' menu, and stays so for the next run.
void TestStatisticsWindows::statementColumnsFirstAndByChoice()
{
    StatisticsWindow w(m_db->ctx());
    // A laptop-sized window, shown so the header and viewport get real geometry for the width
    // checks below.
    w.resize(1340, 680);
    w.setKind(statistics::Kind::Statement);
    w.show();
    QVERIFY(w.runReport() && w.waitForResult());
    DataGrid *grid = w.grid();
    // Walks the header in on-screen order, mapping each visual position to its logical column and
    // skipping hidden ones, so the list matches what the clerk sees left to right.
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
        // A column fits when its left edge in the viewport plus its width stays within the
        // viewport, so the clerk sees it without scrolling.
        QVERIFY2(grid->horizontalHeader()->sectionViewportPosition(column) + grid->columnWidth(column) <=
                     grid->viewport()->width(),
                 field);
    }
    // These fields exist in the model but start hidden.
    for (const char *field : {"送货车牌", "长", "面积", "单位数量"})
        QVERIFY2(grid->isColumnHidden(grid->modelColumn(QString::fromUtf8(field))), field);

    // The choices are made before the rerun to prove a fresh run keeps the clerk's column picks
    // instead of resetting them.
    w.showStatementColumn(QStringLiteral("长"), true);
    w.showStatementColumn(QStringLiteral("备注"), false);
    QVERIFY(w.runReport() && w.waitForResult());
    QVERIFY(!grid->isColumnHidden(grid->modelColumn(QStringLiteral("长"))));
    QVERIFY(grid->isColumnHidden(grid->modelColumn(QStringLiteral("备注"))));
}

void TestStatisticsWindows::statementPages()
{
    // March only and one customer, so the statement holds just N1: 123.50 in the total and its
    // amount in words in "dxje".
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Statement);
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    w.findChild<QLineEdit *>(QStringLiteral("khedit"))->setText(QStringLiteral("客户甲"));
    RenderedDocument doc;
    // The hook receives the rendered document instead of opening a preview, so the page can be
    // inspected by field name.
    w.setPreviewHook([&doc](const RenderedDocument &d) { doc = d; });
    w.printStatement();
    QCOMPARE(doc.pages.size(), 1);
    const RenderedPage &p = doc.pages.first();
    QCOMPARE(p.texts(QStringLiteral("gsmc")), QStringList{"宏达纸品厂"});
    QCOMPARE(p.texts(QStringLiteral("dzdh")), QStringList{"地址:东莞  电话:0769-1  传真:0769-2"});
    // The month heading comes from the date range, here March 2024.
    QCOMPARE(p.texts(QStringLiteral("yf")), QStringList{"(2024年03月)"});
    QCOMPARE(p.texts(QStringLiteral("kfmc")), QStringList{"客户甲"});
    QCOMPARE(p.texts(QStringLiteral("dh")), QStringList{"123"});
    QCOMPARE(p.texts(QStringLiteral("hjje")), QStringList{"123.50"});
    QCOMPARE(p.texts(QStringLiteral("dxje")), QStringList{"壹佰贰拾叁圆伍角整"});
    QTemporaryDir dir;
    // Exporting the captured document to a PDF in a temporary folder checks that the preview can
    // write what the statement rendered; the folder is removed when the test ends.
    ReportPreview preview(doc, m_db->messages());
    QVERIFY(preview.exportTo(dir.filePath(QStringLiteral("对账单.pdf"))));
}

void TestStatisticsWindows::statementPrintsScreenPriceInDateOrder_data()
{
    // Each row sets the customer box text and the per-line texts of the printed columns, plus the
    // width of the product name column.
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("customers"); // the customer column, absent for one customer
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<double>("productWidth");
    // Dates order the lines: N3 (1 March), N4 (2 March), then N1's two lines (5 March). The
    // running total is 10, 10 + 16 = 26, 26 + 100 = 126, 126 + 23.5 = 149.5. N1 has no 平方价, so its
    // price cells are empty.
    QTest::newRow("every customer") << QString() << QStringList{"N3", "N4", "N1", "N1"}
                                    << QStringList{"客户乙", "客户甲", "客户甲", "客户甲"}
                                    << QStringList{"2.5", "3.2", "", ""}
                                    << QStringList{"10.00", "26.00", "126.00", "149.50"} << 18.0;
    // Without 客户乙's N3 the running total starts at N4: 16, 116, 139.5; the customer column goes
    // and the product column widens from 18 to 34.
    QTest::newRow("one customer") << QStringLiteral("客户甲") << QStringList{"N4", "N1", "N1"}
                                  << QStringList{} << QStringList{"3.2", "", ""}
                                  << QStringList{"16.00", "116.00", "139.50"} << 34.0;
}

// Notes numbered after N1 but dated before it; the 单价 column is the piece price the grid shows,
// never the board price (售价).
void TestStatisticsWindows::statementPrintsScreenPriceInDateOrder()
{
    QFETCH(QString, customer);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, customers);
    QFETCH(QStringList, prices);
    QFETCH(QStringList, running);
    QFETCH(double, productWidth);
    const QSqlDatabase db = m_db->db();
    // N3 belongs to 客户乙 so the all-customers row can show the customer column.
    build::note(db, QStringLiteral("N3"),
                {{QStringLiteral("日期2"), QStringLiteral("2024-03-01")},
                 {QStringLiteral("客户名称"), QStringLiteral("客户乙")}});
    build::noteLine(
        db, QStringLiteral("N3"), 1,
        {{QStringLiteral("数量"), 4}, {QStringLiteral("平方价"), 2.5}, {QStringLiteral("金额"), 10}});
    build::note(db, QStringLiteral("N4"), {{QStringLiteral("日期2"), QStringLiteral("2024-03-02")}});
    // N4 has a 售价 of 9 that must not appear; the printed price is its 平方价 of 3.2.
    build::noteLine(db, QStringLiteral("N4"), 1,
                    {{QStringLiteral("数量"), 5},
                     {QStringLiteral("售价"), 9},
                     {QStringLiteral("平方价"), 3.2},
                     {QStringLiteral("金额"), 16}});

    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Statement);
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    // An empty customer box means every customer goes on one statement.
    w.findChild<QLineEdit *>(QStringLiteral("khedit"))->setText(customer);
    RenderedDocument doc;
    w.setPreviewHook([&doc](const RenderedDocument &d) { doc = d; });
    w.printStatement();
    QCOMPARE(doc.pages.size(), 1);
    const RenderedPage &p = doc.pages.first();
    QCOMPARE(p.texts(QStringLiteral("shdhsj")), numbers);
    QCOMPARE(p.texts(QStringLiteral("khmcsj")), customers);
    // The customer column heading appears once on an all-customers statement and not at all for
    // one customer.
    QCOMPARE(p.texts(QStringLiteral("khmcbt")).size(), customer.isEmpty() ? 1 : 0);
    QCOMPARE(p.texts(QStringLiteral("djsj")), prices);
    QCOMPARE(p.texts(QStringLiteral("ljjesj")), running);
    // Both the data cell and the heading of the product column must take the same width.
    QCOMPARE(p.find(QStringLiteral("mcsj")).first()->rect().width(), productWidth);
    QCOMPARE(p.find(QStringLiteral("mcbt")).first()->rect().width(), productWidth);
}

void TestStatisticsWindows::missingTemplateNamed()
{
    // Removing the template row makes printing fail before anything is rendered.
    m_db->exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = '客户对账单'"));
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Statement);
    bool shown = false;
    w.setPreviewHook([&shown](const RenderedDocument &) { shown = true; });
    w.printStatement();
    // The hook never runs, and the message names the missing report so the clerk knows which
    // template to restore.
    QVERIFY(!shown);
    QVERIFY(m_db->messages().lastText().contains(QStringLiteral("客户对账单")));
}

void TestStatisticsWindows::monthChart()
{
    StatisticsWindow w(m_db->ctx());
    w.setKind(statistics::Kind::Month);
    QVERIFY(w.runReport() && w.waitForResult());
    // The month kind draws one bar series with labels, one bar per month with data, in date order.
    const auto series = w.chart()->series();
    QCOMPARE(series.size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(series.first());
    QVERIFY(bars && bars->isLabelsVisible());
    QCOMPARE(bars->barSets().first()->count(), 2);
    // The second bar is March's amount, 123.5, not its 12 pieces, so the bars plot amounts.
    QCOMPARE(bars->barSets().first()->at(1), 123.5);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("charTitle"))->text(),
             QStringLiteral("送货统计报表(月份)"));
}

void TestStatisticsWindows::chartReadsRound_data()
{
    // Zero adds no third month; barLabel is the text expected above the tallest bar.
    QTest::addColumn<double>("mayAmount"); // a third month beside February (7) and March (123.5)
    QTest::addColumn<QString>("barLabel");
    QTest::newRow("hundreds") << 0.0 << "123.5";
    // A whole amount must read without decimals, while 987654.32 keeps its cents.
    QTest::newRow("thousands") << 1483.0 << "1483";
    QTest::newRow("cents of a large month") << 987654.32 << "987654.32";
}

// The scale reads in round steps and the amount of each bar stands above it where it can be read.
void TestStatisticsWindows::chartReadsRound()
{
    QFETCH(double, mayAmount);
    QFETCH(QString, barLabel);
    // The May note is added only when the row asks for one, leaving the seeded February and March
    // otherwise.
    if (mayAmount > 0) {
        build::note(m_db->db(), QStringLiteral("N5"),
                    {{QStringLiteral("日期2"), QStringLiteral("2024-05-20")}});
        build::noteLine(m_db->db(), QStringLiteral("N5"), 1, {{QStringLiteral("金额"), mayAmount}});
    }
    StatisticsWindow w(m_db->ctx());
    // The chart is sized, put on the current tab and shown so the scene lays out its labels; items
    // on a hidden tab would not be visible to the loop below.
    w.resize(1000, 700);
    w.setKind(statistics::Kind::Month);
    QVERIFY(w.runReport() && w.waitForResult());
    auto *view = w.findChild<QChartView *>(QStringLiteral("DBChart1"));
    w.findChild<QTabWidget *>()->setCurrentWidget(view->parentWidget());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const auto axes = w.chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    auto *y = qobject_cast<QValueAxis *>(axes.first());
    QVERIFY(y);
    // The tallest bar is May's amount when there is one, else March's 123.5; the axis must reach
    // strictly above it to leave room for the label.
    const double top = std::max(mayAmount, 123.5);
    QCOMPARE(y->min(), 0.0);
    QVERIFY2(y->max() > top, qPrintable(QString::number(y->max())));
    // The step between ticks comes from range and tick count, for example 0 to 150 with 4 ticks
    // gives 50.
    const double step = (y->max() - y->min()) / (y->tickCount() - 1);
    // The step is reduced to its leading figure: 50 gives a magnitude of 10 and a leading 5; 10 is
    // accepted as well because a step such as 100 can land just below a power of ten in floating
    // point.
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double leading = step / magnitude;
    QVERIFY2(qFuzzyCompare(leading, 1.0) || qFuzzyCompare(leading, 2.0) || qFuzzyCompare(leading, 5.0) ||
                 qFuzzyCompare(leading, 10.0),
             qPrintable(QString::number(step)));

    // What the scene draws: the bar's amount in dark ink on the light theme's white plot, and the
    // scale's labels as round figures.
    QCOMPARE(w.chart()->theme(), QChart::ChartThemeLight);
    QStringList axisTexts;
    bool labelSeen = false;
    // Only visible text items count, covering the bar labels and the axis labels alike; all their
    // texts are kept for the failure message.
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible())
            continue;
        const QString shown = text->toPlainText();
        if (shown == barLabel) {
            labelSeen = true;
            const QColor ink = text->defaultTextColor();
            // The bar label must be opaque and dark (lightness below 100 of 255) to read on the
            // white plot.
            QVERIFY2(ink.alpha() > 0 && ink.lightness() < 100, qPrintable(ink.name()));
        }
        axisTexts << shown;
    }
    QVERIFY2(labelSeen, qPrintable(axisTexts.join(QLatin1Char('|'))));
    for (int i = 0; i < y->tickCount(); ++i) {
        // Each tick is formatted with no decimals and must be drawn: steps of 50 from 0 need "0",
        // "50", "100" and "150" in the scene.
        const QString tick = QString::number(y->min() + i * step, 'f', 0);
        QVERIFY2(axisTexts.contains(tick),
                 qPrintable(tick + QStringLiteral(" in ") + axisTexts.join(QLatin1Char('|'))));
    }
}

void TestStatisticsWindows::stockLimitsWrittenBack()
{
    // Stock 1 under a lower limit of 5 puts P9 on the below-limit list.
    const int id = build::product(m_db->db(), QStringLiteral("P9"),
                                  {{QStringLiteral("库存"), 1}, {QStringLiteral("库存下限"), 5}});
    StockAlarmWindow w(m_db->ctx());
    QCOMPARE(w.grid()->model()->rowCount(), 0); // empty until a button is pressed
    // "BitBtn1" loads the below-limit products and sets the window title to match.
    w.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(w.title(), QStringLiteral("低于库存下限产品"));
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY(w.grid()->isColumnHidden(w.grid()->modelColumn(QStringLiteral("库存上限"))));
    // The edit goes through the model and submitRow, and the read-back from sp proves a fractional
    // limit of 0.5 is stored as is.
    QVERIFY(w.model()->setValue(0, QStringLiteral("库存下限"), 0.5));
    QVERIFY(w.model()->submitRow().ok());
    QCOMPARE(
        m_db->value(QStringLiteral("SELECT 库存下限 FROM sp WHERE 编号 = :id"), {{QStringLiteral(":id"), id}})
            .toDouble(),
        0.5);
}

void TestStatisticsWindows::ageingExport()
{
    // Every note owes 50, so N1 and N2 together owe 100.
    m_db->exec(QStringLiteral("UPDATE shd SET 欠款金额 = 50"));
    CustomerAccountsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-03-31"));
    QVERIFY(w.run());
    QCOMPARE(w.accountsGrid()->footerText(QStringLiteral("欠款金额")), QStringLiteral("100.00"));
    // Export writes the grid of the current tab, so selecting the second tab exports the ageing
    // table.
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
    // Counted to 31 March 2024, N1 (5 March) is 26 days old and N2 (10 February) is 19 + 31 = 50
    // days old, so each 50 lands in 0-30天 and 31-60天.
    QCOMPARE(s.rows.value(1), (QStringList{"客户甲", "100", "50", "50", "0", "0"}));
}

// The ageing counts every debt up to the "to" date, whatever the "from" date, and says so with the
// date it used: here it holds February's debt that the March accounts leave out.
void TestStatisticsWindows::ageingSaysItsDate()
{
    m_db->exec(QStringLiteral("UPDATE shd SET 欠款金额 = 50"));
    CustomerAccountsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("Fqedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-03-31"));
    // With "from" set to 1 March the accounts show only N1's 50, while the ageing still counts N2
    // and reaches 100.
    QVERIFY(w.run());
    QCOMPARE(w.accountsGrid()->footerText(QStringLiteral("欠款金额")), QStringLiteral("50.00"));
    QCOMPARE(w.ageingGrid()->footerText(QStringLiteral("欠款金额")), QStringLiteral("100.00"));
    auto *hint = w.findChild<QLabel *>(QStringLiteral("ageingHint"));
    QVERIFY(hint);
    QVERIFY2(hint->text().contains(QStringLiteral("2024-03-31")), qPrintable(hint->text()));
    QVERIFY2(hint->text().contains(QStringLiteral("不受“日期从”限制")), qPrintable(hint->text()));
}

void TestStatisticsWindows::accountsPrintouts_data()
{
    // The tab index picks which grid is printed; asOf is the date line printed under the title.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("asOf");
    QTest::addColumn<QStringList>("row");
    // Two notes of 50.25 each sum to 100.50; nothing has been received, so 0.00 stands between the
    // two sums.
    QTest::newRow("账款统计") << 0 << "客户账款统计表"
                              << "日期：2024-02-01 至 2024-03-31"
                              << QStringList{"客户甲", "100.50", "0.00", "100.50"};
    // The same two debts split by age as in ageingExport, 50.25 in each of the first two bands.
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
    // Setting the total, received and owed amounts together keeps each note's figures consistent.
    m_db->exec(QStringLiteral("UPDATE shd SET 欠款金额 = 50.25, 已收金额 = 0, 总金额 = 50.25"));
    CustomerAccountsWindow w(m_db->ctx());
    w.findChild<QLineEdit *>(QStringLiteral("Fqedit"))->setText(QStringLiteral("2024-02-01"));
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-03-31"));
    QVERIFY(w.run());
    // Typed after the run: the printout keeps the dates its figures were read for.
    w.findChild<QLineEdit *>(QStringLiteral("TqEdit"))->setText(QStringLiteral("2024-12-31"));
    w.findChild<QTabWidget *>(QStringLiteral("accountPages"))->setCurrentIndex(page);
    QTextDocument doc;
    // The heading and grid are rendered to HTML, then read back as plain text lines with blank
    // lines dropped, so the check sees the printed order.
    doc.setHtml(filterwidgets::gridPrintHtml(*w.currentGrid(), w.printHeading()));
    const QStringList lines = doc.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The date line still says 2024-03-31, not the 2024-12-31 typed after the run.
    QCOMPARE(lines.mid(0, 3), (QStringList{"宏达纸品厂", title, asOf}));
    // The cells joined with '|' must appear as a run within the joined lines, so each cell prints
    // as its own line in column order.
    QVERIFY2(lines.join('|').contains(row.join('|')), qPrintable(lines.join('|')));
}

void TestStatisticsWindows::purchasePrint()
{
    // The header in purM and the line in purd share the document number JH1, which joins them on
    // the printout.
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
    // No dates are set, so the default range must cover 5 March for the line to print.
    w.print();
    QCOMPARE(doc.pages.size(), 1);
    QStringList all;
    // Texts of every item on the page are gathered, so the check does not depend on field names.
    for (const PageItem &item : doc.pages.first().items)
        all << item.text();
    QVERIFY(all.contains(QStringLiteral("面纸")));
    // An amount of 30 prints with two decimals.
    QVERIFY(all.contains(QStringLiteral("30.00")));
}

// The batch button's menu writes one file per customer of the date boxes' range into the chosen
// folder and says how many; without both dates it asks for them and writes nothing.
void TestStatisticsWindows::batchStatementsFromMenu()
{
    StatisticsWindow w(m_db->ctx());
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("对账单"));
    bool asked = false;
    // The chooser is asked with combined true or false; it gives up (an empty path) for a combined
    // file and returns the folder for per-customer files.
    w.setTargetChooser([&](QWidget *, bool combined) {
        asked = true;
        return combined ? QString() : folder;
    });
    auto *menu = w.findChild<QMenu *>(QStringLiteral("batchMenu"));
    // The batch menu is owned by the "pldzdbtn" button, so it opens from that button.
    QVERIFY(menu && menu->parent() == w.findChild<QPushButton *>(QStringLiteral("pldzdbtn")));
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    // With only the "from" date typed, the run stops before asking for a folder and the message
    // asks for both dates.
    menu->actions().first()->trigger();
    QVERIFY(!asked);
    QVERIFY(m_db->messages().lastText().contains(QStringLiteral("起止日期")));

    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    // Queued before the trigger, because the customer dialog blocks inside it; accepting leaves
    // every listed customer ticked.
    onCustomerDialog(&w, [](StatementCustomerDialog &d) { d.accept(); });
    menu->actions().first()->trigger();
    // The chooser was asked, and a file was written, so the first menu action asks for separate
    // files rather than a combined one.
    QVERIFY(asked);
    QVERIFY2(m_db->messages().lastText().startsWith(
                 QStringLiteral("已生成 1 份对账单，跳过没有送货单的客户 0 个。")),
             qPrintable(m_db->messages().lastText()));
    // Files are named customer_from-to_对账单.pdf with the dates written as yyyyMMdd.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"客户甲_20240301-20240331_对账单.pdf"});
}

// The dialog lists the customers with a note in the range that a statement shows (not one with
// only a voided note), all ticked; what the clerk unticks through the search is left out, and the
// service writes statements for the ticked customers only.
void TestStatisticsWindows::batchStatementsForTickedCustomers()
{
    const QSqlDatabase db = m_db->db();
    // N3 gives no date, yet 客户乙 is listed, so the builder's default date falls inside March.
    build::note(db, QStringLiteral("N3"), {{QStringLiteral("客户名称"), QStringLiteral("客户乙")}});
    // N4 is dated on the last day, proving the "to" date is inclusive; N6 on 1 April falls just
    // outside.
    build::note(db, QStringLiteral("N4"),
                {{QStringLiteral("客户名称"), QStringLiteral("客户丙")},
                 {QStringLiteral("日期2"), QStringLiteral("2024-03-31")}});
    // N5 is voided, so 客户丁 must not be offered even though the note exists.
    build::note(db, QStringLiteral("N5"),
                {{QStringLiteral("客户名称"), QStringLiteral("客户丁")},
                 {QStringLiteral("状态"), QStringLiteral("已作废")}});
    build::note(db, QStringLiteral("N6"),
                {{QStringLiteral("客户名称"), QStringLiteral("客户戊")},
                 {QStringLiteral("日期2"), QStringLiteral("2024-04-01")}});

    StatisticsWindow w(m_db->ctx());
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("对账单"));
    w.setTargetChooser([&](QWidget *, bool) { return folder; });
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    QStringList shown, tickedAtFirst;
    // Searching for 乙 narrows the list, so tickNone unticks only 客户乙; after clearing the search
    // the count shows 2 of the 3 still ticked.
    onCustomerDialog(&w, [&](StatementCustomerDialog &d) {
        shown = listed(d);
        tickedAtFirst = d.tickedCustomers();
        auto *search = d.findChild<QLineEdit *>(QStringLiteral("customerSearch"));
        search->setText(QStringLiteral("乙"));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("tickNone")), Qt::LeftButton);
        search->clear();
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("tickedCount"))->text(),
                 QStringLiteral("已选 2 / 3 个客户"));
        d.accept();
    });
    // false asks for per-customer files, so the chooser's folder receives one PDF per ticked
    // customer.
    w.printStatements(false);

    // The dialog lists customers in sorted order; sorting the expectation the same way keeps the
    // comparison independent of how the names were typed here.
    QStringList expected{"客户甲", "客户乙", "客户丙"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown, expected);
    QCOMPARE(tickedAtFirst, expected);
    QVERIFY2(m_db->messages().lastText().startsWith(QStringLiteral("已生成 2 份对账单")),
             qPrintable(m_db->messages().lastText()));
    // Both lists are sorted before comparing so the check does not rely on the directory's listing
    // order.
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    QStringList wanted{"客户丙_20240301-20240331_对账单.pdf", "客户甲_20240301-20240331_对账单.pdf"};
    wanted.sort();
    QCOMPARE(files, wanted);
}

// With every tick cleared the dialog cannot be confirmed (an empty list would mean every
// customer to the service); cancelling writes nothing and asks for no folder.
void TestStatisticsWindows::batchStatementsNothingTicked()
{
    StatisticsWindow w(m_db->ctx());
    bool asked = false;
    w.setTargetChooser([&](QWidget *, bool) {
        asked = true;
        return QDir(m_db->dir()).filePath(QStringLiteral("对账单"));
    });
    w.findChild<QLineEdit *>(QStringLiteral("fedit"))->setText(QStringLiteral("2024-03-01"));
    w.findChild<QLineEdit *>(QStringLiteral("tedit"))->setText(QStringLiteral("2024-03-31"));
    // Starts true so the check below also fails if no button with that text is found.
    bool okEnabled = true;
    onCustomerDialog(&w, [&](StatementCustomerDialog &d) {
        // With no search text, tickNone clears every customer.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("tickNone")), Qt::LeftButton);
        const auto buttons = d.findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (b->text() == QStringLiteral("生成对账单"))
                okEnabled = b->isEnabled();
        QVERIFY(d.tickedCustomers().isEmpty());
        d.reject();
    });
    // The combined run is cancelled in the dialog, so it ends before the chooser and before any
    // folder is made.
    w.printStatements(true);
    QVERIFY(!okEnabled);
    QVERIFY(!asked);
    QVERIFY(!QDir(m_db->dir()).exists(QStringLiteral("对账单")));
}

QTEST_MAIN(TestStatisticsWindows)
#include "tst_statisticswindows.moc"
