/*
 * Builds the non-modal product picker window over ProductPicker and a SqlRowModel on xzcp. open
 * refills the list for a customer and shows every row. Typing re-selects through
 * ProductPicker::listQuery, so the grid and the picker use the same SELECT. Before each search,
 * bulk tick or confirm, any pending tick in the model is written first, so the database holds the
 * ticks the SQL acts on. The 全选/反选 button's caption is the only record of which way the next bulk
 * click goes.
 */
#include "entry/productpickerdialog.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// These captions are compared in toggleAll, so the button text doubles as its state.
const QString TickAll = QStringLiteral("全选");
const QString UntickAll = QStringLiteral("反选");
} // namespace

ProductPickerDialog::ProductPickerDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_hold(ctx), m_picker(ctx.db(), ctx.session),
      m_search(new QLineEdit(this)), m_all(new QPushButton(TickAll, this)), m_grid(new DataGrid(this)),
      m_model(new SqlRowModel(ctx.db(), QStringLiteral("xzcp"), QStringLiteral("id"), this))
{
    // m_hold is a member, so the pointer stays valid as long as the picker does.
    m_picker.setHold(&m_hold);
    // Grid edits go through writeTick, so only the 选择 column of a row is saved.
    m_model->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_picker.writeTick(fields, isNew); });
    setObjectName(QStringLiteral("xzcpForm"));
    setObjectName(QStringLiteral("TxzcpForm"));
    setWindowTitle(QStringLiteral("选择送货产品"));
    ui::resizeWithinScreen(*this, QSize(900, 500));
    m_search->setObjectName(QStringLiteral("cploc"));
    m_all->setObjectName(QStringLiteral("allButton"));
    auto *ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // With auto-default off, pressing Enter in the search box does not click one of these buttons.
    for (QPushButton *b : {m_all, ok, close})
        b->setAutoDefault(false);

    m_grid->setObjectName(QStringLiteral("xzcpgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    // Every column made by this helper is read-only; a null title gives an empty QString, and the
    // width defaults to 70.
    auto c = [](const char16_t *field, const char16_t *title = nullptr, int width = 70) {
        return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width)
            .readOnly();
    };
    // The first column is the only editable one: the checkbox that feeds 选择.
    m_grid->setColumns({GridColumn(QStringLiteral("选择"), QStringLiteral("选择"), 40).checkBox(),
                        c(u"商品编号", nullptr, 90), c(u"名称", nullptr, 140), c(u"规格型号", u"纸质"),
                        c(u"售价", u"纸板  平方价"), c(u"纸板单价", u"单价"), c(u"长", u"长(CM)", 55),
                        c(u"宽", u"宽(CM)", 55), c(u"高", u"高(CM)", 55), c(u"参数1", u"长宽参数").hidden(),
                        c(u"参数2", u"宽高参数").hidden(), c(u"单位").hidden(), c(u"客户名称", nullptr, 100),
                        c(u"备注", nullptr, 120)});

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    top->addWidget(m_search, 1);
    top->addWidget(m_all);
    top->addWidget(ok);
    top->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // Each keystroke re-runs the search, and a failure is only shown as a warning.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Status s = search(t); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(m_all, &QPushButton::clicked, this, [this] {
        if (Status s = toggleAll(); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Status s = confirm(); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// A pending tick edit is dropped before refill, since refill deletes and reinserts the rows it
// belongs to.
Status ProductPickerDialog::open(int psid, const QString &customerName)
{
    m_psid = psid;
    m_customer = customerName;
    m_model->revertRow();
    if (Status s = m_picker.refill(customerName); !s)
        return s;
    m_all->setText(TickAll);
    {
        // The blocker keeps clear() from firing textChanged and running a search that the explicit
        // search({}) below would repeat.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    if (Status s = search({}); !s)
        return s;
    show();
    raise();
    return Status::success();
}

Status ProductPickerDialog::writeTicks()
{
    // A dirtyRow of -1 means no row has unsaved edits, so there is nothing to submit.
    return m_model->dirtyRow() >= 0 ? m_model->submitRow() : Status::success();
}

// If writing the pending tick fails, the list is not re-selected, so the unsaved tick stays in
// view.
Status ProductPickerDialog::search(const QString &text)
{
    if (Status s = writeTicks(); !s)
        return s;
    QVariantMap binds;
    const QString select = ProductPicker::listQuery(m_ctx.db(), m_ctx.session, text, &binds);
    return m_model->select(select, binds);
}

Status ProductPickerDialog::toggleAll()
{
    if (Status s = writeTicks(); !s)
        return s;
    // While the caption reads 全选 the click ticks, and afterwards it reads 反选, so the next click
    // unticks the same found rows.
    const bool tick = m_all->text() == TickAll;
    if (Status s = m_picker.tickAll(m_search->text(), tick); !s)
        return s;
    m_all->setText(tick ? UntickAll : TickAll);
    return m_model->reload();
}

Status ProductPickerDialog::confirm()
{
    if (Status s = writeTicks(); !s)
        return s;
    // With a source set, the customer is the one it names now; otherwise it is the one from open.
    const Customer target = m_customerSource ? m_customerSource() : Customer{m_psid, m_customer};
    // Nothing is added for psid 0 or an empty name, for example before any customer has been
    // chosen.
    if (target.psid == 0 || target.name.isEmpty())
        return Status::failure(QStringLiteral("请先选择客户。"));
    auto added = m_picker.confirm(target.psid, target.name);
    if (!added)
        return added.status();
    m_psid = target.psid;
    m_customer = target.name;
    m_all->setText(TickAll);
    Q_EMIT linesAdded(added.value());
    // The dialog is closed and the signal sent before the re-read, so a reload failure does not
    // undo or hide the added lines.
    accept();
    // The lines are added; a failed re-read of this list only leaves its ticks showing.
    return m_model->reload();
}
