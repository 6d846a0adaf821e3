/*
 * Keeps one customer's product price list (khsp) beside a customer tree of its own: the tree picks
 * a customer, and the grid lists that customer's rows through the model. The model hands each
 * write and delete to CustomerPriceService, so price changes reach the price log. m_customerName
 * is the shared state: the tree's selection, a click and the search box set it, while adding
 * products and relisting read it. Every relisting goes through list(), which first writes any row
 * still being edited, so a pending edit is never dropped by a reselect.
 */
#include "masterdata/customerpricelistwindow.h"
#include "masterdata/customerpriceservice.h"

#include "masterdata/customertreewidget.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace
{

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    // Auto-default is turned off so that Enter pressed in the search box or the grid does not
    // press one of these buttons.
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

GridColumn col(const char16_t *field, const char16_t *title, int width)
{
    // A null title gives an empty column title rather than a null-pointer conversion.
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
}

} // namespace

CustomerPriceListWindow::CustomerPriceListWindow(AppContext &ctx, QWidget *parent)
    : SettlingDialog(parent), m_ctx(ctx), m_treeService(ctx.db()), m_service(ctx.db(), ctx.account.name)
{
    setObjectName(QStringLiteral("TaddcustForm"));
    setWindowTitle(QStringLiteral("客户商品价格"));
    // The rows are keyed by khsp's own id, not by product, so each row stands for one customer and
    // one product.
    m_model = new SqlRowModel(ctx.db(), QStringLiteral("khsp"), QStringLiteral("id"), this);
    // Row writes go through the price service, not straight to the table, so each stored price is
    // also logged under the logged-in user.
    m_model->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_service.write(fields, isNew); });
    m_model->setRemover([this](const QVariant &id) { return m_service.remove(id); });

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查找客户："), left));
    m_searchEdit = new QLineEdit(left);
    m_searchEdit->setObjectName(QStringLiteral("Lnode"));
    searchRow->addWidget(m_searchEdit, 1);
    leftLayout->addLayout(searchRow);
    m_tree = new CustomerTreeWidget(left);
    leftLayout->addWidget(m_tree, 1);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    QPushButton *add = button(right, "addButton", "加入商品&A");
    QPushButton *edit = button(right, "editButton", "修改&E");
    QPushButton *save = button(right, "saveButton", "保存&S");
    QPushButton *del = button(right, "deleteButton", "删除&D");
    QPushButton *close = button(right, "closeButton", "关闭&X");
    for (QPushButton *b : {add, edit, save, del, close})
        buttons->addWidget(b);
    buttons->addStretch();
    rightLayout->addLayout(buttons);
    m_grid = new DataGrid(right);
    m_grid->setObjectName(QStringLiteral("kspgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    // The tick column belongs to the price list's other opener; from the main window it stays hidden.
    m_grid->setColumns({col(u"选择", u"选择", 34).checkBox().hidden(), col(u"商品编号", u"商品|编号", 100),
                        col(u"名称", u"商品|名称", 140), col(u"规格型号", u"规格型号|纸质", 80),
                        col(u"单位", u"单位|单位", 40), col(u"售价", u"客户|单价", 70).decimals(3),
                        col(u"产地", u"产地|产地", 70), col(u"类别", u"类别|类别", 70),
                        col(u"备注", u"备注|备注", 160)});
    m_grid->setReadOnlyGrid(true);
    rightLayout->addWidget(m_grid, 1);
    split->addWidget(left);
    split->addWidget(right);
    // The right-hand grid pane takes three parts of any extra width for the tree's one.
    split->setStretchFactor(1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    // The selected node is the chosen customer however it became selected (mouse, arrow keys, a
    // drop); a click on it again lists its products again after a search listed several customers.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { clickCustomer(current); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { clickCustomer(item); });
    connect(m_tree, &CustomerTreeWidget::nodeDropped, this,
            [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
                if (Status s = dropOnto(dragged, target); !s)
                    m_ctx.messenger().warn(s.error());
            });
    connect(m_searchEdit, &QLineEdit::textChanged, this, &CustomerPriceListWindow::searchCustomer);
    connect(add, &QPushButton::clicked, this, &CustomerPriceListWindow::addProducts);
    connect(edit, &QPushButton::clicked, this, &CustomerPriceListWindow::editRows);
    connect(save, &QPushButton::clicked, this, [this] {
        if (Status s = saveRows(); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("资料已经保存！"));
    });
    connect(del, &QPushButton::clicked, this, &CustomerPriceListWindow::deleteRow);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ui::resizeWithinScreen(*this, QSize(1100, 620));
}

// The pending row is submitted first; when that fails, the old rows stay and the error is
// returned. `value` is bound to :kh, so it must be a whole name for byNameQuery and a pattern with
// its own % signs for likeNameQuery.
Status CustomerPriceListWindow::list(const QString &sql, const QString &value)
{
    if (Status s = m_model->submitRow(); !s)
        return s;
    return m_model->select(sql, {{QStringLiteral(":kh"), value}});
}

Status CustomerPriceListWindow::prepare()
{
    m_customerName.clear();
    {
        // The blocker keeps the cleared text from reaching searchCustomer.
        const QSignalBlocker block(m_searchEdit);
        m_searchEdit->clear();
    }
    auto loaded = m_treeService.loadTree();
    if (!loaded)
        return loaded.status();
    m_tree->fill(loaded.value());
    m_tree->setFocus();
    {
        // The tree's signals are blocked while its first leaf is selected; otherwise clickCustomer
        // would list the customer once here and prepare would list it a second time below.
        const QSignalBlocker block(m_tree);
        m_tree->selectFirstLeaf();
    }
    const QTreeWidgetItem *current = m_tree->currentItem();
    // With an empty tree there is no current item, so the name stays empty and the query lists
    // only rows whose customer name is empty.
    if (current)
        m_customerName = current->text(0);
    return list(CustomerPriceService::byNameQuery(), m_customerName);
}

void CustomerPriceListWindow::clickCustomer(QTreeWidgetItem *item)
{
    // A lost selection clears the chosen customer, so addProducts warns instead of adding to a
    // stale name.
    if (!item) {
        m_customerName.clear();
        return;
    }
    m_customerName = item->text(0);
    if (Status s = list(CustomerPriceService::byNameQuery(), m_customerName); !s)
        m_ctx.messenger().warn(s.error());
}

void CustomerPriceListWindow::searchCustomer(const QString &text)
{
    const QString wanted = text.trimmed();
    // Emptying the box does nothing: the grid keeps its last list.
    if (wanted.isEmpty())
        return;
    // The tree is walked top to bottom, parents before their children, and the first node whose
    // name contains the text, case-sensitively, is taken.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (!(*it)->text(0).contains(wanted))
            continue;
        // The box keeps the focus while the user types on; the list below is of every match, not of
        // the found customer alone.
        {
            // Blocked so that clickCustomer does not replace the list of all matches with the
            // found customer's rows alone.
            const QSignalBlocker block(m_tree);
            m_tree->setCurrentItem(*it);
        }
        m_customerName = (*it)->text(0);
        // Example: typing 纸 selects the first node containing 纸 and lists the rows of every
        // customer whose name matches %纸%.
        if (Status s =
                list(CustomerPriceService::likeNameQuery(), QLatin1Char('%') + wanted + QLatin1Char('%'));
            !s)
            m_ctx.messenger().warn(s.error());
        return;
    }
}

void CustomerPriceListWindow::addProducts()
{
    if (m_customerName.isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择客户."));
        return;
    }
    // The open edit is written before the products window is shown, so it is not lost when the
    // list is reread.
    if (Status s = m_model->submitRow(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    if (m_openProducts)
        m_openProducts(m_customerName);
    // The list is reread by the exact name once the opener returns; after a search this narrows it
    // back to the chosen customer.
    if (Status s = list(CustomerPriceService::byNameQuery(), m_customerName); !s)
        m_ctx.messenger().warn(s.error());
}

void CustomerPriceListWindow::editRows()
{
    m_grid->setReadOnlyGrid(false);
    // When nothing is current and there are rows, the cursor goes to the first row's 售价, the
    // column a clerk edits here.
    if (m_grid->currentRow() < 0 && m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("售价"));
    m_grid->setFocus();
}

Status CustomerPriceListWindow::saveRows()
{
    // A value still in an open cell editor is pushed into the model first; otherwise submitRow
    // would miss it.
    m_grid->commitOpenEditor();
    if (Status s = m_model->submitRow(); !s)
        return s;
    // The grid turns read-only again only when the write succeeded, so a refused row stays
    // editable.
    m_grid->setReadOnlyGrid(true);
    return Status::success();
}

void CustomerPriceListWindow::deleteRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // Deleted at once, as the clerk expects here, by the row's own key: other customers' rows of
    // the same product stay.
    if (Status s = m_model->removeRow(row); !s)
        m_ctx.messenger().warn(s.error());
}

Status CustomerPriceListWindow::dropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    // The widget checks first, without a query; the service's move then checks again against the
    // stored FatherId chain.
    if (!CustomerTreeWidget::canDrop(dragged, target))
        return Status::failure(QStringLiteral("不能把客户移到它自己或它的下级客户下面。"));
    if (Status s =
            m_treeService.move(CustomerTreeWidget::psidOf(dragged), CustomerTreeWidget::psidOf(target));
        !s)
        return s;
    // The tree node moves only after the database update succeeded, so the tree never shows a move
    // that was not stored.
    m_tree->moveUnder(dragged, target);
    return Status::success();
}

void CustomerPriceListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing reloads the tree and the list; a failure is reported, and the window still
    // opens.
    if (Status s = prepare(); !s)
        m_ctx.messenger().warn(s.error());
}

bool CustomerPriceListWindow::settlePending()
{
    // A negative dirty row means nothing is pending, so there is nothing to write.
    if (m_model->dirtyRow() < 0)
        return true;
    if (Status s = saveRows(); !s) {
        m_ctx.messenger().warn(s.error());
        // Returns false when the pending row could not be written, after the clerk is told why.
        return false;
    }
    return true;
}
