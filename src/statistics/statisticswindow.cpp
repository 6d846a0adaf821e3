/*
 * Runs the delivery reports of the statistics window and prints customer statements from it. The
 * panel's boxes become a Filter, and setKind switches the report kind and which boxes are in
 * force. runReport builds the columns and starts the answer: the statement fills the SQL list
 * model and reads its footer sums through the background reader, while a total reads sums and rows
 * in one background job into the totals model. Every answer carries the ticket of the run that
 * asked for it, and takePart and takeAnswer drop answers of older or cleared runs. waitForResult
 * spins a local event loop so exporting and printing see the finished report.
 */
#include "statistics/statisticswindow.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/datebox.h"
#include "settings/applyscreencaptions.h"
#include "statistics/filterwidgets.h"
#include "statistics/statementbatch.h"
#include "statistics/statementcustomerdialog.h"
#include "statistics/statementprint.h"
#include "statistics/totalsmodel.h"
#include "store/appcontext.h"
#include "store/backgroundquery.h"
#include "store/screencaptions.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

using statistics::Kind;

namespace
{

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    // Parented, so the panel deletes it; each button gets an object name of its own.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

StatisticsWindow::StatisticsWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Ttj_Form"));
    setWindowTitle(QStringLiteral("送货统计报表"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto *layout = new QVBoxLayout(this);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(panel);
    auto *filters = new QHBoxLayout;
    m_fromEdit = filterwidgets::edit(panel, "fedit", 100);
    m_toEdit = filterwidgets::edit(panel, "tedit", 100);
    m_customerEdit = filterwidgets::edit(panel, "khedit", 160);
    m_plateEdit = filterwidgets::edit(panel, "cpEdit", 90);
    m_salespersonEdit = filterwidgets::edit(panel, "ywEdit", 90);
    m_productEdit = filterwidgets::edit(panel, "hpedit", 130);
    m_fromPicker = ui::datePickerFor(m_fromEdit, "fd", panel);
    m_toPicker = ui::datePickerFor(m_toEdit, "td", panel);
    m_customerList = filterwidgets::dropDown(panel, "skh", m_customerEdit);
    m_plateList = filterwidgets::dropDown(panel, "scp", m_plateEdit);
    m_salespersonList = filterwidgets::dropDown(panel, "syw", m_salespersonEdit);
    m_productList = filterwidgets::dropDown(panel, "shp", m_productEdit);
    filterwidgets::addField(filters, QStringLiteral("日期 从："), m_fromEdit, m_fromPicker);
    filterwidgets::addField(filters, QStringLiteral("到："), m_toEdit, m_toPicker);
    m_dateHint = new QLabel(QStringLiteral("（此报表统计全部日期）"), panel);
    m_dateHint->setObjectName(QStringLiteral("dateHint"));
    filters->addWidget(m_dateHint);
    filterwidgets::addField(filters, QStringLiteral("客户名称："), m_customerEdit, m_customerList);
    filterwidgets::addField(filters, QStringLiteral("车牌："), m_plateEdit, m_plateList);
    filterwidgets::addField(filters, QStringLiteral("业务员："), m_salespersonEdit, m_salespersonList);
    filterwidgets::addField(filters, QStringLiteral("产品名称："), m_productEdit, m_productList);
    filters->addStretch(1);
    panelLayout->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    auto *run = button(panel, "tbtn", QStringLiteral("确定 &T"));
    auto *choose = button(panel, "BitBtn1", QStringLiteral("选择报表&R"));
    m_printButton = button(panel, "pdzbtn", QStringLiteral("打印对账单&P"));
    auto *batchButton = m_batchButton = button(panel, "pldzdbtn", QStringLiteral("批量对账单"));
    auto *exportButton = button(panel, "BitBtn2", QStringLiteral("导出Excel"));
    auto *close = button(panel, "BitBtn4", QStringLiteral("关闭 &X"));
    auto *kindMenu = new QMenu(choose);
    kindMenu->setObjectName(QStringLiteral("reportMenu"));
    // Each menu item captures its kind, so choosing one switches the report and runs it at once
    // with the current boxes.
    for (Kind k : statistics::menuOrder())
        connect(kindMenu->addAction(statistics::menuText(k)), &QAction::triggered, this, [this, k] {
            setKind(k);
            runReport();
        });
    choose->setMenu(kindMenu);
    auto *printMenu = new QMenu(m_printButton);
    printMenu->setObjectName(QStringLiteral("printMenu"));
    connect(printMenu->addAction(QStringLiteral("对账单1")), &QAction::triggered, this,
            &StatisticsWindow::printStatement);
    m_printButton->setMenu(printMenu);
    auto *batchMenu = new QMenu(batchButton);
    batchMenu->setObjectName(QStringLiteral("batchMenu"));
    // Both batch items lead to printStatements; the flag picks one combined PDF over a file per
    // customer.
    connect(batchMenu->addAction(QStringLiteral("每个客户一个 PDF 文件…")), &QAction::triggered, this,
            [this] { printStatements(false); });
    connect(batchMenu->addAction(QStringLiteral("全部合并成一个 PDF 文件…")), &QAction::triggered, this,
            [this] { printStatements(true); });
    batchButton->setMenu(batchMenu);
    m_kindLabel = new QLabel(panel);
    m_kindLabel->setObjectName(QStringLiteral("Ptype"));
    m_kindLabel->hide();
    for (QPushButton *b : {run, choose, m_printButton, batchButton, exportButton, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_kindLabel);
    panelLayout->addLayout(buttons);
    layout->addWidget(panel);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_grid = new DataGrid(m_pages);
    m_grid->setObjectName(QStringLiteral("tjgrid"));
    m_grid->setReadOnlyGrid(true);
    m_grid->setMessenger(m_ctx.messenger());
    // Two models take turns on the grid: m_model holds the statement's lines and m_totals the
    // totals; runReport swaps in whichever the kind needs.
    m_model = new SqlListModel(m_ctx.db(), this);
    // The statement lists by date, note and line: one place for every line.
    m_model->setTotalOrder(true);
    m_totals = new TotalsModel(this);
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setDefaultSectionSize(25);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The lambda reads m_sums each time the footer is refreshed, so showSums only has to call
    // refreshFooter after m_sums changes.
    m_grid->setFooterSource([this]() -> Result<QVariantMap> { return m_sums; });
    // While the totals model sorts, the first status slot says so after the kind's name.
    connect(m_totals, &TotalsModel::sortingChanged, this, [this](bool sorting) {
        m_status[0]->setText(statistics::kindText(m_kind) +
                             (sorting ? QStringLiteral("（排序中…）") : QString()));
    });
    m_pages->addTab(m_grid, QStringLiteral("统计资料"));
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's position is mapped to screen coordinates for the popup; showColumnMenu does
    // nothing outside the statement.
    connect(m_grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showColumnMenu(m_grid->horizontalHeader()->mapToGlobal(at)); });

    auto *chartPage = new QWidget(m_pages);
    auto *chartLayout = new QVBoxLayout(chartPage);
    auto *chartTop = new QHBoxLayout;
    m_chartTitle = new QLabel(chartPage);
    m_chartTitle->setObjectName(QStringLiteral("charTitle"));
    QFont big = m_chartTitle->font();
    big.setPointSize(14);
    big.setBold(true);
    m_chartTitle->setFont(big);
    auto *printChartButton = button(chartPage, "BitBtn7", QStringLiteral("打印统计图&G"));
    chartTop->addWidget(m_chartTitle, 1, Qt::AlignCenter);
    chartTop->addWidget(printChartButton);
    chartLayout->addLayout(chartTop);
    m_chart = new QChart;
    m_chart->legend()->hide();
    // The view takes ownership of the chart, as QChartView does with a chart it is given.
    m_chartView = new QChartView(m_chart, chartPage);
    m_chartView->setObjectName(QStringLiteral("DBChart1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    chartLayout->addWidget(m_chartView, 1);
    m_pages->addTab(chartPage, QStringLiteral("统计资料图形"));
    layout->addWidget(m_pages, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Each slot of m_status gets a label: the first shows the kind, the next two the 数量 and 金额
    // totals written by showSums.
    for (QLabel *&l : m_status) {
        l = new QLabel(status);
        status->addWidget(l, 1);
    }
    layout->addWidget(status);

    connect(run, &QPushButton::clicked, this, &StatisticsWindow::runReport);
    // Export needs a finished report: runReport refuses on a bad date, and waitForResult must
    // return with the answer in before the grid is written.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (runReport() && waitForResult())
            filterwidgets::exportTitled(this, m_ctx.messenger(), *m_grid, statistics::kindText(m_kind));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(printChartButton, &QPushButton::clicked, this, &StatisticsWindow::printChart);

    // Setting the kind first puts the date boxes in the right state before the captions are
    // applied to the window.
    setKind(Kind::Statement);
    if (const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db()); captions)
        applyScreenCaptions(captions.value(), *this);
}

StatisticsWindow::~StatisticsWindow() = default;

// Runs before the window is shown: the date pickers are reset with today's date, and each
// drop-down gets its lookup query, built for this connection's dialect so SQLite gets its index
// hint.
void StatisticsWindow::prepareForShow()
{
    filterwidgets::resetPickers(m_fromPicker, m_toPicker, m_ctx.today(), m_fromEdit, m_toEdit);
    const QSqlDatabase db = m_ctx.db();
    using statistics::Lookup;
    const SqlDialect dialect = SqlDialect::of(db);
    filterwidgets::fillOnOpen(m_customerList, db, statistics::lookupQuery(Lookup::Customer, dialect));
    filterwidgets::fillOnOpen(m_plateList, db, statistics::lookupQuery(Lookup::Plate, dialect));
    filterwidgets::fillOnOpen(m_salespersonList, db, statistics::lookupQuery(Lookup::Salesperson, dialect));
    filterwidgets::fillOnOpen(m_productList, db, statistics::lookupQuery(Lookup::Product, dialect));
}

void StatisticsWindow::setKind(Kind kind)
{
    // Only records the kind and updates the panel; the report runs when runReport is called.
    m_kind = kind;
    m_kindLabel->setText(statistics::kindText(kind));
    // Statement printing is enabled only for the statement kind; the batch button follows the date
    // boxes below.
    m_printButton->setEnabled(statistics::isStatement(kind));
    m_status[0]->setText(statistics::kindText(kind));
    // The overall totals take every date; boxes that look in force would be read as a period.
    const bool dated = statistics::takesDateRange(kind);
    const QString hint = dated ? QString() : QStringLiteral("此报表统计全部日期，不按日期筛选。");
    // The batch statements take their period from the same boxes.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_fromEdit, m_toEdit, m_fromPicker, m_toPicker, m_batchButton}) {
        w->setEnabled(dated);
        w->setToolTip(hint);
    }
    m_dateHint->setToolTip(hint);
    m_dateHint->setVisible(!dated);
}

statistics::Filter StatisticsWindow::currentFilter(bool *ok)
{
    // *ok turns false only when a date box does not read; the filter then comes back empty, with
    // the warning already shown. exactCustomer is never set here.
    statistics::Filter f;
    *ok = true;
    // Greyed-out boxes are not read: what they hold cannot refuse a report that takes no dates.
    if (statistics::takesDateRange(m_kind)) {
        const Result<DateRange> range = readDateRange(m_fromEdit->text(), m_toEdit->text(),
                                                      QStringLiteral("日期 从"), QStringLiteral("到"));
        *ok = range.ok();
        if (!range) {
            m_ctx.messenger().warn(range.error());
            return f;
        }
        f.range = range.value();
    }
    f.customer = m_customerEdit->text();
    f.plate = m_plateEdit->text();
    f.salesperson = m_salespersonEdit->text();
    f.product = m_productEdit->text();
    return f;
}

void StatisticsWindow::buildColumns()
{
    // Captions are reloaded on every build; when they cannot be read the columns keep their own
    // titles.
    const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db());
    QList<GridColumn> columns;
    const QStringList visible = statistics::visibleFields(m_kind);
    // Every field comes in, hidden unless visibleFields lists it for the kind.
    const auto col = [&](const QString &field, const QString &title, int width) {
        GridColumn c(field, title, width);
        c.hidden(!visible.contains(field));
        return c;
    };
    if (statistics::isStatement(m_kind)) {
        const QList<GridColumn> all{
            col(QStringLiteral("日期2"), QStringLiteral("日期"), 85).footerText(QStringLiteral("合计：")),
            col(QStringLiteral("送货单号"), {}, 100),
            col(QStringLiteral("客户名称"), QStringLiteral("客户名称"), 160),
            col(QStringLiteral("月份"), {}, 60),
            col(QStringLiteral("送货车牌"), {}, 80),
            col(QStringLiteral("业务员"), {}, 70),
            col(QStringLiteral("订单号码"), QStringLiteral("订单编号"), 90),
            col(QStringLiteral("采购单号"), QStringLiteral("订单号"), 90),
            col(QStringLiteral("商品编号"), {}, 90),
            col(QStringLiteral("名称"), {}, 120),
            col(QStringLiteral("单位"), {}, 45),
            col(QStringLiteral("规格型号"), QStringLiteral("纸质"), 90),
            col(QStringLiteral("售价"), QStringLiteral("纸板单价"), 70),
            col(QStringLiteral("长"), {}, 45),
            col(QStringLiteral("宽"), {}, 45),
            col(QStringLiteral("高"), {}, 45),
            col(QStringLiteral("数量"), {}, 70).footerSum(),
            col(QStringLiteral("面积"), {}, 60),
            col(QStringLiteral("平方价"), QStringLiteral("单价"), 60),
            col(QStringLiteral("单位数量"), QStringLiteral("版费"), 60),
            col(QStringLiteral("金额"), {}, 90).footerSum().decimals(2),
            col(QStringLiteral("备注"), {}, 120)};
        // The columns shown come first, in the order a statement reads; the clerk's own choice
        // from the titles' menu stands over the first one.
        for (const QString &field : visible)
            for (const GridColumn &c : all)
                if (c.field() == field)
                    columns << c;
        // For example, a 送货车牌 the clerk ticked is shown but keeps its place among the hidden
        // columns, after 备注 and 月份.
        for (const GridColumn &c : all)
            if (!visible.contains(c.field()))
                columns << c;
        for (GridColumn &c : columns)
            if (m_statementChoice.contains(c.field()))
                c.hidden(!m_statementChoice.value(c.field()));
    } else {
        // Only the plate and salesperson titles can be renamed by the captions; a blank caption
        // keeps the default title.
        QString group = statistics::groupTitle(m_kind);
        // A report by plate or salesperson heads its group column with the field's new name.
        if (captions && (group == u"送货车牌" || group == u"业务员"))
            if (const QString renamed = captions.value().headerName(group).trimmed(); !renamed.isEmpty())
                group = renamed;
        columns << col(QStringLiteral("客户名称"), group.isEmpty() ? QStringLiteral("客户名称") : group, 200)
                       .footerText(QStringLiteral("合计："))
                << col(QStringLiteral("月份"), QStringLiteral("月份"), 80)
                << col(QStringLiteral("数量"), {}, 100).footerSum()
                << col(QStringLiteral("金额"), {}, 120).footerSum().decimals(2);
        // The month report hides 客户名称, so the 合计： label moves to 月份, the second column.
        if (m_kind == Kind::Month)
            columns[1].footerText(QStringLiteral("合计："));
    }
    m_grid->setColumns(columns);
    // Applied again after the columns are replaced, so the captions reach the new columns too.
    if (captions)
        applyScreenCaptions(captions.value(), *this);
}

void StatisticsWindow::showColumnMenu(const QPoint &globalPos)
{
    if (!statistics::isStatement(m_kind))
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("columnMenu"));
    for (const GridColumn &c : m_grid->columns()) {
        // The title without its '|' characters, or the field where a column has no title of its
        // own.
        QAction *a =
            menu.addAction(c.title().isEmpty() ? c.field() : QString(c.title()).remove(QLatin1Char('|')));
        a->setCheckable(true);
        a->setChecked(!c.isHidden());
        a->setData(c.field());
    }
    // A checkable action has already flipped when triggered fires, so isChecked is the state the
    // clerk chose.
    connect(&menu, &QMenu::triggered, this,
            [this](QAction *a) { showStatementColumn(a->data().toString(), a->isChecked()); });
    menu.exec(globalPos);
}

void StatisticsWindow::showStatementColumn(const QString &field, bool shown)
{
    // Remembered across runs: buildColumns applies m_statementChoice after the kind's defaults.
    m_statementChoice.insert(field, shown);
    m_grid->setColumnShown(field, shown);
}

// Returns true once a run has started, not when it has finished; callers that need the rows follow
// it with waitForResult.
bool StatisticsWindow::runReport()
{
    bool ok = false;
    const statistics::Filter filter = currentFilter(&ok);
    if (!ok) {
        // A bad date clears the last result so an old grid is not read as the answer to the new
        // boxes.
        clearResult();
        return false;
    }
    const SqlDialect dialect = SqlDialect::of(m_ctx.db());
    const SqlText q = statistics::reportQuery(m_kind, filter, dialect);
    buildColumns();
    if (statistics::isStatement(m_kind)) {
        if (m_grid->model() != m_model)
            m_grid->setModel(m_model);
        // The lines are set on the list model here; the footer sums are started separately through
        // the reader.
        if (Status s = m_model->setQuery(q.sql, q.bindings); !s) {
            clearResult();
            m_ctx.messenger().error(s.error());
            return false;
        }
        startSums(statistics::statementSums(filter, dialect));
    } else {
        // The totals table is emptied before the model is swapped in, so the last run's rows do
        // not show while the job runs.
        m_totals->setTable({});
        if (m_grid->model() != m_totals)
            m_grid->setModel(m_totals);
        startTotals(filter);
    }
    // A quick answer is shown at once rather than after a flash of 计算中….
    waitForResult(30);
    return true;
}

void StatisticsWindow::ensureReader()
{
    // The reader is made on first use and kept; a failure is shown only if it belongs to the
    // current run.
    if (m_reader)
        return;
    m_reader = new BackgroundQuery(m_ctx.db(), this);
    connect(m_reader, &BackgroundQuery::finished, this, &StatisticsWindow::takeAnswer);
    connect(m_reader, &BackgroundQuery::partial, this, &StatisticsWindow::takePart);
    connect(m_reader, &BackgroundQuery::failed, this, [this](quint64 ticket, const QString &message) {
        if (ticket != m_ticket)
            return;
        clearResult();
        m_ctx.messenger().error(message);
    });
}

void StatisticsWindow::startSums(const SqlText &query)
{
    ensureReader();
    // m_sums is cleared and m_pending set before the run starts, so showSums writes 计算中… until the
    // answer comes; m_readingTotals false tells takeAnswer to read two plain values.
    m_sums.clear();
    m_pending = true;
    m_readingTotals = false;
    m_ticket = m_reader->run(query.sql, query.bindings);
    showSums();
}

void StatisticsWindow::startTotals(const statistics::Filter &filter)
{
    ensureReader();
    m_sums.clear();
    m_pending = true;
    m_readingTotals = true;
    m_firstScreenShown = false;
    // The kind and filter are copied into the job, so it does not read the window's members while
    // it runs.
    const Kind kind = m_kind;
    // The sums first (a few thousand kept rows), then the rows page by page with the first screen
    // handed over as soon as it is complete.
    m_ticket =
        m_reader->runJob([kind, filter](const QSqlDatabase &db, const BackgroundQuery::Publish &publish,
                                        const BackgroundQuery::Wanted &wanted) {
            BackgroundQuery::JobOutcome out;
            const Result<QVariantMap> sums = statistics::readTotalSums(db, kind, filter, &out.interrupted);
            if (!sums) {
                out.answer = sums.status();
                return out;
            }
            // The first publish is a QVariantMap of sums; later ones are SharedTotals, and
            // takePart tells them apart by type.
            publish(sums.value());
            Result<statistics::SharedTotals> table = statistics::readTotals(
                db, kind, filter,
                [&publish](const statistics::SharedTotals &first) {
                    publish(QVariant::fromValue(first));
                    return true;
                },
                {200, 500, wanted}, &out.interrupted);
            // A failure of either read becomes the job's answer status; out.interrupted is passed
            // to both reads.
            if (!table)
                out.answer = table.status();
            else
                out.answer = QVariant::fromValue(table.value());
            return out;
        });
    showSums();
}

void StatisticsWindow::takePart(quint64 ticket, const QVariant &part)
{
    // Parts of an older run, or of a run cleared since, are dropped.
    if (ticket != m_ticket || !m_pending)
        return;
    if (part.typeId() == QMetaType::QVariantMap) {
        m_sums = part.toMap();
    } else {
        // The first screen of rows replaces the table; takeAnswer then extends it rather than
        // setting it again.
        m_firstScreenShown = true;
        m_totals->setTable(part.value<statistics::SharedTotals>());
    }
    showSums();
}

void StatisticsWindow::takeAnswer(quint64 ticket, const QVariantList &answer)
{
    if (ticket != m_ticket || !m_pending)
        return;
    // Only the first answer of the current run is taken: m_pending turns false here.
    m_pending = false;
    if (m_readingTotals) {
        const statistics::SharedTotals table = answer.value(0).value<statistics::SharedTotals>();
        if (m_firstScreenShown)
            m_totals->extendTo(table);
        else
            m_totals->setTable(table);
        // The rows read are what the footer adds up, should a save have come between the two reads.
        if (table)
            m_sums = table->footer();
        if (statistics::hasChart(m_kind))
            updateChart();
    } else {
        // The statement's sums query returns one row of 数量 then 金额, which arrive as the answer's
        // first two values.
        m_sums = {{QStringLiteral("数量"), answer.value(0)}, {QStringLiteral("金额"), answer.value(1)}};
    }
    showSums();
}

bool StatisticsWindow::busy() const
{
    // Busy while an answer is due or the totals model is still sorting.
    return m_pending || m_totals->sorting();
}

bool StatisticsWindow::screenShown() const
{
    // True once sums are in and either the run has finished, the totals already have rows, or the
    // run is the statement's.
    return !m_sums.isEmpty() && (!m_pending || m_totals->rowCount() > 0 || !m_readingTotals);
}

bool StatisticsWindow::waitForResult(int ms)
{
    // Nothing is due: the run has already finished or been cleared.
    if (!m_pending)
        return true;
    QEventLoop loop;
    const auto quit = [&loop] { loop.quit(); };
    // m_pending is only set by startSums and startTotals, which make the reader first, so m_reader
    // exists here. Queued connections post the quit as an event the loop handles after the signal
    // has reached the window's own slots connected earlier.
    const QMetaObject::Connection a =
        connect(m_reader, &BackgroundQuery::finished, &loop, quit, Qt::QueuedConnection);
    const QMetaObject::Connection b =
        connect(m_reader, &BackgroundQuery::failed, &loop, quit, Qt::QueuedConnection);
    const QMetaObject::Connection c =
        connect(m_totals, &TotalsModel::sortingChanged, &loop, quit, Qt::QueuedConnection);
    // With a limit the loop runs at most once and leaves on the first of an answer, a failure, a
    // change in sorting or the timer, so runReport's 30 waits that long at most. A negative ms
    // loops until nothing is due.
    if (ms >= 0)
        QTimer::singleShot(ms, &loop, quit);
    while (m_pending || m_totals->sorting()) {
        // User input is held back so the clerk cannot start another run inside the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (ms >= 0)
            break;
    }
    disconnect(a);
    disconnect(b);
    disconnect(c);
    // False when the time ran out with the answer still due.
    return !m_pending && !m_totals->sorting();
}

void StatisticsWindow::showSums()
{
    m_grid->refreshFooter();
    const auto line = [this](const QString &caption, const QString &field) -> QString {
        return caption +
               (m_sums.isEmpty() && m_pending ? QStringLiteral("计算中…") : m_grid->footerText(field));
    };
    m_status[1]->setText(line(QStringLiteral("数量合计："), QStringLiteral("数量")));
    m_status[2]->setText(line(QStringLiteral("金额合计："), QStringLiteral("金额")));
}

void StatisticsWindow::clearResult()
{
    // Cancelling leaves m_ticket as it is; a late answer is still dropped because m_pending is now
    // false.
    if (m_reader)
        m_reader->cancel();
    m_pending = false;
    m_sums.clear();
    m_model->clearQuery();
    m_totals->setTable({});
    m_grid->refreshFooter();
    m_status[1]->clear();
    m_status[2]->clear();
    clearChart();
}

void StatisticsWindow::clearChart()
{
    m_chart->removeAllSeries();
    // Removed axes are no longer the chart's: each run would leave its old ones behind.
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
}

void StatisticsWindow::updateChart()
{
    m_chartTitle->setText(statistics::kindText(m_kind));
    clearChart();
    // One bar per month: a report by customer and month adds the customers of a month together.
    auto *set = new QBarSet(QStringLiteral("金额"));
    QStringList months;
    // top is the largest monthly amount; with no months, or only zero amounts, it stays 0 and the
    // axis runs from 0 to 1.
    double top = 0;
    const statistics::SharedTotals table = m_totals->table();
    for (const statistics::MonthTotal &t : table ? table->months() : QList<statistics::MonthTotal>()) {
        months << t.month;
        *set << t.amount;
        top = std::max(top, t.amount);
    }
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    // Enough digits for a whole amount with its cents; the default six would round 123456.78.
    series->setLabelsPrecision(12);
    // The theme writes bar labels in white, meant for inside the bar: above it, on the white plot,
    // they cannot be seen.
    set->setLabelColor(Qt::black);
    m_chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(months);
    m_chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // Room above the highest bar for its label, then ticks on round steps (1, 2 or 5 times a power
    // of ten) so that the scale reads 0, 500, 1000 rather than 0, 371, 742.
    auto *y = new QValueAxis;
    // For a top of 371 the range starts as 0 to 408.1 before applyNiceNumbers rounds it.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->applyNiceNumbers();
    // Tick spacing comes from the rounded range; std::max keeps the divisor at 1 or more when
    // there are fewer than two ticks.
    const double step = (y->max() - y->min()) / std::max(1, y->tickCount() - 1);
    // A step of 100 prints whole numbers, 0.25 one decimal, 0.05 two.
    y->setLabelFormat(step >= 1     ? QStringLiteral("%.0f")
                      : step >= 0.1 ? QStringLiteral("%.1f")
                                    : QStringLiteral("%.2f"));
    m_chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void StatisticsWindow::printChart()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印统计图"));
    // Each paintRequested renders the chart view, as it currently stands, onto the printer in
    // landscape.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        QPainter painter(p);
        m_chartView->render(&painter);
    });
    preview.exec();
}

Status StatisticsWindow::exportTo(const QString &path)
{
    // The same run and wait as the export button, but to a given path without a dialog; an
    // unfinished run fails rather than writing a partial grid.
    if (!runReport() || !waitForResult())
        return Status::failure(QStringLiteral("统计没有完成。"));
    return filterwidgets::writeTitledXlsx(*m_grid, statistics::kindText(m_kind), path);
}

void StatisticsWindow::printStatement()
{
    bool ok = false;
    const statistics::Filter filter = currentFilter(&ok);
    // runReport reads the boxes again and refreshes the grid; the print builds its own copy of the
    // statement query from this filter.
    if (!ok || !runReport())
        return;
    Report report;
    // The header names the customer from the box as typed, looks it up by exact name, and takes
    // its month from the to date.
    const statementprint::Header header =
        statementprint::header(m_ctx.db(), m_customerEdit->text(), filter.range.to);
    if (Status s = statementprint::prepare(
            report, m_ctx.db(), statistics::reportQuery(m_kind, filter, SqlDialect::of(m_ctx.db())), header);
        !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    Result<RenderedDocument> doc = report.build();
    if (!doc) {
        m_ctx.messenger().error(doc.error());
        return;
    }
    // When m_previewHook is set, the built document goes to it instead of the preview dialog.
    if (m_previewHook) {
        m_previewHook(doc.value());
        return;
    }
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    preview.setExportFileName(QStringLiteral("客户对账单.pdf"));
    preview.exec();
}

void StatisticsWindow::printStatements(bool combined)
{
    // The boxes are read directly; the batch button is disabled for kinds without dates, so this
    // runs only with them in force.
    const Result<DateRange> range =
        readDateRange(m_fromEdit->text(), m_toEdit->text(), QStringLiteral("日期 从"), QStringLiteral("到"));
    if (!range) {
        m_ctx.messenger().warn(range.error());
        return;
    }
    // A batch needs both ends: one box alone gives a range that applies to nothing.
    if (!range.value().applies()) {
        m_ctx.messenger().warn(QStringLiteral("请先填写对账单的起止日期。"));
        return;
    }
    const Result<QStringList> customers = statementbatch::customersWithNotes(m_ctx.db(), range.value());
    if (!customers) {
        m_ctx.messenger().error(customers.error());
        return;
    }
    if (customers.value().isEmpty()) {
        m_ctx.messenger().inform(QStringLiteral("这段日期内没有送货单，没有要生成的对账单。"));
        return;
    }
    // The clerk ticks which of those customers get a statement; cancelling stops the batch.
    StatementCustomerDialog chooser(customers.value(), this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    statementbatch::Request request;
    request.range = range.value();
    request.customers = chooser.tickedCustomers();
    // m_chooseTarget replaces the file dialogs when set; a combined batch asks for one PDF file,
    // otherwise for a folder that holds a file per customer.
    const TargetChooser choose = m_chooseTarget ? m_chooseTarget : [](QWidget *parent, bool oneFile) {
        return oneFile ? QFileDialog::getSaveFileName(parent, QStringLiteral("保存对账单"),
                                                      QStringLiteral("客户对账单.pdf"),
                                                      QStringLiteral("PDF 文件 (*.pdf)"))
                       : QFileDialog::getExistingDirectory(parent, QStringLiteral("选择保存对账单的文件夹"));
    };
    const QString target = choose(this, combined);
    // An empty answer means the dialog was cancelled.
    if (target.isEmpty())
        return;
    (combined ? request.combinedPdf : request.folder) = target;

    // A range of 0 to 0 shows a busy bar until the first callback sets the real maximum; a minimum
    // duration of 0 shows the dialog at once.
    QProgressDialog progress(QStringLiteral("正在生成对账单…"), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("statementProgress"));
    progress.setWindowTitle(QStringLiteral("批量对账单"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const Result<statementbatch::Outcome> done =
        statementbatch::print(m_ctx.db(), request, [&progress](int n, int total) {
            // Called with the count done and the total; processEvents keeps the dialog painting
            // and its cancel button live, and returning false asks the batch to stop.
            progress.setMaximum(total);
            progress.setValue(n);
            progress.setLabelText(QStringLiteral("已生成 %1 / %2 份对账单…").arg(n).arg(total));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    if (!done) {
        m_ctx.messenger().error(done.error());
        return;
    }
    const statementbatch::Outcome &o = done.value();
    // A cancelled batch reports only what was written; a finished one also counts the customers
    // skipped for having no notes.
    QString text = o.cancelled ? QStringLiteral("已取消：已生成 %1 份对账单。").arg(o.written)
                               : QStringLiteral("已生成 %1 份对账单，跳过没有送货单的客户 %2 个。")
                                     .arg(o.written)
                                     .arg(o.skippedEmpty);
    // The folder or file path is added only when something was written.
    if (o.written > 0)
        text += QStringLiteral("\n保存在：%1").arg(QDir::toNativeSeparators(target));
    m_ctx.messenger().inform(text);
}
