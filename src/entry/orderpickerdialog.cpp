/*
 * Shows the customer's open orders above the lines of the current order, and lets the clerk tick
 * lines, add them to the delivery list or delete them. The line model's writer sends every row
 * edit through OrderPicker::writeLine, so ticks reach ClerkTicks. Each action that replaces or
 * uses the shown lines first submits any pending row edit through writeTicks(), so a tick just
 * made counts. load() sets the psid and the customer name that every later query uses, so it has
 * to run before the window is used.
 */
#include "entry/orderpickerdialog.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OrderPickerDialog::OrderPickerDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_hold(ctx), m_picker(ctx.db(), ctx.session),
      m_search(new QLineEdit(this)), m_orderGrid(new DataGrid(this)), m_lineGrid(new DataGrid(this)),
      m_orders(new SqlListModel(ctx.db(), this)),
      m_lines(new SqlRowModel(ctx.db(), QStringLiteral("ddd"), QStringLiteral("ID"), this))
{
    // The picker keeps only a pointer to this dialog's m_hold, so confirm() claims the dialog's
    // own hold.
    m_picker.setHold(&m_hold);
    m_lines->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_picker.writeLine(fields, isNew); });
    setObjectName(QStringLiteral("xzspForm"));
    setObjectName(QStringLiteral("Txzspform"));
    setWindowTitle(QStringLiteral("选择客户订单产品"));
    ui::resizeWithinScreen(*this, QSize(1000, 560));
    m_search->setObjectName(QStringLiteral("ledit"));
    // autoDefault is off, so no button becomes the dialog's default for Enter.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *ok = button("okButton", QStringLiteral("&T确定"));
    QPushButton *close = button("closeButton", QStringLiteral("&X关闭"));
    QPushButton *remove = button("deleteButton", QStringLiteral("&D删除所选产品"));

    // Column factory: field name, an optional title (empty when none is given) and a width of 70
    // unless one is given.
    auto c = [](const char16_t *field, const char16_t *title = nullptr, int width = 70) {
        return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
    };
    m_orderGrid->setObjectName(QStringLiteral("ddgrid"));
    m_orderGrid->setReadOnlyGrid(true);
    m_orderGrid->setModel(m_orders);
    m_orderGrid->setColumns({c(u"日期", nullptr, 90), c(u"单据编号", u"订单编号", 120),
                             c(u"客户名称", nullptr, 140), c(u"仓库名称"), c(u"工号", u"操作员"), c(u"审核"),
                             c(u"状态")});
    m_lineGrid->setObjectName(QStringLiteral("dddgrid"));
    m_lineGrid->setMessenger(ctx.messenger());
    m_lineGrid->setModel(m_lines);
    m_lineGrid->setColumns(
        {GridColumn(QStringLiteral("选择"), QStringLiteral("选择"), 40).checkBox(),
         c(u"订单日期", nullptr, 90), c(u"送货日期", nullptr, 90), c(u"合同货号", nullptr, 90),
         c(u"商品编号", nullptr, 90).readOnly(), c(u"名称", nullptr, 120).readOnly(), c(u"纸质").readOnly(),
         c(u"售价", u"纸板平方价"), c(u"长", u"长(CM)", 55), c(u"宽", u"宽(CM)", 55), c(u"高", u"高(CM)", 55),
         c(u"进价", u"版费", 55), c(u"单位", nullptr, 45).readOnly(), c(u"数量", u"订单数量").readOnly(),
         c(u"送货数量").readOnly(), c(u"剩余数量").readOnly(), c(u"备注", nullptr, 100).readOnly()});
    // Odd rows get a light blue tint and even rows none, in both grids.
    for (DataGrid *g : {m_orderGrid, m_lineGrid})
        g->setRowTint([](int row) { return row % 2 ? QColor(0xEE, 0xF5, 0xFF) : QColor(); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("订单号、客户名称查找："), this));
    top->addWidget(m_search, 1);
    top->addWidget(ok);
    top->addWidget(remove);
    top->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_orderGrid, 1);
    layout->addWidget(m_lineGrid, 2);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Status s = search(t); !s)
            m_ctx.messenger().warn(s.error());
    });
    // Moving to another order, or sorting the orders, shows that order's lines.
    const auto showOrderLines = [this] {
        if (Status s = showLines(); !s)
            m_ctx.messenger().warn(s.error());
    };
    connect(m_orderGrid, &DataGrid::currentRowChanged, this, showOrderLines);
    connect(m_orderGrid, &DataGrid::sortChanged, this, showOrderLines);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Status s = confirm(); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("商品已加入"));
    });
    connect(remove, &QPushButton::clicked, this, &OrderPickerDialog::deleteTicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

Status OrderPickerDialog::load(int psid, const QString &customerName)
{
    m_psid = psid;
    m_customer = customerName;
    // Signals are blocked while the box is cleared, so textChanged does not start a second search
    // before search({}) below.
    const QSignalBlocker block(m_search);
    m_search->clear();
    return search({});
}

Status OrderPickerDialog::search(const QString &text)
{
    QVariantMap binds;
    const QString select = OrderPicker::ordersQuery(m_ctx.db(), m_customer, text, &binds);
    if (Status s = m_orders->setQuery(select, binds); !s)
        return s;
    // With no orders no row is current: currentOrder() then returns an empty string and
    // showLines() loads the lines of an empty order number.
    if (m_orders->rowCount() > 0)
        m_orderGrid->setCurrentCell(0, QStringLiteral("单据编号"));
    return showLines();
}

QString OrderPickerDialog::currentOrder() const
{
    const int row = m_orderGrid->currentRow();
    // An empty string when no order row is current.
    return row < 0 ? QString() : m_orders->value(row, QStringLiteral("单据编号")).toString();
}

Status OrderPickerDialog::writeTicks()
{
    // Submits the line model's dirty row, if there is one, through the writer; with none, nothing
    // is written.
    return m_lines->dirtyRow() >= 0 ? m_lines->submitRow() : Status::success();
}

Status OrderPickerDialog::showLines()
{
    if (Status s = writeTicks(); !s)
        return s;
    // m_shownOrder records which order's lines are on screen; confirm() and deleteTicked() act on
    // it, not on the current row.
    m_shownOrder = currentOrder();
    QVariantMap binds;
    const QString select = m_picker.linesQuery(m_shownOrder, &binds);
    return m_lines->select(select, binds);
}

Status OrderPickerDialog::confirm()
{
    if (Status s = writeTicks(); !s)
        return s;
    // On success the lines are reloaded so their cleared ticks show. The count of lines added is
    // not used here.
    auto added = m_picker.confirm(m_psid, m_shownOrder);
    if (!added)
        return added.status();
    return m_lines->reload();
}

void OrderPickerDialog::deleteTicked()
{
    // The 已审核 check runs before the clerk is asked, so a refused order is never offered for
    // deletion.
    if (Status s = m_picker.checkDeletable(m_shownOrder); !s) {
        m_ctx.messenger().warn(s.error());
    } else if (m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您确定要删除所选订单产品吗?"))) {
        Status done = writeTicks();
        if (done)
            done = m_picker.deleteTicked(m_shownOrder);
        if (!done)
            m_ctx.messenger().warn(done.error());
    }
    // Whatever happened, any pending edit is dropped and the lines are reloaded, so after a
    // refusal or a failure the grid again shows the stored ticks.
    m_lines->revertRow();
    if (Status s = m_lines->reload(); !s)
        m_ctx.messenger().warn(s.error());
}
