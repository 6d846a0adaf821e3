/*
 * Order management dialog with two tabs. The entry tab shows one order's header and an editable
 * line grid; the browse tab lists order headers found by a search, with the lines of the selected
 * order below. Every write goes through CustomerOrderService: the grid's row writer sends new
 * lines to addLine and changed lines to updateLine, then reads the stored line back. m_stored
 * tells whether the shown number exists in the database, and orderNumber returns that number only
 * when it does, so a number previewed by newOrder reaches line queries only after writeHeader has
 * created the order. Buttons act on actedOrder.
 */
#include "orders/customerorderwindow.h"

#include "masterdata/productpick.h"
#include "orders/customerorderprint.h"
#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/report/reportpreview.h"
#include "platform/sheet/sheet.h"
#include "platform/sheet/sheetreader.h"
#include "platform/ui/datebox.h"
#include "platform/ui/idlerefresh.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"
#include "store/changewatch.h"
#include "store/optionlists.h"
#include "store/sqlutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Builds a QString from a UTF-16 literal, so the Chinese column names can be written as u"..."
// literals.
QString f(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Shorthand for a grid column: a null title is passed on as an empty title, and the width defaults
// to 70.
GridColumn c(const char16_t *field, const char16_t *title = nullptr, int width = 70)
{
    return GridColumn(f(field), title ? f(title) : QString(), width);
}

// Caption used for the information prompts and errors this window raises.
const QString Info = QStringLiteral("信息");

} // namespace

CustomerOrderWindow::CustomerOrderWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx), m_tabs(new QTabWidget(this)),
      m_numberEdit(new QLineEdit(this)), m_dateEdit(new QDateEdit(this)), m_customerBox(new QComboBox(this)),
      m_warehouseBox(new QComboBox(this)), m_operatorEdit(new QLineEdit(this)),
      m_statusEdit(new QLineEdit(this)), m_codeEdit(new QLineEdit(this)), m_lineGrid(new DataGrid(this)),
      m_lines(new SqlRowModel(ctx.db(), QStringLiteral("ddd"), QStringLiteral("ID"), this)),
      m_lineMenu(new QMenu(this)), m_searchEdit(new QLineEdit(this)),
      m_remainingBox(new QCheckBox(QStringLiteral("只显示有剩余数量的订单"), this)),
      m_headerGrid(new DataGrid(this)), m_browseLineGrid(new DataGrid(this)),
      m_headers(new SqlListModel(ctx.db(), this)), m_browseLines(new SqlListModel(ctx.db(), this))
{
    // The object names set here and below let the widgets be found by name.
    setObjectName(QStringLiteral("TddglForm"));
    setWindowTitle(QStringLiteral("订单管理"));
    ui::resizeWithinScreen(*this, QSize(1200, 680));

    QWidget *entry = buildEntryTab();
    QWidget *browse = buildBrowseTab();
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(entry, QStringLiteral("  录入订单  "));
    m_tabs->addTab(browse, QStringLiteral("订单记录、送货数量 浏览"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buildButtons());
    connectSignals();
    // Without a change watch, the browse list is read again only on this window's own actions,
    // search and tab changes.
    if (ctx.changes) {
        // Another clerk's orders or deliveries against them: the browse list is read again on the
        // same order. The order being entered is left alone.
        auto *refresh = new IdleRefresh(this, [this] {
            // The scroll position is saved before the list is read again and restored only when
            // the refresh succeeded, so the user's place in a long list is kept.
            const int scrolled = m_headerGrid->verticalScrollBar()->value();
            if (refreshBrowse())
                m_headerGrid->verticalScrollBar()->setValue(scrolled);
        });
        connect(ctx.changes, &ChangeWatch::changed, this, [refresh](const QString &group) {
            // Only order and delivery-note changes matter here, and each one only requests a
            // refresh from IdleRefresh rather than reading at once.
            if (group == ChangeWatch::Orders || group == ChangeWatch::Notes)
                refresh->request();
        });
    }
}

// The entry tab: the order's header, the code box and the line grid, whose rows the service writes.
QWidget *CustomerOrderWindow::buildEntryTab()
{
    // Number, operator and status are read-only: the number comes from the service, and the status
    // changes only through the approve and withdraw buttons.
    m_numberEdit->setObjectName(QStringLiteral("orderNumberEdit"));
    m_numberEdit->setReadOnly(true);
    m_dateEdit->setObjectName(QStringLiteral("orderDateEdit"));
    ui::setUpDateBox(m_dateEdit);
    m_customerBox->setObjectName(QStringLiteral("customerBox"));
    m_customerBox->setEditable(true);
    m_customerBox->setMinimumWidth(200);
    m_warehouseBox->setObjectName(QStringLiteral("warehouseBox"));
    m_warehouseBox->setEditable(true);
    m_operatorEdit->setObjectName(QStringLiteral("operatorEdit"));
    m_operatorEdit->setReadOnly(true);
    m_statusEdit->setObjectName(QStringLiteral("statusEdit"));
    m_statusEdit->setReadOnly(true);
    m_codeEdit->setObjectName(QStringLiteral("codeEdit"));

    auto *entry = new QWidget(this);
    auto *head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("订单编号"), entry), 0, 0);
    head->addWidget(m_numberEdit, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("订单日期"), entry), 0, 2);
    head->addWidget(m_dateEdit, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("客户名称"), entry), 0, 4);
    head->addWidget(m_customerBox, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("仓库名称"), entry), 1, 0);
    head->addWidget(m_warehouseBox, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("操作员"), entry), 1, 2);
    head->addWidget(m_operatorEdit, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("状态"), entry), 1, 4);
    head->addWidget(m_statusEdit, 1, 5);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("编号/条码/名称/\n拼音码/五笔码  输入："), entry));
    codeRow->addWidget(m_codeEdit, 1);
    auto *importButton = new QPushButton(QStringLiteral("导入客户订单产品"), entry);
    importButton->setObjectName(QStringLiteral("importLinesButton"));
    importButton->setAutoDefault(false);
    codeRow->addWidget(importButton);
    connect(importButton, &QPushButton::clicked, this, [this] {
        // With no m_fileChooser set, or an empty path returned from it, nothing is imported.
        const QString path = m_fileChooser ? m_fileChooser() : QString();
        if (!path.isEmpty())
            importLines(path);
    });

    m_lineGrid->setObjectName(QStringLiteral("lineGrid"));
    m_lineGrid->setMessenger(m_ctx.messenger());
    m_lineGrid->setModel(m_lines);
    // 选择 is the clerk's own tick column supplied by linesQuery. 售价, 数量 and 进价 are shown under the
    // titles 纸板单价, 订单数量 and 版费, and only 数量 and 金额 carry footer sums.
    m_lineGrid->setColumns({GridColumn(f(u"选择"), f(u"选择"), 40).checkBox(), c(u"订单日期", nullptr, 90),
                            c(u"送货日期", nullptr, 90), c(u"合同货号", nullptr, 90),
                            c(u"纸箱类别", nullptr, 80).pickList(optionlists::cartonCategories(m_ctx.db())),
                            c(u"商品编号", nullptr, 100).ellipsis(), c(u"名称", nullptr, 120),
                            c(u"纸质").footerText(f(u"合计")), c(u"单位", nullptr, 45),
                            c(u"售价", u"纸板单价"), c(u"数量", u"订单数量").footerSum().tint(),
                            c(u"平方价", u"单价"), c(u"金额").footerSum().tint(), c(u"长", nullptr, 50),
                            c(u"宽", nullptr, 50), c(u"高", nullptr, 50), c(u"进价", u"版费", 60)});
    m_lineGrid->setFooterSource([this]() -> Result<QVariantMap> {
        // Footer totals come from a sum query over the same lines query the grid uses, not from
        // the grid's cells.
        QVariantMap binds;
        const QString lines = m_service.linesQuery(orderNumber(), false, &binds);
        return sumByQuery(m_ctx.db(), lines, binds, {f(u"数量"), f(u"金额")});
    });
    // Lines are written by the service: it checks that the order is open and prices the line.
    m_lines->setWriter([this](const QVariantMap &fields, bool isNew) -> Result<QVariantMap> {
        // The line is returned as the service stored it, so computed columns such as 金额 show in
        // the grid after every write.
        const QString number = orderNumber();
        // A new row goes to addLine, which returns its ID; an existing row is updated by its ID
        // key, with the whole field map passed as the changes.
        if (isNew) {
            auto id = m_service.addLine(number, fields);
            if (!id)
                return id.status();
            return m_service.line(id.value());
        }
        const int id = fields.value(QStringLiteral("ID")).toInt();
        if (Status s = m_service.updateLine(number, id, fields); !s)
            return s;
        return m_service.line(id);
    });
    // An approved order takes no change at all, so waiting for the user to correct the refused
    // value is pointless: the line shows what is stored again (the grid has said why).
    connect(m_lines, &SqlRowModel::writeRefused, this, [this] {
        // Only an approved order gets reverted; any other refusal leaves the typed values in the
        // row for the user to correct.
        const auto h = m_service.header(orderNumber());
        if (h && h.value().status == CustomerOrderService::Approved)
            m_lines->revertRow();
    });
    // The line grid's context menu offers add, modify and delete, all of which go through the same
    // checks as the buttons.
    m_lineMenu->addAction(QStringLiteral("增加 &A"), this, &CustomerOrderWindow::addLine);
    m_lineMenu->addAction(QStringLiteral("修改 &E"), this, &CustomerOrderWindow::modifyLine);
    m_lineMenu->addAction(QStringLiteral("删除 &D"), this, &CustomerOrderWindow::deleteLine);
    m_lineGrid->setContextMenu(m_lineMenu);

    auto *entryLayout = new QVBoxLayout(entry);
    entryLayout->addLayout(head);
    entryLayout->addLayout(codeRow);
    entryLayout->addWidget(m_lineGrid, 1);

    return entry;
}

// The browse tab: the orders found by the search above the lines of the chosen one.
QWidget *CustomerOrderWindow::buildBrowseTab()
{
    auto *browse = new QWidget(this);
    m_searchEdit->setObjectName(QStringLiteral("jhloc"));
    m_remainingBox->setObjectName(QStringLiteral("remainingOnlyBox"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("智能查询："), browse));
    searchRow->addWidget(m_searchEdit, 1);
    searchRow->addWidget(m_remainingBox);
    m_headerGrid->setObjectName(QStringLiteral("headerGrid"));
    // The header list is read-only; orders are changed only on the entry tab.
    m_headerGrid->setReadOnlyGrid(true);
    m_headerGrid->setMessenger(m_ctx.messenger());
    m_headerGrid->setModel(m_headers);
    m_headerGrid->setColumns({c(u"日期", nullptr, 90), c(u"单据编号", u"订单编号", 120),
                              c(u"客户名称", nullptr, 160), c(u"仓库名称", nullptr, 90),
                              c(u"工号", u"操作员"), c(u"状态")});
    m_browseLineGrid->setObjectName(QStringLiteral("browseLineGrid"));
    m_browseLineGrid->setReadOnlyGrid(true);
    m_browseLineGrid->setMessenger(m_ctx.messenger());
    m_browseLineGrid->setModel(m_browseLines);
    // Unlike the entry grid, this grid shows 送货数量 and 剩余数量 from the browse form of linesQuery, and
    // keeps 产地, 折扣 and 类别 hidden.
    m_browseLineGrid->setColumns({GridColumn(f(u"选择"), f(u"选择"), 40).checkBox(),
                                  c(u"订单日期", nullptr, 90),
                                  c(u"送货日期", nullptr, 90),
                                  c(u"合同货号", nullptr, 90),
                                  c(u"商品编号", nullptr, 100),
                                  c(u"名称", nullptr, 120),
                                  c(u"纸质").footerText(f(u"合计")),
                                  c(u"单位", nullptr, 45),
                                  c(u"售价", u"纸板单价"),
                                  c(u"长", u"长(CM)", 55),
                                  c(u"宽", u"宽(CM)", 55),
                                  c(u"高", u"高(CM)", 55),
                                  c(u"进价", u"版费", 55),
                                  c(u"数量", u"订单数量").footerSum(),
                                  c(u"平方价", u"单价"),
                                  c(u"金额").footerSum(),
                                  c(u"送货数量").tint().footerSum(),
                                  c(u"剩余数量").tint().footerSum(),
                                  c(u"备注", nullptr, 100),
                                  c(u"产地").hidden(),
                                  c(u"折扣", u"折扣(%)").hidden(),
                                  c(u"类别").hidden()});
    m_browseLineGrid->setFooterSource([this]() -> Result<QVariantMap> {
        // Nothing to sum before the first order is shown.
        if (m_browseLines->selectText().isEmpty())
            return QVariantMap();
        // The sums run on the query text and bindings the browse model is showing now, so they
        // always match the selected order's lines.
        return sumByQuery(m_ctx.db(), m_browseLines->selectText(), m_browseLines->bindings(),
                          {f(u"数量"), f(u"金额"), f(u"送货数量"), f(u"剩余数量")});
    });
    auto *split = new QSplitter(Qt::Vertical, browse);
    split->addWidget(m_headerGrid);
    split->addWidget(m_browseLineGrid);
    auto *browseLayout = new QVBoxLayout(browse);
    browseLayout->addLayout(searchRow);
    browseLayout->addWidget(split, 1);

    return browse;
}

QHBoxLayout *CustomerOrderWindow::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    // Makes a push button, wires its click to the given member slot and adds it to the row.
    // Auto-default is off, so pressing Enter in the code box or the grid does not trigger a dialog
    // button.
    auto button = [this, buttons](const char *name, const char16_t *caption,
                                  void (CustomerOrderWindow::*slot)()) {
        auto *b = new QPushButton(f(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("newButton", u"增加 &A", &CustomerOrderWindow::newOrder);
    button("copyButton", u"复制 &C", &CustomerOrderWindow::copyOrder)
        ->setToolTip(QStringLiteral("复制当前记录，生成新的进货记录。"));
    button("editButton", u"修改 &E", &CustomerOrderWindow::editOrder);
    button("saveButton", u"保存 &S", &CustomerOrderWindow::saveOrder);
    button("deleteButton", u"删除订单&D", &CustomerOrderWindow::deleteOrder);
    button("approveButton", u"审核 &U", &CustomerOrderWindow::approveOrder);
    button("withdrawButton", u"反审核 &R", &CustomerOrderWindow::withdrawApproval);
    button("deleteTickedButton", u"删除所选产品&Q", &CustomerOrderWindow::deleteTickedLines);
    button("printButton", u"打印 &P", &CustomerOrderWindow::printOrder);
    button("closeButton", u"关闭 &X", &CustomerOrderWindow::closeWindow);
    buttons->addStretch();

    return buttons;
}

void CustomerOrderWindow::connectSignals()
{
    // Enter leaves the code box; leaving it with text runs the quick entry.
    connect(m_codeEdit, &QLineEdit::returnPressed, this, [this] { m_lineGrid->setFocus(); });
    // editingFinished fires on Enter and on loss of focus. The typed text is cleared by quickEntry
    // on most of its paths.
    connect(m_codeEdit, &QLineEdit::editingFinished, this, [this] {
        const QString typed = m_codeEdit->text();
        if (!typed.isEmpty())
            quickEntry(typed);
    });
    connect(m_lineGrid, &DataGrid::ellipsisClicked, this, [this] { pickProductForCurrentLine(); });

    // The search runs a moment after the last keystroke, not on every one.
    auto *debounce = new QTimer(this);
    // Each keystroke restarts the single-shot timer. Typing "ab" quickly runs one search 250 ms
    // after the "b".
    debounce->setSingleShot(true);
    debounce->setInterval(250);
    connect(m_searchEdit, &QLineEdit::textChanged, debounce, qOverload<>(&QTimer::start));
    connect(debounce, &QTimer::timeout, this, [this] { report(refreshBrowse()); });
    connect(m_remainingBox, &QCheckBox::toggled, this, [this] { report(refreshBrowse()); });
    // Selecting or re-sorting headers reads the chosen order's lines again; failures only show as
    // warnings.
    connect(m_headerGrid, &DataGrid::currentRowChanged, this, [this] { report(showBrowseLines()); });
    connect(m_headerGrid, &DataGrid::sortChanged, this, [this] { report(showBrowseLines()); });
    // A double click on a header opens that order on the entry tab through editOrder.
    connect(m_headerGrid, &DataGrid::cellDoubleClicked, this, [this] { editOrder(); });
    // Switching to the browse tab (index 1) reads the list again, which picks up orders just saved
    // on the entry tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            report(refreshBrowse());
    });
}

// Shows a failed Status as a warning and ignores success. It is used where a failure must be seen
// but the action goes on.
void CustomerOrderWindow::report(const Status &status)
{
    if (!status)
        m_ctx.messenger().warn(status.error());
}

Status CustomerOrderWindow::prepare()
{
    // Returns on the first failure: if the customer names cannot be read, the date, lines and
    // browse list are left as they were.
    m_warehouseBox->clear();
    m_warehouseBox->addItems(optionlists::values(m_ctx.db(), QStringLiteral("仓库"), true));
    const Result<QStringList> customers = m_service.customerNames();
    if (!customers)
        return customers.status();
    m_customerBox->clear();
    m_customerBox->addItems(customers.value());
    // The customer box starts with nothing chosen rather than on the first name.
    m_customerBox->setCurrentIndex(-1);
    m_dateEdit->setDate(m_ctx.today());
    if (Status s = reloadLines(); !s)
        return s;
    return refreshBrowse();
}

QString CustomerOrderWindow::orderNumber() const
{
    // Empty until the shown header is stored, so line queries and line writes never use a number
    // that newOrder only previewed.
    return m_stored ? m_numberEdit->text() : QString();
}

CustomerOrderHeader CustomerOrderWindow::shownHeader() const
{
    // The header as the form shows it: customer and warehouse texts are trimmed, and the rest is
    // taken as it is.
    CustomerOrderHeader h;
    h.number = m_numberEdit->text();
    h.date = m_dateEdit->date();
    h.customer = m_customerBox->currentText().trimmed();
    h.warehouse = m_warehouseBox->currentText().trimmed();
    h.operatorName = m_operatorEdit->text();
    h.status = m_statusEdit->text();
    return h;
}

void CustomerOrderWindow::showHeader(const CustomerOrderHeader &h)
{
    m_numberEdit->setText(h.number);
    // An invalid date, as in the empty header shown after a delete, shows today instead.
    m_dateEdit->setDate(h.date.isValid() ? h.date : m_ctx.today());
    m_customerBox->setCurrentText(h.customer);
    m_warehouseBox->setCurrentText(h.warehouse);
    m_operatorEdit->setText(h.operatorName);
    m_statusEdit->setText(h.status);
}

bool CustomerOrderWindow::writeHeader()
{
    // When no number is shown, no order has been started, so nothing is written and the caller
    // stops.
    if (m_numberEdit->text().isEmpty())
        return false;
    // On the first save the order is created; after that, each save updates the header.
    if (!m_stored) {
        auto number = m_service.createOrder(shownHeader());
        if (!number) {
            m_ctx.messenger().warn(number.error());
            return false;
        }
        // createOrder takes its own number, which can differ from the previewed one if another
        // order was created since the preview, so the returned number replaces the shown one.
        m_numberEdit->setText(number.value());
        m_stored = true;
        // Lines are reloaded because orderNumber now returns the stored number, so the grid's
        // query moves from no order to this one.
        report(reloadLines());
        return true;
    }
    if (Status s = m_service.updateHeader(shownHeader()); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    return true;
}

Status CustomerOrderWindow::reloadLines()
{
    QVariantMap binds;
    // With no stored order, linesQuery is given an empty number.
    const QString lines = m_service.linesQuery(orderNumber(), false, &binds);
    if (Status s = m_lines->select(lines, binds); !s)
        return s;
    m_lineGrid->refreshFooter();
    return Status::success();
}

Status CustomerOrderWindow::writePendingLine()
{
    // Submits the row being edited, if there is one (dirtyRow is negative when none). Actions that
    // read or change lines in the database call this first, so the row typed last is included.
    return m_lines->dirtyRow() >= 0 ? m_lines->submitRow() : Status::success();
}

Status CustomerOrderWindow::openOrder(const QString &number)
{
    // If the header cannot be read, nothing on the form changes.
    auto h = m_service.header(number);
    if (!h)
        return h.status();
    // m_stored is set before the lines are read, so that orderNumber returns the opened number for
    // reloadLines.
    m_stored = true;
    showHeader(h.value());
    return reloadLines();
}

QString CustomerOrderWindow::actedOrder() const
{
    // On the browse tab this is the selected header's number, or empty with no selection;
    // otherwise it is the entry tab's stored order.
    if (m_tabs->currentIndex() == 1) {
        const int row = m_headerGrid->currentRow();
        return row < 0 ? QString() : m_headers->value(row, QStringLiteral("单据编号")).toString();
    }
    return orderNumber();
}

void CustomerOrderWindow::newOrder()
{
    // A pending line of the previous order is written before the form is cleared for the new one.
    report(writePendingLine());
    m_tabs->setCurrentIndex(0);
    // The number is only shown here; it is taken when the header is first stored.
    auto number = m_service.nextNumber();
    if (!number) {
        m_ctx.messenger().warn(number.error());
        return;
    }
    // Until writeHeader stores it, orderNumber stays empty and the grid shows no lines.
    m_stored = false;
    CustomerOrderHeader h;
    h.number = number.value();
    h.date = m_ctx.today();
    h.operatorName = m_ctx.account.name;
    // The customer box keeps its current text, so the new order starts with the customer last
    // shown.
    h.customer = m_customerBox->currentText();
    showHeader(h);
    report(reloadLines());
    m_customerBox->setFocus();
}

void CustomerOrderWindow::copyOrder()
{
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    report(writePendingLine());
    // The service builds the copy under a new number, which is then opened on the entry tab.
    auto copied = m_service.copyOrder(number);
    if (!copied) {
        m_ctx.messenger().warn(copied.error());
        return;
    }
    report(openOrder(copied.value()));
    m_tabs->setCurrentIndex(0);
    m_ctx.messenger().inform(QStringLiteral("订单已复制"));
}

void CustomerOrderWindow::editOrder()
{
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    // Only a different order is reopened; choosing the order already shown leaves the grid as it
    // is.
    if (number != orderNumber())
        report(openOrder(number));
    m_tabs->setCurrentIndex(0);
    m_lineGrid->setFocus();
}

void CustomerOrderWindow::saveOrder()
{
    // A failed line write stops the save before the header is written.
    if (Status s = writePendingLine(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    if (!writeHeader())
        return;
    m_ctx.messenger().inform(QStringLiteral("订单已保存！"));
}

void CustomerOrderWindow::deleteOrder()
{
    // Questions come in steps. First, an approved order is refused for non-managers before any
    // question is asked. Then the user confirms. Then a second question follows when delivery
    // notes have already drawn on the order.
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    auto h = m_service.header(number);
    if (!h) {
        m_ctx.messenger().warn(h.error());
        return;
    }
    // The service refuses too; asking first would only make the user answer for nothing.
    if (h.value().status == CustomerOrderService::Approved && m_ctx.account.right != QStringLiteral("管理")) {
        m_ctx.messenger().warn(QStringLiteral("订单已审核，要管理员才可以删除！"));
        return;
    }
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这笔订单吗?")))
        return;
    auto delivered = m_service.deliveredQuantity(number);
    if (!delivered) {
        m_ctx.messenger().warn(delivered.error());
        return;
    }
    // The delivered quantity is printed in the C locale with up to 15 significant digits, so 120
    // shows as 120 and 12.5 as 12.5.
    if (delivered.value() > 0 &&
        !m_ctx.messenger().ask(
            QStringLiteral("提示信息"),
            QStringLiteral("这笔订单已经送货 %1，删除后送货单不再对应这笔订单。\n您确定还要删除吗?")
                .arg(QLocale::c().toString(delivered.value(), 'g', 15))))
        return;
    // The grid's unsaved row is dropped first, so no pending edit is left to be submitted against
    // the order being deleted.
    m_lines->revertRow();
    if (Status s = m_service.deleteOrder(number); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // The entry tab is cleared only when it showed the deleted order; the browse list is read
    // again in either case.
    if (number == orderNumber()) {
        m_stored = false;
        showHeader({});
        report(reloadLines());
    }
    report(refreshBrowse());
}

void CustomerOrderWindow::approveOrder()
{
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    // The pending line is stored before approval, because requireOpen refuses line writes to an
    // approved order afterwards.
    report(writePendingLine());
    if (Status s = m_service.approve(number); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // The status box is set directly instead of reading the header again, and only when the
    // approved order is the one on the entry tab.
    if (number == orderNumber())
        m_statusEdit->setText(CustomerOrderService::Approved);
    report(refreshBrowse());
    m_ctx.messenger().inform(QStringLiteral("客户订单已审核!"));
}

void CustomerOrderWindow::withdrawApproval()
{
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    // The manager check is left to the service, which clears 状态 only for a manager.
    if (Status s = m_service.withdrawApproval(number); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    if (number == orderNumber())
        m_statusEdit->clear();
    report(refreshBrowse());
}

void CustomerOrderWindow::deleteTickedLines()
{
    // This works only on the entry tab's stored order, never on the browse selection.
    const QString number = orderNumber();
    if (number.isEmpty())
        return;
    auto h = m_service.header(number);
    // If the header cannot be read, this check is skipped and the service decides.
    if (h && h.value().status == CustomerOrderService::Approved) {
        m_ctx.messenger().warn(QStringLiteral("订单已审核，要管理员才可以删除！"));
        report(reloadLines());
        return;
    }
    if (m_ctx.messenger().ask(Info, QStringLiteral("您确定要删除所选订单产品吗?"))) {
        // The ticks of the row being edited are stored first.
        if (Status s = writePendingLine(); !s)
            m_ctx.messenger().warn(s.error());
        else
            report(m_service.deleteTickedLines(number));
    }
    // The grid is reloaded whether the delete ran, was declined or failed, so the ticks shown
    // match what is stored.
    report(reloadLines());
}

void CustomerOrderWindow::printOrder()
{
    const QString number = actedOrder();
    if (number.isEmpty())
        return;
    report(writePendingLine());
    auto doc = CustomerOrderPrint(m_ctx).build(number);
    if (!doc) {
        m_ctx.messenger().warn(doc.error());
        return;
    }
    // A successful build that returns no document ends quietly, without a preview.
    if (!doc.value())
        return;
    // When m_preview is set, it receives the document in place of the modal preview dialog.
    if (m_preview) {
        m_preview(*doc.value());
        return;
    }
    ReportPreview preview(*doc.value(), m_ctx.messenger(), this);
    // The export name is "客户订单" followed by the order number and ".pdf".
    preview.setExportFileName(QStringLiteral("客户订单%1.pdf").arg(number));
    preview.exec();
}

void CustomerOrderWindow::closeWindow()
{
    // A line still being typed is kept, as leaving the row would keep it.
    report(writePendingLine());
    close();
}

void CustomerOrderWindow::importLines(const QString &path)
{
    // Steps run in this order. The window checks that a number and a customer are shown. It then
    // writes the pending line and the header, which creates the order if needed. Next it reads the
    // sheet, and last it hands the sheet to the service, which adds nothing when a row cannot be
    // read.
    if (m_numberEdit->text().isEmpty()) {
        m_ctx.messenger().error(QStringLiteral("订单号不能为空，请先按增加按钮！"), Info);
        m_customerBox->setFocus();
        return;
    }
    if (m_customerBox->currentText().trimmed().isEmpty()) {
        m_ctx.messenger().error(QStringLiteral("客户名称不能为空！"), Info);
        m_customerBox->setFocus();
        return;
    }
    report(writePendingLine());
    if (!writeHeader())
        return;
    const QString invalid = QStringLiteral("无效的数据文件,\n请检查EXCEL数据格式是否正确\n是否跟要求一致");
    // The sheet is looked up by a name taken from the file, falling back to the first sheet.
    const Result<Sheet> sheet = SheetReader::readNamedAfterFile(path, SheetReader::Fallback::FirstSheet);
    if (!sheet) {
        // A too-large file shows the reader's own message; any other read error is prefixed with
        // the format hint in invalid.
        m_ctx.messenger().error(SheetReader::isTooLarge(sheet.error())
                                    ? sheet.error()
                                    : invalid + QStringLiteral("\n") + sheet.error(),
                                QStringLiteral("错误提示"));
        return;
    }
    auto added = m_service.importLines(orderNumber(), sheet.value(), m_progress);
    // A final 0 of 0 call follows every import, whether it succeeded or failed.
    if (m_progress)
        m_progress(0, 0);
    // Lines are reloaded before the result is checked, so the grid matches the database in both
    // cases.
    report(reloadLines());
    if (!added) {
        m_ctx.messenger().error(invalid + QStringLiteral("\n") + added.error(), QStringLiteral("错误提示"));
        return;
    }
    m_ctx.messenger().inform(QStringLiteral("客户订单产品已导入！"), QStringLiteral("操作提示"));
}

void CustomerOrderWindow::quickEntry(const QString &typed)
{
    // With no order started, the typed text is simply dropped.
    if (m_numberEdit->text().isEmpty()) {
        m_codeEdit->clear();
        return;
    }
    // A stored order's status is read from the database, which may differ from the status box if
    // it was approved elsewhere. An unstored order is checked by its shown header.
    auto h = m_stored ? m_service.header(orderNumber()) : Result<CustomerOrderHeader>(shownHeader());
    if (h && h.value().status == CustomerOrderService::Approved) {
        m_ctx.messenger().inform(QStringLiteral("订单已审核，不能再增加商品!"));
        m_codeEdit->clear();
        m_codeEdit->setFocus();
        return;
    }
    report(writePendingLine());
    // writeHeader creates the order on the first code typed, so orderNumber is set before the
    // service call.
    if (!writeHeader())
        return;
    auto outcome = m_service.quickEntry(orderNumber(), typed);
    if (!outcome) {
        m_ctx.messenger().warn(outcome.error());
        return;
    }
    // With several matches, the code box is cleared and the product picker opens; if no picker is
    // set, nothing is added.
    if (outcome.value().kind == CustomerOrderService::QuickEntry::Several) {
        m_codeEdit->clear();
        if (m_productPicker)
            m_productPicker([this](const QVariantMap &product) {
                // Each product chosen in the picker is added as a new line with 数量 1, never by
                // raising an existing line, and the grid is read again.
                QVariantMap l = productpick::orderLine(product, orderNumber());
                l.insert(QStringLiteral("数量"), 1);
                auto id = m_service.addLine(orderNumber(), l);
                report(id.status());
                report(reloadLines());
                return true;
            });
        return;
    }
    m_codeEdit->clear();
    report(reloadLines());
    // For Added or Raised, the cursor goes to that line's 数量 cell and focus returns to the code
    // box for the next code.
    const int row = m_lines->rowOfKey(outcome.value().lineId);
    if (row >= 0)
        m_lineGrid->setCurrentCell(row, QStringLiteral("数量"));
    m_codeEdit->setFocus();
}

void CustomerOrderWindow::addLine()
{
    if (m_customerBox->currentText().trimmed().isEmpty()) {
        m_ctx.messenger().error(QStringLiteral("客户名称不能为空！"), Info);
        m_customerBox->setFocus();
        return;
    }
    // With no number shown, a new order is started first. newOrder keeps the customer text, so the
    // check above still holds.
    if (m_numberEdit->text().isEmpty())
        newOrder();
    if (!writeHeader())
        return;
    // An approved order takes no lines by any way in.
    if (Status s = m_service.requireOpen(orderNumber()); !s) {
        m_ctx.messenger().inform(s.error());
        return;
    }
    // The new row carries only the order number. It reaches addLine through the row writer when it
    // is submitted.
    const int row = m_lines->appendRow({{QStringLiteral("单据编号"), orderNumber()}});
    if (row >= 0)
        m_lineGrid->setCurrentCell(row, QStringLiteral("商品编号"));
}

void CustomerOrderWindow::modifyLine()
{
    if (orderNumber().isEmpty())
        return;
    // The editor opens on the current cell only after the order is confirmed open.
    if (Status s = m_service.requireOpen(orderNumber()); !s) {
        m_ctx.messenger().inform(s.error());
        return;
    }
    m_lineGrid->setFocus();
    if (m_lineGrid->currentIndex().isValid())
        m_lineGrid->edit(m_lineGrid->currentIndex());
}

void CustomerOrderWindow::deleteLine()
{
    const int row = m_lineGrid->currentRow();
    if (row < 0 || orderNumber().isEmpty())
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这笔客户订单产品吗?")))
        return;
    // A row that was never stored is just discarded.
    if (m_lines->isNew(row)) {
        m_lines->revertRow();
        return;
    }
    // The ID is read first. Pending edits of the row are then dropped, so they are not submitted
    // after the service deletes the line by that ID.
    const int id = m_lines->key(row).toInt();
    m_lines->revertRow();
    if (Status s = m_service.deleteLine(orderNumber(), id); !s)
        m_ctx.messenger().inform(s.error());
    report(reloadLines());
}

void CustomerOrderWindow::pickProductForCurrentLine()
{
    if (!m_productPicker || orderNumber().isEmpty())
        return;
    if (Status s = m_service.requireOpen(orderNumber()); !s) {
        m_ctx.messenger().inform(s.error());
        return;
    }
    m_productPicker([this](const QVariantMap &product) {
        // The product fills the current row, or a newly appended row when none is current; if
        // appending fails, the picker is told so by false.
        int row = m_lineGrid->currentRow();
        if (row < 0)
            row = m_lines->appendRow({});
        if (row < 0)
            return false;
        const QVariantMap l = productpick::orderLine(product, orderNumber());
        // Only fields that exist in the line model are copied. The row is then submitted through
        // the writer, which prices it.
        for (auto it = l.begin(); it != l.end(); ++it)
            if (m_lines->fieldIndex(it.key()) >= 0)
                m_lines->setValue(row, it.key(), it.value());
        report(m_lines->submitRow());
        m_lineGrid->refreshFooter();
        return true;
    });
}

Status CustomerOrderWindow::refreshBrowse()
{
    // The selected order number is remembered, so the same order can be selected again after the
    // query is rerun.
    const QString current =
        m_headerGrid->currentRow() >= 0
            ? m_headers->value(m_headerGrid->currentRow(), QStringLiteral("单据编号")).toString()
            : QString();
    const auto q = CustomerOrderService::headersQuery(m_remainingBox->isChecked(), m_searchEdit->text());
    if (Status s = m_headers->setQuery(q.text, q.binds); !s)
        return s;
    if (m_headers->rowCount() > 0) {
        // If the remembered order is gone, findRow gives -1 and max(0, -1) selects row 0; with
        // nothing remembered, row 0 is selected too.
        const int row =
            current.isEmpty() ? 0 : std::max(0, m_headers->findRow(QStringLiteral("单据编号"), current));
        m_headerGrid->setCurrentCell(row, QStringLiteral("单据编号"));
    }
    return showBrowseLines();
}

Status CustomerOrderWindow::showBrowseLines()
{
    const int row = m_headerGrid->currentRow();
    // With no header selected, linesQuery is given an empty number and the lines grid follows it.
    const QString number = row < 0 ? QString() : m_headers->value(row, QStringLiteral("单据编号")).toString();
    QVariantMap binds;
    const QString lines = m_service.linesQuery(number, true, &binds);
    if (Status s = m_browseLines->setQuery(lines, binds); !s)
        return s;
    m_browseLineGrid->refreshFooter();
    return Status::success();
}
