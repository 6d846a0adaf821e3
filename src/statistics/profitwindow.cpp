/*
 * Builds the profit statistics dialog: a row of filter edits with date pickers and drop-downs, a
 * hint, three buttons and a read-only grid over a SqlListModel. prepareForShow applies stored
 * screen captions, resets the dates and refills the four drop-downs from distinct values in shd.
 * run reads the filters, gets SQL and bindings from accounts::profit, loads them into the model
 * and refreshes the footer. The footer totals come from passing the model's current SELECT and
 * bindings to sumByQuery, and the export button writes whatever the grid holds at that moment.
 */
#include "statistics/profitwindow.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "settings/applyscreencaptions.h"
#include "statistics/accountsquery.h"
#include "statistics/filterwidgets.h"
#include "store/appcontext.h"
#include "store/screencaptions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProfitWindow::ProfitWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tlrform"));
    setWindowTitle(QStringLiteral("利润统计"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    ui::resizeWithinScreen(*this, QSize(1200, 620));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_fromEdit = filterwidgets::edit(this, "Fqedit", 95);
    m_toEdit = filterwidgets::edit(this, "TqEdit", 95);
    m_customerEdit = filterwidgets::edit(this, "khedit", 140);
    m_plateEdit = filterwidgets::edit(this, "cpedit", 80);
    m_statusEdit = filterwidgets::edit(this, "ztedit", 70);
    m_salespersonEdit = filterwidgets::edit(this, "ywedit", 80);
    m_fromPicker = ui::datePickerFor(m_fromEdit, "sfd", this);
    m_toPicker = ui::datePickerFor(m_toEdit, "std", this);
    // m_lists[0..3] pair with the customer, plate, status and salesperson edits, and
    // prepareForShow fills them by the same index from its column array, so the two orders must
    // stay in step.
    m_lists[0] = filterwidgets::dropDown(this, "skh", m_customerEdit);
    m_lists[1] = filterwidgets::dropDown(this, "scp", m_plateEdit);
    m_lists[2] = filterwidgets::dropDown(this, "szt", m_statusEdit);
    m_lists[3] = filterwidgets::dropDown(this, "syw", m_salespersonEdit);
    filterwidgets::addField(filters, QStringLiteral("日期从："), m_fromEdit, m_fromPicker);
    filterwidgets::addField(filters, QStringLiteral("到："), m_toEdit, m_toPicker);
    filterwidgets::addField(filters, QStringLiteral("客户："), m_customerEdit, m_lists[0]);
    filterwidgets::addField(filters, QStringLiteral("车牌："), m_plateEdit, m_lists[1]);
    filterwidgets::addField(filters, QStringLiteral("状态："), m_statusEdit, m_lists[2]);
    filterwidgets::addField(filters, QStringLiteral("业务员："), m_salespersonEdit, m_lists[3]);
    filters->addStretch(1);
    layout->addLayout(filters);
    auto *hint = new QLabel(
        QStringLiteral("不选择条件则查询所有出货利润，查询条件可以按要求增减，不要的查询条件清空即可。"),
        this);
    hint->setStyleSheet(QStringLiteral("color: #1f5f99;"));
    layout->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("确定 &T"), this);
    run->setObjectName(QStringLiteral("BitBtn1"));
    auto *exportButton = new QPushButton(QStringLiteral("导出 &Excel"), this);
    exportButton->setObjectName(QStringLiteral("BitBtn6"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("BitBtn7"));
    for (QPushButton *b : {run, exportButton, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_model = new SqlListModel(m_ctx.db(), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("lrgrid"));
    m_grid->setReadOnlyGrid(true);
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_model);
    // The footer source below totals exactly 数量 and 利润, the two columns marked footerSum here, so
    // a new summed column needs its field added there as well; 名称 only carries the footer caption.
    m_grid->setColumns(
        {GridColumn(QStringLiteral("日期2"), QStringLiteral("日期"), 85),
         GridColumn(QStringLiteral("送货单号"), {}, 100), GridColumn(QStringLiteral("客户名称"), {}, 160),
         GridColumn(QStringLiteral("送货车牌"), {}, 80), GridColumn(QStringLiteral("业务员"), {}, 70),
         GridColumn(QStringLiteral("状态"), {}, 60), GridColumn(QStringLiteral("商品编号"), {}, 90),
         GridColumn(QStringLiteral("名称"), {}, 130).footerText(QStringLiteral("合计:")),
         GridColumn(QStringLiteral("数量"), {}, 70).footerSum(), GridColumn(QStringLiteral("进价"), {}, 70),
         GridColumn(QStringLiteral("售价"), QStringLiteral("纸板单价"), 70),
         GridColumn(QStringLiteral("单价"), {}, 70),
         GridColumn(QStringLiteral("折扣"), QStringLiteral("折扣%"), 60),
         GridColumn(QStringLiteral("利润"), {}, 90).footerSum().decimals(2)});
    // Before the first run the model has no select text, so the footer gets an empty map instead
    // of running a query. After that it is summed over the same SQL and bindings the grid shows.
    m_grid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_model->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(m_ctx.db(), m_model->selectText(), m_model->bindings(),
                          {QStringLiteral("数量"), QStringLiteral("利润")});
    });
    layout->addWidget(m_grid, 1);

    connect(run, &QPushButton::clicked, this, &ProfitWindow::run);
    // The export does not re-run the query, so it writes the rows left by the last run.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        filterwidgets::exportTitled(this, m_ctx.messenger(), *m_grid, QStringLiteral("利润统计"));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void ProfitWindow::prepareForShow()
{
    // Captions are applied only when they load; a failed load is ignored and the built-in captions
    // stay.
    if (const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db()); captions)
        applyScreenCaptions(captions.value(), *this);
    filterwidgets::resetPickers(m_fromPicker, m_toPicker, m_ctx.today(), m_fromEdit, m_toEdit);
    const QSqlDatabase db = m_ctx.db();
    // Column names are spliced into the SQL text because identifiers cannot be bound values; they
    // come only from this fixed array.
    const char *columns[] = {"客户名称", "送货车牌", "状态", "业务员"};
    for (int i = 0; i < 4; ++i)
        filterwidgets::fill(
            m_lists[i], db,
            QStringLiteral("SELECT DISTINCT %1 FROM shd ORDER BY %1").arg(QString::fromUtf8(columns[i])));
}

// Returns false after a warning for an unreadable date range, or after an error for a failed
// query. The footer is refreshed only once the model has accepted the new query.
bool ProfitWindow::run()
{
    const Result<DateRange> range =
        readDateRange(m_fromEdit->text(), m_toEdit->text(), QStringLiteral("日期从"), QStringLiteral("到"));
    if (!range) {
        m_ctx.messenger().warn(range.error());
        return false;
    }
    // Edits are passed on as typed, empty ones included; the hint label tells the user that a
    // cleared condition no longer restricts the result.
    accounts::ProfitFilter f;
    f.range = range.value();
    f.customer = m_customerEdit->text();
    f.plate = m_plateEdit->text();
    f.status = m_statusEdit->text();
    f.salesperson = m_salespersonEdit->text();
    const SqlText q = accounts::profit(f, SqlDialect::of(m_ctx.db()));
    if (Status s = m_model->setQuery(q.sql, q.bindings); !s) {
        m_ctx.messenger().error(s.error());
        return false;
    }
    m_grid->refreshFooter();
    return true;
}

// Writes the grid as it stands under the title 利润统计 without running the query, so callers run()
// first when they need fresh rows.
Status ProfitWindow::exportTo(const QString &path)
{
    return filterwidgets::writeTitledXlsx(*m_grid, QStringLiteral("利润统计"), path);
}
