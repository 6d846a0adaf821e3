/*
 * Checks that screen captions reach field labels and grid titles in the main window and in the
 * statistics, profit and note modify windows; these captions are the header names, column titles
 * and shown flags kept in the database. Each test loads a ScreenCaptions with load(). It then
 * either changes the captions and calls applyScreenCaptions on a widget tree, or saves them and
 * builds a window that reads them on its own. targetText reads the result back from a short target
 * string, so table rows can name the label or grid title they expect. StatisticsStandIn gives
 * applyScreenCaptions the statistics filters and grid without running a report.
 */
#include "entry/entrypage.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/fieldlabel.h"
#include "records/notemodifydialog.h"
#include "settings/applyscreencaptions.h"
#include "settings/captionsettingsdialog.h"
#include "shell/mainwindow.h"
#include "statistics/profitwindow.h"
#include "statistics/statisticsquery.h"
#include "statistics/statisticswindow.h"
#include "store/screencaptions.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace
{

// The statistics window's two filters and its grid, laid out as that window has them.
class StatisticsStandIn : public QWidget
{
public:
    StatisticsStandIn()
    {
        // The object names are the ones applyScreenCaptions is expected to look for in the
        // statistics window; rows prefixed stats: resolve cpEdit and tjgrid here.
        setObjectName("Ttj_Form");
        auto *grid = new QGridLayout(this);
        // The labels end in a full-width colon, which the statistics rows expect to remain after
        // renaming, as in 司机：.
        grid->addWidget(new QLabel(QStringLiteral("车牌："), this), 0, 0);
        auto *plate = new QLineEdit(this);
        plate->setObjectName("cpEdit");
        grid->addWidget(plate, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("业务员："), this), 1, 0);
        auto *salesman = new QLineEdit(this);
        salesman->setObjectName("ywEdit");
        grid->addWidget(salesman, 1, 1);
        auto *table = new DataGrid(this);
        table->setObjectName("tjgrid");
        // Columns are given by field name; the title:tjgrid rows look them up by these names,
        // whatever title a caption sets.
        table->setColumns({GridColumn("客户名称"), GridColumn("送货车牌"), GridColumn("业务员")});
        grid->addWidget(table, 2, 0, 1, 2);
    }
};

// "label:shcp" is the text of the label beside shcp; "title:shdgrid:送货车牌" a grid title.
QString targetText(QWidget &root, const QString &target)
{
    // A label target has two parts and a title target three: "title:shdgrid:送货车牌" splits into the
    // kind, the grid shdgrid and the column field 送货车牌. Any first part other than label is read as
    // a title.
    const QStringList parts = target.split(':');
    if (parts[0] == "label") {
        auto *field = root.findChild<QWidget *>(parts[1]);
        QLabel *label = field ? ui::labelFor(*field) : nullptr;
        // Marker texts instead of a failure let QCOMPARE show which widget or column was not
        // found.
        return label ? label->text() : QStringLiteral("(no label)");
    }
    auto *grid = root.findChild<DataGrid *>(parts[1]);
    const GridColumn *column = grid ? grid->column(parts[2]) : nullptr;
    return column ? column->title() : QStringLiteral("(no column)");
}

} // namespace

class TestScreenCaptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerTargets_data();
    void headerTargets();
    void dialogStoresAndApplies();
    void productGridFollowsFlags();
    void renamedFieldsReachTheOtherWindows_data();
    void renamedFieldsReachTheOtherWindows();
};

void TestScreenCaptions::headerTargets_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    // Each row sets the header name of column to name and reads target. The expected text differs
    // by place: statistics filters keep a full-width colon, and a cleared name brings back each
    // place's own standard text, such as 车牌 on the records filter and 付款方式 for an empty 收款方式.
    const QString driver = QStringLiteral("司机");
    QTest::newRow("司机 entry") << "送货车牌" << driver << "label:shcp" << driver;
    QTest::newRow("司机 records filter") << "送货车牌" << driver << "label:cpedit" << driver;
    QTest::newRow("司机 records grid") << "送货车牌" << driver << "title:shdgrid:送货车牌" << driver;
    QTest::newRow("司机 statistics filter") << "送货车牌" << driver << "stats:label:cpEdit"
                                            << "司机：";
    QTest::newRow("司机 statistics grid") << "送货车牌" << driver << "stats:title:tjgrid:送货车牌" << driver;
    QTest::newRow("cleared entry") << "送货车牌"
                                   << ""
                                   << "label:shcp"
                                   << "送货车牌";
    QTest::newRow("cleared records filter") << "送货车牌"
                                            << ""
                                            << "label:cpedit"
                                            << "车牌";
    QTest::newRow("cleared records grid") << "送货车牌"
                                          << ""
                                          << "title:shdgrid:送货车牌"
                                          << "送货车牌";
    QTest::newRow("cleared statistics filter") << "送货车牌"
                                               << ""
                                               << "stats:label:cpEdit"
                                               << "车牌：";
    QTest::newRow("empty payment entry") << "收款方式"
                                         << ""
                                         << "label:skfs"
                                         << "付款方式";
    QTest::newRow("empty payment filter") << "收款方式"
                                          << ""
                                          << "label:skedit"
                                          << "付款方式";
    // A name set for 开单人员 lands on the kpfs field and on the 开票方式 column.
    QTest::newRow("invoicing name on its field") << "开单人员"
                                                 << "票据"
                                                 << "label:kpfs"
                                                 << "票据";
    QTest::newRow("invoicing name on its column") << "开单人员"
                                                  << "票据"
                                                  << "title:shdgrid:开票方式"
                                                  << "票据";
    QTest::newRow("remark") << "客户备注"
                            << ""
                            << "label:bz"
                            << "备注";
    QTest::newRow("salesman statistics grid") << "业务员"
                                              << "跟单"
                                              << "stats:title:tjgrid:业务员"
                                              << "跟单";
}

// Each name reaches its targets; an empty name brings back the standard text even after
// another name was shown.
void TestScreenCaptions::headerTargets()
{
    QFETCH(QString, column);
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    StatisticsStandIn statistics;
    const bool inStatistics = target.startsWith("stats:");
    QWidget &root = inStatistics ? static_cast<QWidget &>(statistics) : main;
    if (inStatistics)
        target = target.mid(6);

    // value() is taken from the load result as is, so the test relies on the load succeeding on a
    // fresh TestDb.
    ScreenCaptions captions = ScreenCaptions::load(t.db()).value();
    // Without this first pass, an empty-name row would pass even if applying an empty name changed
    // nothing.
    captions.setHeaderName(column, QStringLiteral("旧名"));
    applyScreenCaptions(captions, root);
    captions.setHeaderName(column, name);
    applyScreenCaptions(captions, root);
    QCOMPARE(targetText(root, target), expected);
}

void TestScreenCaptions::dialogStoresAndApplies()
{
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    // The lambda fills two fields found by their field names and clicks BitBtn1, which is expected
    // to store them and show the saved message. It then clicks BitBtn2, which must close the
    // dialog so that the BitBtn9 click returns.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<CaptionSettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("Tsetlm_Form"));
        form->findChild<QLineEdit *>("送货车牌")->setText(QStringLiteral("司机"));
        form->findChild<QLineEdit *>("业务员")->setText(QStringLiteral("跟单员"));
        form->findChild<QPushButton *>("BitBtn1")->click();
        form->findChild<QPushButton *>("BitBtn2")->click();
    });
    main.findChild<QToolButton *>("BitBtn9")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("设置已经保存！"));
    // The value is read straight from the setlm table, which proves the name was stored and not
    // only applied.
    QCOMPARE(t.value("SELECT 送货车牌 FROM setlm").toString(), QStringLiteral("司机"));
    QCOMPARE(targetText(main, "label:shcp"), QStringLiteral("司机"));
    QCOMPARE(targetText(main, "label:ywedit"), QStringLiteral("跟单员"));

    // The next start shows them too.
    MainWindow again(t.ctx());
    // A second window on the same database gets the names from storage alone, and it checks a grid
    // title where the first window checked labels.
    again.startSession();
    QTRY_VERIFY(!again.isStarting());
    QCOMPARE(targetText(again, "title:shdgrid:业务员"), QStringLiteral("跟单员"));
}

// Unticked columns of the product grid leave the entry tab's lines grid; titles follow, and a
// cleared title gives back the grid's own.
void TestScreenCaptions::productGridFollowsFlags()
{
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    DataGrid *lines = main.entryPage()->grid();
    // In the standard state before captions change, 商品编号 is shown and 折扣 is hidden, so the flags
    // below invert both.
    QVERIFY(!lines->column("商品编号")->isHidden());
    QVERIFY(lines->column("折扣")->isHidden());
    const QString standard = lines->column("名称")->title();

    ScreenCaptions captions = ScreenCaptions::load(t.db()).value();
    captions.setShown("商品编号", false);
    captions.setShown("折扣", true);
    captions.setTitle("名称", QStringLiteral("货品名称"));
    applyScreenCaptions(captions, main);
    QVERIFY(lines->column("商品编号")->isHidden());
    QVERIFY(!lines->column("折扣")->isHidden());
    QCOMPARE(lines->column("名称")->title(), QStringLiteral("货品名称"));

    // An empty QString title counts as no caption, so the grid's standard title recorded above
    // must return.
    captions.setTitle("名称", QString());
    applyScreenCaptions(captions, main);
    QCOMPARE(lines->column("名称")->title(), standard);
}

void TestScreenCaptions::renamedFieldsReachTheOtherWindows_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    // A report by plate or salesperson holds its group under the field 客户名称.
    QTest::newRow("group of 送货汇总表(车牌)") << "送货车牌"
                                               << "送货统计报表(车牌)"
                                               << "title:tjgrid:客户名称"
                                               << "新名";
    QTest::newRow("group of 送货汇总表(车牌、月份)") << "送货车牌"
                                                     << "送货统计报表(车牌、月份)"
                                                     << "title:tjgrid:客户名称"
                                                     << "新名";
    QTest::newRow("group of 送货汇总表(业务员)") << "业务员"
                                                 << "送货统计报表(业务员)"
                                                 << "title:tjgrid:客户名称"
                                                 << "新名";
    // Grouped by customer, the group column keeps its title 客户名称 even though 送货车牌 was renamed.
    QTest::newRow("customer group stays") << "送货车牌"
                                          << "送货统计报表(客户)"
                                          << "title:tjgrid:客户名称"
                                          << "客户名称";
    // Profit filters, like statistics filters, take the new name with a full-width colon.
    QTest::newRow("profit filter") << "送货车牌"
                                   << "profit"
                                   << "label:cpedit"
                                   << "新名：";
    QTest::newRow("profit grid") << "业务员"
                                 << "profit"
                                 << "title:lrgrid:业务员"
                                 << "新名";
    QTest::newRow("note modify") << "送货车牌"
                                 << "modify"
                                 << "label:shcp"
                                 << "新名";
    QTest::newRow("note modify payment") << "收款方式"
                                         << "modify"
                                         << "label:skfs"
                                         << "新名";
}

// A renamed header field shows under its new name wherever a window shows that field.
void TestScreenCaptions::renamedFieldsReachTheOtherWindows()
{
    QFETCH(QString, column);
    QFETCH(QString, window);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    TestDb t;
    ScreenCaptions captions = ScreenCaptions::load(t.db()).value();
    captions.setHeaderName(column, QStringLiteral("新名"));
    // The captions are stored before any window is built, because these windows get only the
    // context and must read the captions from the database.
    QVERIFY(captions.save(t.db()).ok());

    std::unique_ptr<QWidget> shown;
    if (window == "profit") {
        auto profit = std::make_unique<ProfitWindow>(t.ctx());
        // The profit window is prepared as for showing, without being shown, before its label is
        // read.
        profit->prepareForShow();
        shown = std::move(profit);
    } else if (window == "modify") {
        shown = std::make_unique<NoteModifyDialog>(t.ctx());
    } else {
        auto statistics = std::make_unique<StatisticsWindow>(t.ctx());
        // The window text must name a known report kind, since the result of kindFromText is
        // dereferenced directly; runReport must succeed so that tjgrid holds the report's columns.
        statistics->setKind(*statistics::kindFromText(window));
        QVERIFY(statistics->runReport());
        shown = std::move(statistics);
    }
    // The window is never shown, so the captions must already be in place after construction or
    // after the report run.
    QCOMPARE(targetText(*shown, target), expected);
}

QTEST_MAIN(TestScreenCaptions)
#include "tst_screencaptions.moc"
