/*
 * Lets a clerk tick products in a scratch list that StockInService builds for the clerk's session,
 * then copy the ticked ones into a document's lines. prepare refills the list for a document
 * number and supplier. search then reselects the visible rows. Ticks made in the grid reach the
 * database through the model's writer, which is the service's writeChooserRow. The toggle button,
 * search and confirm each submit the grid's pending row first, so the service's bulk updates and
 * reselects see the tick just made. confirm adds to the number kept by prepare, so prepare has to
 * run first.
 */
#include "orders/stockinchooser.h"

#include "orders/stockinservice.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridcolumn.h"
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
// The toggle button's text doubles as its state: while it reads SelectAll the next click ticks
// rows, otherwise it clears them.
const QString SelectAll = QStringLiteral("全选");
const QString SelectNone = QStringLiteral("反选");
} // namespace

StockInChooser::StockInChooser(AppContext &ctx, StockInService &service, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(service)
{
    setObjectName(QStringLiteral("TxzjhcpForm"));
    setWindowTitle(QStringLiteral("选择进货产品"));
    ui::resizeWithinScreen(*this, QSize(760, 480));

    // Edits go through the service's writeChooserRow rather than straight to the table, so the
    // chooser never writes xzjhcp rows itself.
    m_model = new SqlRowModel(ctx.db(), QStringLiteral("xzjhcp"), QStringLiteral("id"), this);
    m_model->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_service.writeChooserRow(fields, isNew); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("locedit"));
    top->addWidget(m_search, 1);
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("cgjh"));
    // Carries the book's chooser mode as text only; it is never shown.
    m_mode->setVisible(false);
    top->addWidget(m_mode);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("xzgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    m_grid->setColumns(
        {GridColumn(QStringLiteral("选择"), QStringLiteral("选择"), 34).checkBox(),
         GridColumn(QStringLiteral("商品编号"), QStringLiteral("商品编号"), 100).readOnly(),
         GridColumn(QStringLiteral("名称"), QStringLiteral("名称"), 150).readOnly(),
         GridColumn(QStringLiteral("规格型号"), QStringLiteral("规格型号"), 100).readOnly(),
         GridColumn(QStringLiteral("单位"), QStringLiteral("单位"), 50).readOnly(),
         GridColumn(QStringLiteral("进价"), QStringLiteral("单价"), 70).readOnly(),
         GridColumn(QStringLiteral("供应商名称"), QStringLiteral("供应商名称"), 120).readOnly(),
         GridColumn(QStringLiteral("备注"), QStringLiteral("备注"), 120).readOnly(),
         GridColumn(QStringLiteral("id")).hidden()});

    auto *buttons = new QHBoxLayout;
    m_toggle = new QPushButton(SelectAll, this);
    m_toggle->setObjectName(QStringLiteral("qxbtn"));
    auto *ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("okbtn"));
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("closebtn"));
    buttons->addStretch();
    buttons->addWidget(m_toggle);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &StockInChooser::search);
    connect(m_toggle, &QPushButton::clicked, this, &StockInChooser::toggleTicks);
    connect(ok, &QPushButton::clicked, this, &StockInChooser::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

bool StockInChooser::prepare(const QString &number, const QString &supplier)
{
    m_number = number;
    m_mode->setText(m_service.book().chooserMode);
    m_toggle->setText(SelectAll);
    // A failed refill is reported here and the list is left as it was, so the caller only has to
    // check the returned flag.
    if (Status s = m_service.fillChooser(supplier); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    // Signals are blocked so that clearing the box does not run a search of its own. The explicit
    // search({}) below then lists the whole session list: an empty key becomes "%%", which matches
    // every row whose code or name is set.
    m_search->blockSignals(true);
    m_search->clear();
    m_search->blockSignals(false);
    search({});
    return true;
}

void StockInChooser::search(const QString &text)
{
    // The tick being edited is written first so that the reload below does not drop it. A failure
    // is only reported, and the list is still reselected.
    if (Status s = m_model->submitRow(); !s)
        m_ctx.messenger().warn(s.error());
    QVariantMap binds;
    const QString select = m_service.chooserQuery(text, &binds);
    Status s = m_model->select(select, binds);
    if (!s)
        m_ctx.messenger().warn(s.error());
}

void StockInChooser::toggleTicks()
{
    // Decided before the service call, and the text flips only when that call succeeds, so a
    // failure leaves the button as it was.
    const bool on = m_toggle->text() == SelectAll;
    if (Status s = m_model->submitRow(); !s)
        m_ctx.messenger().warn(s.error());
    // Only the rows matching the current search text are ticked or cleared. The list is then
    // reselected to show the new ticks.
    if (Status s = m_service.tickChooser(on, m_search->text()); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    m_toggle->setText(on ? SelectNone : SelectAll);
    search(m_search->text());
}

void StockInChooser::confirm()
{
    // Unlike in search and toggleTicks, a failed submit here stops the confirm, so a tick that was
    // never stored is not silently left out of the copy.
    if (Status s = m_model->submitRow(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // addChosen refuses additions to a posted stock-in note and clears every tick of the session
    // after copying. The toggle is reset to SelectAll to match that.
    auto added = m_service.addChosen(m_number);
    if (!added) {
        m_ctx.messenger().warn(added.error());
        return;
    }
    // Emitted before the list is reloaded, so the opener can refresh the document's lines.
    Q_EMIT linesAdded();
    m_toggle->setText(SelectAll);
    search(m_search->text());
    m_ctx.messenger().inform(QStringLiteral("产品已加入!"));
}
