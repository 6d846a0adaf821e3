/*
 * The entry tab for one customer's delivery note: header boxes for the customer and the note, a
 * bar for the received amount and product code, and a grid of the customer's working lines in
 * cust_sp, selected by customer name. setCustomer first writes any pending row and header change,
 * then fills the boxes and selects the lines. Header boxes are written field by field through
 * flushHeader, which compares them with m_headerStored. Grid rows go through the tax rule and the
 * carton calculator as each cell is left and are written through WorkingLinesService. m_psid 0
 * means no customer, and most commands then do nothing.
 */
#include "entry/entrypage.h"

#include "entry/formuladialog.h"
#include "entry/orderpickerdialog.h"
#include "entry/productpickerdialog.h"
#include "entry/taxrule.h"
#include "masterdata/customertreeservice.h"
#include "masterdata/productpick.h"
#include "platform/core/datetext.h"
#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/ui/datebox.h"
#include "platform/ui/detachchildren.h"
#include "platform/ui/emptyhint.h"
#include "store/appcontext.h"
#include "store/optionlists.h"
#include "store/sqlutil.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <utility>

namespace
{

const QString LinesSelect = QStringLiteral("SELECT * FROM cust_sp WHERE 客户名称 = :kh ORDER BY id");

// Each column is field, title (the field name when none is given) and width, 70 by default.
// Several titles differ from the stored field, e.g. 售价 shows as 纸板单价 and 平方价 as 单价.
QList<GridColumn> lineColumns(const QSqlDatabase &db)
{
    auto c = [](const char16_t *field, const char16_t *title = nullptr, int width = 70) {
        return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
    };
    return {
        c(u"采购单号", u"订单号", 60),
        c(u"商品编号", u"产品编号"),
        c(u"产地", u"型号", 55),
        c(u"名称", u"品 名", 110),
        c(u"散数单位", u"件数", 45).pickList(optionlists::pickList(db, QStringLiteral("件数"))),
        c(u"类别", u"纸箱类别").pickList(optionlists::cartonCategories(db)),
        c(u"单位", nullptr, 40).pickList(optionlists::pickList(db, QStringLiteral("单位"))),
        c(u"规格型号", u"纸质", 55)
            .pickList(optionlists::pickList(db, QStringLiteral("纸质")))
            .footerText(QStringLiteral("合计")),
        c(u"售价", u"纸板单价", 60),
        c(u"长", nullptr, 40),
        c(u"宽", nullptr, 40),
        c(u"高", nullptr, 40),
        c(u"参数1", nullptr, 42),
        c(u"参数2", nullptr, 42),
        c(u"数量", nullptr, 55).tint().footerSum(),
        c(u"税额", u"欠单数量").hidden(),
        c(u"面积", nullptr, 55),
        c(u"平方价", u"单价", 55),
        c(u"单位数量", u"版费").hidden(),
        c(u"金额", nullptr, 70).footerSum().decimals(2),
        c(u"备注", nullptr, 80),
        c(u"条码").hidden(),
        c(u"折扣", u"折扣(%)").hidden(),
        c(u"税率", u"税率(%)").hidden(),
        c(u"含税单价").hidden(),
        c(u"散数单价").hidden(),
        c(u"散数", u"件数").hidden(),
    };
}

QLineEdit *edit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox *combo(const char *name, const QStringList &values, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->addItems(values);
    // With no current item, a customer without a stored value shows a blank box instead of the
    // first list entry.
    c->setCurrentIndex(-1);
    return c;
}

} // namespace

EntryPage::EntryPage(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_service(ctx.db(), ctx.session), m_calculator(ctx.db())
{
    setObjectName(QStringLiteral("entryPage"));
    buildLayout();
}

EntryPage::~EntryPage()
{
    // A header field typed into but not left yet is kept, as leaving it would.
    if (Status s = flushHeader(); !s)
        m_ctx.messenger().warn(s.error());
    ui::detachChildren(*this);
}

void EntryPage::buildLayout()
{
    const QSqlDatabase db = m_ctx.db();
    auto *kpan = new QWidget(this);
    kpan->setObjectName(QStringLiteral("kpan"));
    m_customerCodeEdit = edit("khno", kpan);
    m_customerNameEdit = edit("custname", kpan);
    m_addressEdit = edit("shdz", kpan);
    m_phoneEdit = edit("lxdh", kpan);
    m_mobileEdit = edit("sjedit", kpan);
    m_contactEdit = edit("lxr", kpan);
    m_remarkEdit = edit("bz", kpan);
    m_allowance1Edit = edit("cs1", kpan);
    m_allowance2Edit = edit("cs2", kpan);
    m_allowance1Edit->hide();
    m_allowance2Edit->hide();

    auto *titlepan = new QWidget(this);
    titlepan->setObjectName(QStringLiteral("titlepan"));
    m_noteNumberEdit = edit("shdno", titlepan);
    m_datePicker = new QDateEdit(m_ctx.today(), titlepan);
    m_datePicker->setObjectName(QStringLiteral("kp"));
    ui::setUpDateBox(m_datePicker);
    m_dateTextEdit = edit("kpdate", titlepan);
    m_dateTextEdit->setText(datetext::noteDate(m_datePicker->date()));
    // The text box mirrors the picker's date in the note's text form.
    connect(m_datePicker, &QDateEdit::dateChanged, this,
            [this](const QDate &d) { m_dateTextEdit->setText(datetext::noteDate(d)); });
    m_vehicleBox = combo("shcp", optionlists::values(db, QStringLiteral("送货车牌"), false), titlepan);
    m_invoicingBox = combo("kpfs", optionlists::values(db, QStringLiteral("开票方式"), false), titlepan);
    m_shippingBox = combo("fhedit", optionlists::values(db, QStringLiteral("发货方式"), false), titlepan);
    m_paymentBox = combo("skfs", optionlists::values(db, QStringLiteral("付款方式"), false), titlepan);
    m_salesmanBox = combo("ywy", optionlists::values(db, QStringLiteral("业务员"), false), titlepan);
    m_orderNumberEdit = edit("ddno", titlepan);

    auto *kgrid = new QGridLayout(kpan);
    kgrid->setContentsMargins(2, 2, 2, 2);
    const QList<QPair<QString, QWidget *>> kfields{
        {QStringLiteral("客户编号"), m_customerCodeEdit}, {QStringLiteral("客户名称"), m_customerNameEdit},
        {QStringLiteral("送货地址"), m_addressEdit},      {QStringLiteral("联系电话"), m_phoneEdit},
        {QStringLiteral("手机"), m_mobileEdit},           {QStringLiteral("联系人"), m_contactEdit},
        {QStringLiteral("备  注"), m_remarkEdit}};
    for (int i = 0; i < kfields.size(); ++i) {
        // Four fields to a grid row: field 5 lands on row 1, with its label in column 2 and its
        // box in column 3.
        kgrid->addWidget(new QLabel(kfields[i].first, kpan), i / 4, (i % 4) * 2);
        kgrid->addWidget(kfields[i].second, i / 4, (i % 4) * 2 + 1);
    }
    auto *tgrid = new QGridLayout(titlepan);
    tgrid->setContentsMargins(2, 2, 2, 2);
    const QList<QPair<QString, QWidget *>> tfields{
        {QStringLiteral("送货单号"), m_noteNumberEdit}, {QStringLiteral("日期"), m_datePicker},
        {QStringLiteral("送货车牌"), m_vehicleBox},     {QStringLiteral("开票方式"), m_invoicingBox},
        {QStringLiteral("发货方式"), m_shippingBox},    {QStringLiteral("收款方式"), m_paymentBox},
        {QStringLiteral("业务员"), m_salesmanBox},      {QStringLiteral("订单号码"), m_orderNumberEdit}};
    for (int i = 0; i < tfields.size(); ++i) {
        tgrid->addWidget(new QLabel(tfields[i].first, titlepan), i / 4, (i % 4) * 2);
        tgrid->addWidget(tfields[i].second, i / 4, (i % 4) * 2 + 1);
    }
    tgrid->addWidget(m_dateTextEdit, 2, 1);

    m_receivedEdit = edit("ysje", this);
    m_owedEdit = edit("qkje", this);
    m_owedEdit->setReadOnly(true);
    m_productCodeEdit = edit("sp", this);
    auto *orders = new QPushButton(QStringLiteral("选择订单产品&P"), this);
    orders->setObjectName(QStringLiteral("orderButton"));
    auto *formulas = new QPushButton(QStringLiteral("公式设置"), this);
    formulas->setObjectName(QStringLiteral("formulaButton"));
    auto *lineBar = new QHBoxLayout;
    lineBar->addWidget(new QLabel(QStringLiteral("本单已收款"), this));
    lineBar->addWidget(m_receivedEdit);
    lineBar->addWidget(new QLabel(QStringLiteral("本单欠款"), this));
    lineBar->addWidget(m_owedEdit);
    lineBar->addWidget(new QLabel(QStringLiteral("条码"), this));
    lineBar->addWidget(m_productCodeEdit);
    lineBar->addWidget(new QLabel(QStringLiteral("输入"), this));
    lineBar->addWidget(orders);
    lineBar->addWidget(formulas);
    lineBar->addStretch();

    m_lines = new SqlRowModel(db, QStringLiteral("cust_sp"), QStringLiteral("id"), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("hgrid"));
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_lines);
    m_grid->setColumns(lineColumns(db));
    m_grid->setToolTip(QStringLiteral("双击打开商品资料，可以选择输入送货商品。"));
    // The hint tells apart having no customer from a customer with no lines yet.
    ui::setEmptyHint(*m_grid, [this] {
        return m_psid == 0
                   ? QStringLiteral("请先在左边的客户列表里选中客户（没有客户就点“新建客户”）")
                   : QStringLiteral(
                         "还没有产品：在“条码”框输入产品编号后按回车，或在这里点右键“选择产品”或“增加”");
    });
    // The footer's 数量 and 金额 totals come from a query over the current name, not from the model's
    // rows.
    m_grid->setFooterSource([this] {
        return sumByQuery(m_ctx.db(), LinesSelect, {{QStringLiteral(":kh"), m_name}},
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });
    // A row the clerk just left has been computed already; any other write computes it first.
    m_lines->setBeforeWrite([this](SqlRowModel &, int row) {
        if (std::exchange(m_computedRow, -1) == row)
            return Status::success();
        return recomputeRow(row);
    });
    connect(m_lines, &QAbstractItemModel::dataChanged, this, [this] { m_computedRow = -1; });
    m_lines->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_service.writeLine(fields, isNew); });
    m_lines->setRemover([this](const QVariant &id) { return m_service.deleteLine(id.toInt()); });

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("选择产品"), this, &EntryPage::showProductPicker);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("增加"), this, &EntryPage::addLine);
    // 修改 opens the editor on the current cell, if there is one.
    m_menu->addAction(QStringLiteral("修改"), this, [this] {
        if (m_grid->currentIndex().isValid())
            m_grid->edit(m_grid->currentIndex());
    });
    m_menu->addAction(QStringLiteral("删除"), this, &EntryPage::deleteCurrentLine);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("全部删除"), this, &EntryPage::deleteAllLines);
    m_grid->setContextMenu(m_menu);

    m_capitalsEdit = edit("jedx", this);
    m_capitalsEdit->setReadOnly(true);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("金额(大写)："), this));
    amountRow->addWidget(m_capitalsEdit, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(kpan);
    layout->addWidget(titlepan);
    layout->addLayout(lineBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(amountRow);

    // A header field is written when it is left or a drop-down choice is made, not per keystroke.
    m_headerFields = {{m_customerCodeEdit, QStringLiteral("客户编号")},
                      {m_addressEdit, QStringLiteral("送货地址")},
                      {m_phoneEdit, QStringLiteral("联系电话")},
                      {m_mobileEdit, QStringLiteral("手机")},
                      {m_contactEdit, QStringLiteral("联系人")},
                      {m_remarkEdit, QStringLiteral("备注")},
                      {m_orderNumberEdit, QStringLiteral("订单号码")},
                      {m_vehicleBox->lineEdit(), QStringLiteral("送货车牌")},
                      {m_invoicingBox->lineEdit(), QStringLiteral("开票方式")},
                      {m_shippingBox->lineEdit(), QStringLiteral("发货方式")},
                      {m_paymentBox->lineEdit(), QStringLiteral("收款方式")},
                      {m_salesmanBox->lineEdit(), QStringLiteral("业务员")}};
    for (const HeaderField &field : std::as_const(m_headerFields))
        connect(field.box, &QLineEdit::editingFinished, this, &EntryPage::headerFieldLeft);
    for (QComboBox *box : {m_vehicleBox, m_invoicingBox, m_shippingBox, m_paymentBox, m_salesmanBox})
        connect(box, &QComboBox::activated, this, &EntryPage::headerFieldLeft);
    // The name box renames the customer instead of being stored as a header field.
    connect(m_customerNameEdit, &QLineEdit::editingFinished, this, &EntryPage::renameFromField);
    // Typing only updates the owed amount shown; leaving the box stores the received amount.
    connect(m_receivedEdit, &QLineEdit::textEdited, this, &EntryPage::receivedTyped);
    connect(m_receivedEdit, &QLineEdit::editingFinished, this, &EntryPage::receivedLeft);
    connect(m_productCodeEdit, &QLineEdit::editingFinished, this, &EntryPage::pickByCode);
    connect(orders, &QPushButton::clicked, this, &EntryPage::showOrderPicker);
    connect(formulas, &QPushButton::clicked, this, &EntryPage::showFormulaWindow);

    connect(m_grid, &DataGrid::columnLeft, this, [this](int row, const QString &field) {
        // The tax rule for the left field runs first, then the carton computation. A failure warns
        // and leaves the row unsubmitted and m_computedRow as it was.
        Status s = applyTaxRule(row, field);
        if (s)
            s = recomputeRow(row);
        if (!s) {
            m_ctx.messenger().warn(s.error());
            return;
        }
        // Set only after both steps, so that any dataChanged they raise does not clear the mark.
        m_computedRow = row;
        // The line is written as each cell is left, so the total, its capitals and the owed
        // amount follow what the clerk has just typed. A refused write is shown by the grid,
        // which keeps the row for correction.
        if (m_lines->isDirty(row))
            static_cast<void>(m_lines->submitRow());
    });
    connect(m_grid, &DataGrid::cellDoubleClicked, this, [this] { showProductPicker(); });
    // Totals follow every written row, reset and removal.
    connect(m_lines, &SqlRowModel::rowWritten, this, &EntryPage::refreshTotals);
    connect(m_lines, &QAbstractItemModel::modelReset, this, &EntryPage::refreshTotals);
    connect(m_lines, &QAbstractItemModel::rowsRemoved, this, &EntryPage::refreshTotals);

    // Enter moves focus through these boxes in this order.
    m_enterOrder = {
        m_noteNumberEdit, m_customerCodeEdit, m_customerNameEdit, m_addressEdit,  m_phoneEdit,   m_mobileEdit,
        m_dateTextEdit,   m_vehicleBox,       m_invoicingBox,     m_contactEdit,  m_shippingBox, m_paymentBox,
        m_salesmanBox,    m_orderNumberEdit,  m_remarkEdit,       m_receivedEdit, m_owedEdit};
    // A combo's inner line edit gets the key presses itself, so it is watched too.
    for (QWidget *w : m_enterOrder) {
        w->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->lineEdit()->installEventFilter(this);
    }
    m_productCodeEdit->installEventFilter(this);
}

bool EntryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the product code box picks by code. In a listed box it commits that box, then
        // moves on. The key is consumed in both cases, and every other key passes through.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_productCodeEdit) {
                pickByCode();
                return true;
            }
            QWidget *w = qobject_cast<QWidget *>(watched);
            // A combo's inner line edit counts as the combo for finding its place in the order.
            if (w && qobject_cast<QComboBox *>(w->parentWidget()))
                w = w->parentWidget();
            const int i = m_enterOrder.indexOf(w);
            if (i >= 0) {
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    Q_EMIT e->editingFinished();
                else if (qobject_cast<QComboBox *>(w))
                    headerFieldLeft();
                // The order wraps, so Enter in m_owedEdit (index 16, the last) returns to the note
                // number at index 0.
                m_enterOrder[(i + 1) % m_enterOrder.size()]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString EntryPage::customerName() const
{
    return m_name;
}

QString EntryPage::noteNumber() const
{
    return m_noteNumberEdit->text();
}

void EntryPage::setNoteNumber(const QString &number)
{
    m_noteNumberEdit->setText(number);
}

void EntryPage::focusNoteNumber()
{
    // A number settled while the clerk works on another tab (a copied note) leaves his focus alone.
    if (!m_noteNumberEdit->isVisible())
        return;
    m_noteNumberEdit->setFocus(Qt::OtherFocusReason);
    m_noteNumberEdit->selectAll();
}

QDate EntryPage::noteDate() const
{
    return m_datePicker->date();
}

void EntryPage::setNoteDate(const QDate &date)
{
    m_datePicker->setDate(date);
}

QString EntryPage::receivedText() const
{
    return m_receivedEdit->text();
}

Status EntryPage::commitPendingEdit()
{
    if (m_lines->dirtyRow() < 0)
        return Status::success();
    return m_lines->submitRow();
}

void EntryPage::reloadLines()
{
    // A failed read leaves the old rows on screen, so the clerk must hear of it.
    if (Status s = m_lines->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

Status EntryPage::setCustomer(int psid)
{
    // The pending row and header are written under the old m_psid and m_name before they change;
    // any failure returns and keeps the old customer on screen.
    if (m_lines->dirtyRow() >= 0)
        if (Status s = m_lines->submitRow(); !s)
            return s;
    if (Status s = flushHeader(); !s)
        return s;
    if (psid == 0) {
        m_psid = 0;
        m_name.clear();
        fillCustomer(QSqlRecord());
        // With no customer the boxes are emptied and the lines are reselected with an empty name.
        return m_lines->select(LinesSelect, {{QStringLiteral(":kh"), QString()}});
    }
    auto row = m_service.customer(psid);
    if (!row)
        return row.status();
    m_psid = psid;
    m_name = row.value().value(QStringLiteral("客户名称")).toString();
    fillCustomer(row.value());
    return m_lines->select(LinesSelect, {{QStringLiteral(":kh"), m_name}});
}

void EntryPage::fillCustomer(const QSqlRecord &row)
{
    // While m_filling is set, the header, name and received handlers return at once, so filling
    // the boxes writes nothing back.
    m_filling = true;
    // An empty number is an empty box (the server's driver would give it as 0).
    auto text = [&row](const QString &column) {
        return row.isNull(column) ? QString() : row.value(column).toString();
    };
    m_customerCodeEdit->setText(text(QStringLiteral("客户编号")));
    m_customerNameEdit->setText(text(QStringLiteral("客户名称")));
    m_addressEdit->setText(text(QStringLiteral("送货地址")));
    m_phoneEdit->setText(text(QStringLiteral("联系电话")));
    m_mobileEdit->setText(text(QStringLiteral("手机")));
    m_contactEdit->setText(text(QStringLiteral("联系人")));
    m_remarkEdit->setText(text(QStringLiteral("备注")));
    // The allowances price every carton line of the customer; the hidden boxes only show them.
    m_allowances = {sql::num(row.value(QStringLiteral("参数1"))),
                    sql::num(row.value(QStringLiteral("参数2")))};
    m_allowance1Edit->setText(text(QStringLiteral("参数1")));
    m_allowance2Edit->setText(text(QStringLiteral("参数2")));
    m_vehicleBox->setCurrentText(text(QStringLiteral("送货车牌")));
    m_invoicingBox->setCurrentText(text(QStringLiteral("开票方式")));
    m_shippingBox->setCurrentText(text(QStringLiteral("发货方式")));
    m_paymentBox->setCurrentText(text(QStringLiteral("收款方式")));
    m_salesmanBox->setCurrentText(text(QStringLiteral("业务员")));
    m_orderNumberEdit->setText(text(QStringLiteral("订单号码")));
    const QVariant received = row.value(QStringLiteral("已收金额"));
    // 'g' with 15 digits shows 1234.5 as "1234.5" rather than with padded decimals.
    m_receivedEdit->setText(received.isNull() ? QString() : QString::number(received.toDouble(), 'g', 15));
    m_receivedPending = false;
    // The snapshot of the texts just shown is what flushHeader compares against, so only fields
    // changed afterwards are written.
    m_headerStored.clear();
    for (const HeaderField &field : std::as_const(m_headerFields))
        m_headerStored.insert(field.column, field.box->text());
    m_filling = false;
}

Status EntryPage::flushHeader()
{
    if (m_psid == 0)
        return Status::success();
    QVariantMap changed;
    for (const HeaderField &field : std::as_const(m_headerFields))
        if (field.box->text() != m_headerStored.value(field.column))
            changed.insert(field.column, field.box->text());
    if (!changed.isEmpty()) {
        if (Status s = m_service.writeHeader(m_psid, changed); !s)
            return s;
        // The snapshot is updated only after a successful write, so a failed field is tried again
        // on the next flush.
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            m_headerStored.insert(it.key(), it.value().toString());
    }
    return storeReceived();
}

void EntryPage::headerFieldLeft()
{
    if (m_filling)
        return;
    if (Status s = flushHeader(); !s)
        m_ctx.messenger().warn(s.error());
}

void EntryPage::renameFromField()
{
    if (m_filling || m_psid == 0)
        return;
    const QString typed = CustomerTreeService::cleanName(m_customerNameEdit->text());
    // The name is compared after cleanName, so retyping the same name with different spacing
    // changes nothing.
    if (typed == m_name)
        return;
    // The name ties the working lines to the customer, so the box renames like the tree does.
    auto renamed = typed.isEmpty() ? Result<QString>(Status::failure(QStringLiteral("客户名称不能为空。")))
                                   : CustomerTreeService(m_ctx.db()).rename(m_psid, typed);
    if (!renamed) {
        // On failure the box goes back to the stored name.
        m_customerNameEdit->setText(m_name);
        m_ctx.messenger().warn(renamed.error());
        return;
    }
    m_name = renamed.value();
    m_customerNameEdit->setText(m_name);
    // The lines are reselected under the new name.
    if (Status s = m_lines->select(LinesSelect, {{QStringLiteral(":kh"), m_name}}); !s)
        m_ctx.messenger().warn(s.error());
    Q_EMIT customerRenamed(m_psid, m_name);
}

void EntryPage::receivedTyped()
{
    if (m_filling || m_psid == 0)
        return;
    // The pending flag makes refreshTotals show the owed amount from the typed text, and makes
    // storeReceived write it later.
    m_receivedPending = true;
    // Text that is not a number yet keeps the last owed amount; leaving the box says why.
    if (auto owed = WorkingLinesService::owedFor(m_total, m_receivedEdit->text()))
        m_owedEdit->setText(QString::number(owed.value(), 'g', 15));
}

void EntryPage::receivedLeft()
{
    if (m_filling)
        return;
    if (Status s = storeReceived(); !s)
        m_ctx.messenger().warn(s.error());
}

Status EntryPage::storeReceived()
{
    if (!m_receivedPending || m_psid == 0)
        return Status::success();
    // Tried once: text that is not a number is said once and stores nothing, as the save refuses
    // it on its own; it must not keep the clerk from moving to another customer.
    m_receivedPending = false;
    // setReceived stores the text and gives back the new owed amount.
    auto owed = m_service.setReceived(m_psid, m_receivedEdit->text());
    if (!owed)
        return owed.status();
    m_owedEdit->setText(QString::number(owed.value(), 'g', 15));
    return Status::success();
}

void EntryPage::refreshTotals()
{
    if (m_psid == 0) {
        m_total = 0;
        m_capitalsEdit->setText(WorkingLinesService::capitalsText(0));
        m_owedEdit->clear();
        return;
    }
    auto total = m_service.workingTotal(m_name);
    if (!total) {
        m_ctx.messenger().warn(total.error());
        return;
    }
    m_total = total.value();
    m_capitalsEdit->setText(WorkingLinesService::capitalsText(m_total));
    // While 本单已收款 is being typed the stored received amount is out of date: show, do not store.
    auto owed = m_receivedPending ? WorkingLinesService::owedFor(m_total, m_receivedEdit->text())
                                  : m_service.refreshOwed(m_psid);
    // While typing, text that is not a number keeps the last owed amount without a warning;
    // storeReceived reports it when the box is left.
    if (owed)
        m_owedEdit->setText(QString::number(owed.value(), 'g', 15));
    else if (!m_receivedPending)
        m_ctx.messenger().warn(owed.error());
}

Status EntryPage::applyTaxRule(int row, const QString &field)
{
    // Wraps taxrule::apply as a row computation that never fails by itself.
    return m_lines->recomputeRow(row, [&field](QVariantMap &line) {
        taxrule::apply(line, field);
        return Status::success();
    });
}

Status EntryPage::recomputeRow(int row)
{
    // Lines are computed with the current customer's name and the allowances loaded by
    // fillCustomer.
    return m_lines->recomputeRow(
        row, [this](QVariantMap &line) { return m_calculator.recompute(line, m_name, m_allowances); });
}

void EntryPage::pickByCode()
{
    const QString code = m_productCodeEdit->text();
    if (code.trimmed().isEmpty() || m_psid == 0 || m_picking)
        return;
    // A dialog opened below can take the focus, which ends editing and calls pickByCode again;
    // m_picking makes that nested call return, and the rollback clears it on every exit.
    const QScopedValueRollback<bool> picking(m_picking, true);
    // A row that cannot be written stops the pick.
    if (m_lines->dirtyRow() >= 0 && !m_lines->submitRow())
        return;
    auto picked = m_service.pickByCode(m_psid, m_name, code);
    if (!picked) {
        m_ctx.messenger().warn(picked.error());
        return;
    }
    switch (picked.value().kind) {
    case WorkingLinesService::Picked::Kind::Added:
        m_productCodeEdit->clear();
        reloadLines();
        m_productCodeEdit->setFocus();
        break;
    case WorkingLinesService::Picked::Kind::SeveralMatches:
        // Several matches are handed to whoever shows the products window, together with the typed
        // code.
        Q_EMIT productsWindowRequested(code);
        break;
    case WorkingLinesService::Picked::Kind::NoMatch:
        // The code stays in the box, selected, to be corrected or typed over.
        m_ctx.messenger().warn(
            QStringLiteral("没有找到编号、名称或拼音码含“%1”的产品。").arg(code.trimmed()));
        m_productCodeEdit->setFocus();
        m_productCodeEdit->selectAll();
        break;
    }
}

bool EntryPage::addPickedProduct(const QVariantMap &product)
{
    // No customer counts as done; false means nothing was added because of an error, a refusal or
    // a row that could not be written.
    if (m_psid == 0)
        return true;
    const QString code = product.value(QStringLiteral("商品编号")).toString();
    const auto duplicate = productpick::onWorkingLines(m_ctx.db(), code, m_name);
    if (!duplicate) {
        m_ctx.messenger().warn(duplicate.error());
        return false;
    }
    // An existing line of the same product is added again only if the clerk agrees.
    if (duplicate.value() && !m_ctx.messenger().ask(QStringLiteral("信息"), productpick::duplicateQuestion()))
        return false;
    if (m_lines->dirtyRow() >= 0 && !m_lines->submitRow())
        return false;
    // A new line, never the line the cursor happens to be on: the clerk came from the code field
    // to add a product, and overwriting the current line would lose the product it held.
    QVariantMap line = productpick::workingLine(product, m_psid, duplicate.value());
    line.insert(QStringLiteral("客户名称"), m_name);
    const auto id = m_service.addPickedLine(line);
    if (!id) {
        m_ctx.messenger().warn(id.error());
        return false;
    }
    m_productCodeEdit->clear();
    reloadLines();
    // The cursor goes to 数量 of the new line, found by its id after the reload.
    m_grid->setCurrentCell(m_lines->rowOfKey(id.value()), QStringLiteral("数量"));
    return true;
}

void EntryPage::addLine()
{
    if (m_psid == 0)
        return;
    if (m_lines->dirtyRow() >= 0 && !m_lines->submitRow())
        return;
    auto id = m_service.addEmptyLine(m_psid, m_name);
    if (!id) {
        m_ctx.messenger().warn(id.error());
        return;
    }
    reloadLines();
    // An empty line is opened at 商品编号 for the product to be typed in.
    m_grid->setCurrentCell(m_lines->rowOfKey(id.value()), QStringLiteral("商品编号"));
}

void EntryPage::deleteCurrentLine()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您是否确定要删除这笔记录吗?")))
        return;
    if (Status s = m_lines->removeRow(row); !s)
        m_ctx.messenger().warn(s.error());
}

void EntryPage::deleteAllLines()
{
    if (m_psid == 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("信息"),
                               QStringLiteral("您是否确定要删除这客户的所有送货清单记录吗?")))
        return;
    // Unsaved edits are dropped first so that they are not written after the lines are gone. The
    // lines are reread even if the delete fails.
    m_lines->revertRow();
    if (Status s = m_service.deleteAll(m_name); !s)
        m_ctx.messenger().warn(s.error());
    reloadLines();
}

ProductPickerDialog *EntryPage::productPicker()
{
    // The picker is created once; it reads the current customer through its source callback and
    // rereads the lines when it adds some.
    if (!m_picker) {
        m_picker = new ProductPickerDialog(m_ctx, this);
        m_picker->setCustomerSource([this] { return ProductPickerDialog::Customer{m_psid, m_name}; });
        connect(m_picker, &ProductPickerDialog::linesAdded, this, [this] { reloadLines(); });
    }
    return m_picker;
}

void EntryPage::showProductPicker()
{
    if (m_psid == 0)
        return;
    if (Status s = productPicker()->open(m_psid, m_name); !s)
        m_ctx.messenger().warn(s.error());
}

void EntryPage::showOrderPicker()
{
    if (m_psid == 0)
        return;
    if (m_lines->dirtyRow() >= 0 && !m_lines->submitRow())
        return;
    // The order picker is modal, and the lines are reread after it closes, whatever was done in
    // it.
    OrderPickerDialog form(m_ctx, this);
    if (Status s = form.load(m_psid, m_name); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    form.exec();
    reloadLines();
}

void EntryPage::showFormulaWindow()
{
    // When mayOpen refuses, nothing further is shown here.
    if (!FormulaDialog::mayOpen(m_ctx))
        return;
    FormulaDialog form(m_ctx, this);
    if (Status s = form.load(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    form.exec();
}
