/*
 * Shows a customer or supplier list with a tick column, read through a SqlRowModel whose edits are
 * written by the TickChooser's writeTick. Typing in the search box reloads the list. The toggle
 * button ticks or unticks every row matching the search. Confirm saves the pending edit, has the
 * chooser create price rows for the current product code and emits pricesAdded. Ticks are cleared
 * on the first showing only. Escape and the close button both end in closeChooser, which drops or
 * saves the pending edit depending on the kind.
 */
#include "masterdata/tickchooserdialog.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "store/appcontext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The toggle button's caption is its only state: toggleAll compares it with SelectAll to decide
// whether the next click ticks or unticks.
const QString SelectAll = QStringLiteral("全选");
const QString Unselect = QStringLiteral("反选");

// Auto-default is off so that pressing Enter in the search box does not click one of the dialog's
// buttons.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TickChooserDialog::TickChooserDialog(AppContext &ctx, TickChooser::Kind kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_chooser(ctx.db(), ctx.session, kind)
{
    const bool customers = kind == TickChooser::Kind::Customers;
    setObjectName(customers ? QStringLiteral("TxzkhForm") : QStringLiteral("TxzgysForm"));
    setWindowTitle(customers ? QStringLiteral("选择客户") : QStringLiteral("选择供应商"));
    // Grid edits are not written to the table by the model itself: each changed row goes to the
    // chooser's writeTick, with isNew telling whether the row is new.
    m_model = new SqlRowModel(ctx.db(), m_chooser.table(), m_chooser.keyField(), this);
    m_model->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_chooser.writeTick(fields, isNew); });

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(customers ? QStringLiteral("客户查询") : QStringLiteral("供应商查询"), this));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(customers ? QStringLiteral("lockh") : QStringLiteral("locgys"));
    top->addWidget(m_searchEdit, 1);
    layout->addLayout(top);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(customers ? QStringLiteral("khgrid") : QStringLiteral("gysgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    // Only the tick column is editable; code and name use the chooser's field names and stay
    // read-only.
    m_grid->setColumns({GridColumn(QStringLiteral("选择"), {}, 40).checkBox(),
                        GridColumn(m_chooser.codeField(), {}, 90).readOnly(),
                        GridColumn(m_chooser.nameField(), {}, 220).readOnly()});
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_toggle = button(this, "toggleButton", SelectAll);
    QPushButton *ok = button(this, "okButton", QStringLiteral("确定&T"));
    QPushButton *close = button(this, "closeButton", QStringLiteral("关闭&X"));
    buttons->addWidget(m_toggle);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Every keystroke reloads. A failure is only reported, and the grid keeps whatever the failed
    // step left.
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this] {
        if (Status s = reload(); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(m_toggle, &QPushButton::clicked, this, &TickChooserDialog::toggleAll);
    connect(ok, &QPushButton::clicked, this, &TickChooserDialog::confirm);
    connect(close, &QPushButton::clicked, this, &TickChooserDialog::closeChooser);
    resize(420, 500);
}

Status TickChooserDialog::reload()
{
    // The row being edited is written before the select replaces the rows, so a tick just made is
    // not lost by the reload.
    if (Status s = m_model->submitRow(); !s)
        return s;
    QVariantMap binds;
    // listQuery fills binds for the search text and returns SQL that uses them.
    const QString sql = m_chooser.listQuery(m_searchEdit->text(), &binds);
    return m_model->select(sql, binds);
}

void TickChooserDialog::toggleAll()
{
    // The caption flips before any of the work runs, so it changes even when a later step fails.
    // For example, a click while it reads 全选 ticks every row matching the search and leaves 反选
    // showing.
    const bool on = m_toggle->text() == SelectAll;
    m_toggle->setText(on ? Unselect : SelectAll);
    Status s = m_model->submitRow();
    if (s)
        s = m_chooser.setTicks(on, m_searchEdit->text());
    if (s)
        s = reload();
    if (!s)
        m_ctx.messenger().warn(s.error());
}

void TickChooserDialog::confirm()
{
    // The pending tick is saved first so that createPrices sees it. On any failure nothing is
    // emitted and the caption stays as it is.
    if (Status s = m_model->submitRow(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    const auto added = m_chooser.createPrices(m_productCode);
    if (!added) {
        m_ctx.messenger().warn(added.error());
        return;
    }
    // The caption is reset only after price rows were created, and listeners get the same product
    // code that createPrices used.
    m_toggle->setText(SelectAll);
    Q_EMIT pricesAdded(m_productCode);
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
    // The confirmation is shown even when the reload failed, because the price rows were already
    // added.
    m_ctx.messenger().inform(QStringLiteral("资料已加入!"));
}

void TickChooserDialog::closeChooser()
{
    // Customers: the pending edit is dropped and all ticks are cleared. Suppliers: the pending
    // edit is saved and the ticks stay for the next opening.
    if (m_chooser.kind() == TickChooser::Kind::Customers) {
        m_model->revertRow();
        if (Status s = m_chooser.clearAllTicks(); !s)
            m_ctx.messenger().warn(s.error());
        m_toggle->setText(SelectAll);
    } else if (Status s = m_model->submitRow(); !s) {
        m_ctx.messenger().warn(s.error());
    }
    // This calls the base reject directly, because this class's override would run closeChooser
    // again.
    QDialog::reject();
}

// Escape goes through closeChooser, so it handles ticks the same way as the close button.
void TickChooserDialog::reject()
{
    closeChooser();
}

void TickChooserDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later showings skip the clearing, so supplier ticks kept by closeChooser survive a
    // reopening.
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (Status s = m_chooser.clearAllTicks(); !s)
            m_ctx.messenger().warn(s.error());
    }
    // Every showing reloads, so rows changed while the dialog was hidden are shown.
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
}
