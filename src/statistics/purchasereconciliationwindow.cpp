/*
 * Builds the purchase reconciliation dialog: date, supplier and product filters over a read-only
 * grid, with buttons to query, print a statement, export and close. run turns the filters into
 * accounts::purchaseReconciliation SQL, loads it into the model and refreshes the footer totals of
 * 数量 and 金额. print, the export button and exportTo each call run first, so they always work on a
 * fresh query from the current filters. print hands the model's SQL and bindings to
 * statementprint::preparePurchase, builds the report, and shows it in a preview or passes it to
 * the preview hook when one is set.
 */
#include "statistics/purchasereconciliationwindow.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "statistics/accountsquery.h"
#include "statistics/filterwidgets.h"
#include "statistics/statementprint.h"
#include "store/appcontext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Shared by the export button and exportTo so both files carry the same row-1 title, which differs
// from the window title.
const QString Title = QStringLiteral("进货对账表");
}

PurchaseReconciliationWindow::PurchaseReconciliationWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TjhdzForm"));
    setWindowTitle(QStringLiteral("进货对账报表"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    ui::resizeWithinScreen(*this, QSize(1100, 600));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_fromEdit = filterwidgets::edit(this, "fedit", 100);
    m_toEdit = filterwidgets::edit(this, "tedit", 100);
    m_supplierEdit = filterwidgets::edit(this, "gyedit", 160);
    m_productEdit = filterwidgets::edit(this, "hpedit", 140);
    m_fromPicker = ui::datePickerFor(m_fromEdit, "fd", this);
    m_toPicker = ui::datePickerFor(m_toEdit, "td", this);
    m_supplierList = filterwidgets::dropDown(this, "sgy", m_supplierEdit);
    m_productList = filterwidgets::dropDown(this, "shp", m_productEdit);
    filterwidgets::addField(filters, QStringLiteral("日期 从："), m_fromEdit, m_fromPicker);
    filterwidgets::addField(filters, QStringLiteral("到："), m_toEdit, m_toPicker);
    filterwidgets::addField(filters, QStringLiteral("供应商："), m_supplierEdit, m_supplierList);
    filterwidgets::addField(filters, QStringLiteral("产品名称："), m_productEdit, m_productList);
    filters->addStretch(1);
    layout->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("确定 &T"), this);
    run->setObjectName(QStringLiteral("tbtn"));
    auto *print = new QPushButton(QStringLiteral("打印对账单&P"), this);
    print->setObjectName(QStringLiteral("BitBtn5"));
    auto *exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    exportButton->setObjectName(QStringLiteral("BitBtn2"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("BitBtn4"));
    for (QPushButton *b : {run, print, exportButton, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_model = new SqlListModel(m_ctx.db(), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("jhdzgrid"));
    m_grid->setReadOnlyGrid(true);
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_model);
    // All columns get width 85. The indices below follow this list: 8 is 单位, 9 is 数量 and 12 is 金额,
    // so inserting a field shifts them.
    QList<GridColumn> columns;
    for (const char *f : {"日期", "单据编号", "供应商", "仓库名称", "工号", "商品编号", "名称", "规格型号",
                          "单位", "数量", "进价", "折扣", "金额", "类别", "产地", "备注"})
        columns << GridColumn(QString::fromUtf8(f), {}, 85);
    columns[8].footerText(QStringLiteral("合计："));
    columns[9].footerSum();
    columns[12].footerSum().decimals(2);
    m_grid->setColumns(columns);
    // Sums 数量 and 金额, the footerSum columns 9 and 12; returning an empty map before the first run
    // avoids querying with no SQL.
    m_grid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_model->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(m_ctx.db(), m_model->selectText(), m_model->bindings(),
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });
    layout->addWidget(m_grid, 1);

    connect(run, &QPushButton::clicked, this, &PurchaseReconciliationWindow::run);
    connect(print, &QPushButton::clicked, this, &PurchaseReconciliationWindow::print);
    // Export re-runs the query and writes nothing if that fails, so the file matches the current
    // filters.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (this->run())
            filterwidgets::exportTitled(this, m_ctx.messenger(), *m_grid, Title);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void PurchaseReconciliationWindow::prepareForShow()
{
    // Suppliers are listed from purM and product names from purd; no stored screen captions are
    // applied here.
    filterwidgets::resetPickers(m_fromPicker, m_toPicker, m_ctx.today(), m_fromEdit, m_toEdit);
    filterwidgets::fill(m_supplierList, m_ctx.db(),
                        QStringLiteral("SELECT DISTINCT 供应商 FROM purM ORDER BY 供应商"));
    filterwidgets::fill(m_productList, m_ctx.db(),
                        QStringLiteral("SELECT DISTINCT 名称 FROM purd ORDER BY 名称"));
}

bool PurchaseReconciliationWindow::run()
{
    const Result<DateRange> range =
        readDateRange(m_fromEdit->text(), m_toEdit->text(), QStringLiteral("日期 从"), QStringLiteral("到"));
    if (!range) {
        m_ctx.messenger().warn(range.error());
        return false;
    }
    accounts::PurchaseFilter f;
    f.range = range.value();
    f.supplier = m_supplierEdit->text();
    f.product = m_productEdit->text();
    const SqlText q = accounts::purchaseReconciliation(f, SqlDialect::of(m_ctx.db()));
    if (Status s = m_model->setQuery(q.sql, q.bindings); !s) {
        m_ctx.messenger().error(s.error());
        return false;
    }
    m_grid->refreshFooter();
    return true;
}

void PurchaseReconciliationWindow::print()
{
    // A failed run has already shown its message. A good one leaves the model holding exactly the
    // SQL and bindings that the statement reuses next.
    if (!run())
        return;
    Report report;
    SqlText q{m_model->selectText(), m_model->bindings()};
    // A preparation failure is shown as a warning, and a build failure as an error.
    if (Status s = statementprint::preparePurchase(report, m_ctx.db(), q); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    Result<RenderedDocument> doc = report.build();
    if (!doc) {
        m_ctx.messenger().error(doc.error());
        return;
    }
    // With a hook set, the built document goes to the hook and no modal preview opens.
    if (m_previewHook) {
        m_previewHook(doc.value());
        return;
    }
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    preview.setExportFileName(QStringLiteral("进货对账单.pdf"));
    preview.exec();
}

Status PurchaseReconciliationWindow::exportTo(const QString &path)
{
    // run has already reported the cause; this message only tells the caller that nothing was
    // written.
    if (!run())
        return Status::failure(QStringLiteral("查询没有完成。"));
    return filterwidgets::writeTitledXlsx(*m_grid, Title, path);
}
