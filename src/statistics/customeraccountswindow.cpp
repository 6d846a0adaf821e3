/*
 * A dialog with two tabs, per-customer accounts and debts by age, each shown in a read-only
 * DataGrid over its own SqlListModel. prepareForShow resets the date pickers and fills the
 * customer list. run reads the boxes, builds both queries, loads both models, refreshes the
 * footers and records the dates for the printouts. Export and print act on whichever tab is shown,
 * through currentGrid, currentTitle and printHeading.
 */
#include "statistics/customeraccountswindow.h"

#include "platform/core/datetext.h"
#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "statistics/accountsquery.h"
#include "statistics/filterwidgets.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// The footer sums run on the model's own SELECT and bindings. Before any query is set, the footer
// is an empty map and no query runs. ctx is captured by reference, so the AppContext must outlive
// the grid.
DataGrid *listGrid(QWidget *parent, const char *name, SqlListModel *model, AppContext &ctx,
                   const QStringList &sums)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setReadOnlyGrid(true);
    grid->setMessenger(ctx.messenger());
    grid->setModel(model);
    grid->setFooterSource([model, &ctx, sums]() -> Result<QVariantMap> {
        if (model->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(ctx.db(), model->selectText(), model->bindings(), sums);
    });
    // Every other row in money green, as the accounts have always been shown.
    grid->setRowTint([](int row) { return row % 2 ? QColor(0xC0, 0xDC, 0xC0) : QColor(); });
    return grid;
}

} // namespace

CustomerAccountsWindow::CustomerAccountsWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TkhzkForm"));
    setWindowTitle(QStringLiteral("客户账款统计"));
    ui::resizeWithinScreen(*this, QSize(820, 560));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_fromEdit = filterwidgets::edit(this, "Fqedit", 100);
    m_toEdit = filterwidgets::edit(this, "TqEdit", 100);
    m_customerEdit = filterwidgets::edit(this, "khedit", 180);
    m_fromPicker = ui::datePickerFor(m_fromEdit, "sfd", this);
    m_toPicker = ui::datePickerFor(m_toEdit, "std", this);
    m_customerList = filterwidgets::dropDown(this, "skh", m_customerEdit);
    filterwidgets::addField(filters, QStringLiteral("日期从"), m_fromEdit, m_fromPicker);
    filterwidgets::addField(filters, QStringLiteral("到"), m_toEdit, m_toPicker);
    filterwidgets::addField(filters, QStringLiteral("客户"), m_customerEdit, m_customerList);
    filters->addStretch(1);
    layout->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("确定 &T"), this);
    run->setObjectName(QStringLiteral("BitBtn1"));
    auto *exportButton = new QPushButton(QStringLiteral("导出 &Excel"), this);
    exportButton->setObjectName(QStringLiteral("BitBtn6"));
    auto *print = new QPushButton(QStringLiteral("打印 &P"), this);
    print->setObjectName(QStringLiteral("printButton"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("BitBtn7"));
    for (QPushButton *b : {run, exportButton, print, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("accountPages"));
    m_accounts = new SqlListModel(m_ctx.db(), this);
    m_ageing = new SqlListModel(m_ctx.db(), this);
    m_accountsGrid =
        listGrid(m_pages, "zkgrid", m_accounts, m_ctx,
                 {QStringLiteral("总金额"), QStringLiteral("已收金额"), QStringLiteral("欠款金额")});
    m_accountsGrid->setColumns(
        {GridColumn(QStringLiteral("客户名称"), {}, 240).footerText(QStringLiteral("合计")),
         GridColumn(QStringLiteral("总金额"), {}, 120).footerSum().decimals(2),
         GridColumn(QStringLiteral("已收金额"), {}, 120).footerSum().decimals(2),
         GridColumn(QStringLiteral("欠款金额"), {}, 120).footerSum().decimals(2)});
    // The footer sums every ageing field except the first, 客户名称: that is, 欠款金额 and the four age
    // buckets.
    QStringList ageingSums = accounts::ageingFields();
    ageingSums.removeFirst();
    m_ageingGrid = listGrid(m_pages, "ageingGrid", m_ageing, m_ctx, ageingSums);
    QList<GridColumn> ageingColumns;
    // Fields and titles pair by index; both lists hold six entries. Column 0 is the wide customer
    // name with the 合计 label, and the rest are summed with two decimals.
    for (int i = 0; i < accounts::ageingFields().size(); ++i) {
        GridColumn c(accounts::ageingFields()[i], accounts::ageingTitles()[i], i == 0 ? 240 : 100);
        if (i == 0)
            c.footerText(QStringLiteral("合计"));
        else
            c.footerSum().decimals(2);
        ageingColumns << c;
    }
    m_ageingGrid->setColumns(ageingColumns);
    // The ageing page says on its face which notes it counts, so that its debts beside the
    // period's accounts are not read as a contradiction.
    auto *ageingPage = new QWidget(m_pages);
    auto *ageingLayout = new QVBoxLayout(ageingPage);
    ageingLayout->setContentsMargins(0, 0, 0, 0);
    m_ageingHint = new QLabel(ageingPage);
    m_ageingHint->setObjectName(QStringLiteral("ageingHint"));
    m_ageingHint->setWordWrap(true);
    // The grid was created under m_pages; moving it into ageingPage puts the hint above it on the
    // same tab.
    m_ageingGrid->setParent(ageingPage);
    ageingLayout->addWidget(m_ageingHint);
    ageingLayout->addWidget(m_ageingGrid, 1);
    // Before the first run, the hint names the 到 box instead of a date.
    showAgeingDate(std::nullopt);
    m_pages->addTab(m_accountsGrid, QStringLiteral("账款统计"));
    m_pages->addTab(ageingPage, QStringLiteral("账龄分析"));
    layout->addWidget(m_pages, 1);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->showMessage(QStringLiteral("账龄按送货日期算到“到”的日期（未填则到今天），作废单不计。"));
    layout->addWidget(status);

    // The bool that run returns is dropped here; a failure has already been shown through the
    // messenger.
    connect(run, &QPushButton::clicked, this, &CustomerAccountsWindow::run);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { filterwidgets::exportTitled(this, m_ctx.messenger(), *currentGrid(), currentTitle()); });
    connect(print, &QPushButton::clicked, this,
            [this] { filterwidgets::printGrid(this, *currentGrid(), printHeading()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void CustomerAccountsWindow::prepareForShow()
{
    // The pickers move to the last 30 days on every showing, but the text boxes are prefilled only
    // the first time.
    filterwidgets::resetPickers(m_fromPicker, m_toPicker, m_ctx.today(), m_fromEdit, m_toEdit);
    filterwidgets::fill(m_customerList, m_ctx.db(),
                        QStringLiteral("SELECT DISTINCT 客户名称 FROM shd ORDER BY 客户名称"));
}

void CustomerAccountsWindow::showAgeingDate(const std::optional<QDate> &asOf)
{
    const QString until = asOf ? datetext::iso(*asOf) : QStringLiteral("“到”的日期（未填则到今天）");
    m_ageingHint->setText(QStringLiteral("账龄分析只算到%1：列出截至该日所有未收的欠款，"
                                         "不受“日期从”限制，所以可与同一条件下的账款统计不同。作废单不计。")
                              .arg(until));
}

DataGrid *CustomerAccountsWindow::currentGrid() const
{
    // Index 1 is the ageing tab, added second. Any other index, including -1 with no tab, gives
    // the accounts grid.
    return m_pages->currentIndex() == 1 ? m_ageingGrid : m_accountsGrid;
}

QString CustomerAccountsWindow::currentTitle() const
{
    return m_pages->currentIndex() == 1 ? QStringLiteral("客户账龄分析表") : QStringLiteral("客户账款统计表");
}

filterwidgets::PrintHeading CustomerAccountsWindow::printHeading() const
{
    filterwidgets::PrintHeading h;
    h.company = SettingsRecord::load(m_ctx.db()).text(QStringLiteral("中文名称"));
    h.title = currentTitle();
    // Both texts are empty before the first successful run, and gridPrintHtml then prints no date
    // line.
    h.asOf = m_pages->currentIndex() == 1 ? m_ageingAsOf : m_accountsPeriod;
    return h;
}

bool CustomerAccountsWindow::run()
{
    // A date text that does not read stops the run with a warning, before any model is touched.
    const Result<DateRange> range = readDateRange(m_fromEdit->text(), m_toEdit->text());
    if (!range) {
        m_ctx.messenger().warn(range.error());
        return false;
    }
    const SqlText list =
        accounts::customerAccounts(range.value(), m_customerEdit->text(), SqlDialect::of(m_ctx.db()));
    // With 到 empty, the ageing counts up to the context's today.
    const QDate asOf = range.value().to.value_or(m_ctx.today());
    const SqlText aged = accounts::ageing(asOf, m_customerEdit->text(), SqlDialect::of(m_ctx.db()));
    // The ageing query loads only after the accounts query succeeds. Either failure returns before
    // the footers, the hint and the saved dates change.
    Status s = m_accounts->setQuery(list.sql, list.bindings);
    if (s)
        s = m_ageing->setQuery(aged.sql, aged.bindings);
    if (!s) {
        m_ctx.messenger().error(s.error());
        return false;
    }
    m_accountsGrid->refreshFooter();
    m_ageingGrid->refreshFooter();
    showAgeingDate(asOf);
    // The dates the figures were read for, not what the boxes hold by the time of printing.
    const QString to = datetext::iso(asOf);
    m_ageingAsOf = QStringLiteral("截至 %1").arg(to);
    // With a range, the accounts heading reads "日期：<from> 至 <to>", where to is the 到 date or
    // today. Without one, it reuses the "截至" text.
    m_accountsPeriod = range.value().applies()
                           ? QStringLiteral("日期：%1 至 %2").arg(datetext::iso(*range.value().from), to)
                           : m_ageingAsOf;
    return true;
}

Status CustomerAccountsWindow::exportTo(const QString &path)
{
    return filterwidgets::writeTitledXlsx(*currentGrid(), currentTitle(), path);
}
