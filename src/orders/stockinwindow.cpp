/*
 * Runs one dialog that enters and browses either stock-in notes or purchase orders, chosen by the
 * book's postable flag, with every rule left to StockInService. The entry tab shows the current
 * note's header, a code box and a lines grid whose SqlRowModel writes each row through
 * StockInService::writeLine. The browse tab lists the notes a search finds, with the lines of the
 * chosen one below. m_number (the loaded note) and m_posted (whether it is locked) are shared by
 * nearly every handler. Before a note is left, whether by loading, adding, copying, printing or
 * closing, the pending line is written, and a refused line keeps the note open.
 */
#include "orders/stockinwindow.h"

#include "masterdata/productpick.h"
#include "masterdata/productswindow.h"
#include "orders/stockinchooser.h"
#include "orders/stockinprint.h"
#include "platform/core/datetext.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridcolumn.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/datebox.h"
#include "platform/ui/idlerefresh.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"
#include "store/changewatch.h"
#include "store/optionlists.h"
#include "store/rights.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// Builds a column from UTF-16 literals, so the Chinese field names and titles can be written
// directly as u"" strings.
GridColumn col(const char16_t *field, const char16_t *title, int width)
{
    return GridColumn(QString::fromUtf16(field), QString::fromUtf16(title), width);
}

// The column set shared by the entry grid and the browse grid. When not editable, every visible
// column is made read-only. hidePrices hides only 进价 and 金额; 折扣 stays visible. The note number and
// ID columns are always hidden.
QList<GridColumn> lineColumns(bool editable, bool hidePrices)
{
    auto c = [editable](GridColumn g) { return editable ? g : g.readOnly(); };
    // The ellipsis button exists only in the editable set; connectLines wires its click to the
    // product chooser.
    return {c(col(u"商品编号", u"商品编号", 100).ellipsis(editable)),
            c(col(u"名称", u"名称(纸质)", 140)),
            c(col(u"规格型号", u"规格", 90)),
            c(col(u"单位", u"单位", 50).footerText(QStringLiteral("合计："))),
            c(col(u"数量", u"数量", 70).tint().footerSum()),
            c(col(u"进价", u"进价", 70).tint().hidden(hidePrices)),
            c(col(u"折扣", u"折扣(%)", 60).tint()),
            c(col(u"金额", u"金额", 90).tint().footerSum().decimals(2).hidden(hidePrices)),
            c(col(u"类别", u"类别", 70)),
            c(col(u"产地", u"产地", 70)),
            c(col(u"备注", u"备注", 140)),
            col(u"单据编号", u"单据编号", 100).hidden(),
            col(u"ID", u"ID", 40).hidden()};
}

} // namespace

// Without a book, the window works on stock-in notes.
StockInWindow::StockInWindow(AppContext &ctx, QWidget *parent)
    : StockInWindow(ctx, StockInBook::stockIn(), parent)
{
}

StockInWindow::StockInWindow(AppContext &ctx, const StockInBook &book, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx, book)
{
    build();
    if (ctx.changes) {
        // A header table named purM, in any case, listens to the StockIn change group; any other
        // header table listens to the Orders group. Changes reported for other groups are ignored.
        const QString group = book.headerTable.compare(QStringLiteral("purM"), Qt::CaseInsensitive) == 0
                                  ? ChangeWatch::StockIn
                                  : ChangeWatch::Orders;
        // The refresher is owned by the window. A matching change only calls request(), and
        // followChanges does the reading.
        auto *refresh = new IdleRefresh(this, [this] { followChanges(); });
        connect(ctx.changes, &ChangeWatch::changed, this, [refresh, group](const QString &changed) {
            if (changed == group)
                refresh->request();
        });
    }
}

StockInWindow::~StockInWindow() = default;

void StockInWindow::build()
{
    const StockInBook &book = m_service.book();
    // postable separates stock-in notes from purchase orders here and elsewhere: it sets the
    // titles and the tab, label and button texts, and decides whether a 过账 button exists.
    const bool stockIn = book.postable;
    setObjectName(stockIn ? QStringLiteral("TJhForm") : QStringLiteral("Tcgddform"));
    setWindowTitle(
        stockIn ? QStringLiteral("进货入库--过账后不能再修改，自动更新库存，有错误请开新单进行冲帐调整库存，"
                                 "数量可以为负数。")
                : QStringLiteral("采购订单"));
    ui::resizeWithinScreen(*this, QSize(1000, 620));

    // Three models: the lines being edited, keyed by ID; the note list of the browse tab, keyed by
    // 单据编号; and the lines of the note chosen in that list.
    m_lines = new SqlRowModel(m_ctx.db(), book.lineTable, QStringLiteral("ID"), this);
    m_notes = new SqlRowModel(m_ctx.db(), book.headerTable, QStringLiteral("单据编号"), this);
    m_browseLines = new SqlRowModel(m_ctx.db(), book.lineTable, QStringLiteral("ID"), this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(buildEntryTab(stockIn), stockIn ? QStringLiteral("录入进货") : QStringLiteral("录入订单"));
    // Must follow buildEntryTab, because the browse lines grid reads m_hidePrices, which is set
    // there.
    m_tabs->addTab(buildBrowseTab(stockIn),
                   stockIn ? QStringLiteral("进货浏览") : QStringLiteral("订单浏览"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buildButtons(stockIn));

    // The chooser shares this window's service; when it adds lines, the entry grid is read again.
    m_chooser = new StockInChooser(m_ctx, m_service, this);
    connect(m_chooser, &StockInChooser::linesAdded, this, &StockInWindow::reloadLines);

    // Connected last, since these connections reach widgets of both tabs and the chooser.
    connectLines();
    connectHeader();
    connectBrowse();
}

// The entry tab: the note's header, the code box and the lines.
QWidget *StockInWindow::buildEntryTab(bool stockIn)
{
    auto *entry = new QWidget(m_tabs);
    entry->setObjectName(QStringLiteral("TabSheet1"));
    m_headerPanel = new QWidget(entry);
    m_headerPanel->setObjectName(QStringLiteral("Panel1"));
    buildHeaderPanel(stockIn);

    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("编号/条码/名称/\r拼音码/五笔码  输入"), entry));
    m_codeEdit = new QLineEdit(entry);
    m_codeEdit->setObjectName(QStringLiteral("bhedit"));
    codeRow->addWidget(m_codeEdit, 1);

    m_linesGrid = new DataGrid(entry);
    m_linesGrid->setObjectName(QStringLiteral("jhgrid"));
    m_linesGrid->setMessenger(m_ctx.messenger());
    m_linesGrid->setModel(m_lines);
    // Operators may be kept from seeing purchase prices on the screen; the printout keeps them.
    m_hidePrices = SettingsRecord::load(m_ctx.db()).flag(QStringLiteral("不显示单价")) &&
                   !rights::isManager(m_ctx.account);
    m_linesGrid->setColumns(lineColumns(true, m_hidePrices));
    // Totals are summed by a query over the model's current select and bindings, so they reflect
    // stored rows. That is why every written row refreshes the footer. Before the first select,
    // the footer is empty.
    m_linesGrid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_lines->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(m_ctx.db(), m_lines->selectText(), m_lines->bindings(),
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("选择产品&S"), this, &StockInWindow::showChooser);
    menu->addAction(QStringLiteral("增加 &A"), this, &StockInWindow::appendLine);
    // 修改 opens the products window to replace the product of the current line instead of adding a
    // line.
    menu->addAction(QStringLiteral("修改 &E"), this, [this] { pickProducts({}, false); });
    menu->addAction(QStringLiteral("删除 &D"), this, &StockInWindow::deleteLine);
    m_linesGrid->setContextMenu(menu);

    auto *status = new QStatusBar(entry);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->showMessage(QStringLiteral("鼠标右键选择弹出菜单功能进行增加进货货品"));
    status->setSizeGripEnabled(false);

    auto *entryLayout = new QVBoxLayout(entry);
    entryLayout->addWidget(m_headerPanel);
    entryLayout->addLayout(codeRow);
    entryLayout->addWidget(m_linesGrid, 1);
    entryLayout->addWidget(status);

    return entry;
}

void StockInWindow::buildHeaderPanel(bool stockIn)
{
    auto *form = new QGridLayout(m_headerPanel);
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(m_headerPanel);
        e->setObjectName(name);
        return e;
    };
    m_numberEdit = edit(QStringLiteral("djbh"));
    // Read-only: numbers come only from createNote or copyNote in the service.
    m_numberEdit->setReadOnly(true);
    m_dateEdit = new QDateEdit(m_headerPanel);
    m_dateEdit->setObjectName(QStringLiteral("rq"));
    ui::setUpDateBox(m_dateEdit);
    // A note without a date shows an empty box: the lowest date stands for none.
    m_dateEdit->setMinimumDate(QDate(1900, 1, 1));
    m_dateEdit->setSpecialValueText(QStringLiteral(" "));
    // A typed date is written once, on leaving the box; a picked one at once.
    m_dateEdit->setKeyboardTracking(false);
    auto names = [this](const QString &name) {
        auto *box = new QComboBox(m_headerPanel);
        box->setObjectName(name);
        box->setEditable(true);
        // NoInsert keeps typed names out of the lists; the typed text still goes into the header
        // as it stands.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(12);
        return box;
    };
    m_supplierBox = names(QStringLiteral("gys"));
    m_warehouseBox = names(QStringLiteral("ck"));
    m_operatorEdit = edit(QStringLiteral("gh"));
    m_statusEdit = edit(QStringLiteral("zt"));
    // The status changes only through posting, so it is shown but never typed.
    m_statusEdit->setReadOnly(true);
    form->addWidget(
        new QLabel(stockIn ? QStringLiteral("进货编号") : QStringLiteral("订单编号"), m_headerPanel), 0, 0);
    form->addWidget(m_numberEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("日期"), m_headerPanel), 0, 2);
    form->addWidget(m_dateEdit, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("操作员"), m_headerPanel), 0, 4);
    form->addWidget(m_operatorEdit, 0, 5);
    form->addWidget(new QLabel(QStringLiteral("供应商"), m_headerPanel), 1, 0);
    form->addWidget(m_supplierBox, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("仓库"), m_headerPanel), 1, 2);
    form->addWidget(m_warehouseBox, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("状态"), m_headerPanel), 1, 4);
    form->addWidget(m_statusEdit, 1, 5);
    form->setColumnStretch(1, 2);
    form->setColumnStretch(3, 1);
    form->setColumnStretch(5, 1);
}

// The browse tab: the notes found by the search above their lines.
QWidget *StockInWindow::buildBrowseTab(bool stockIn)
{
    auto *browse = new QWidget(m_tabs);
    browse->setObjectName(QStringLiteral("TabSheet2"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("智能查询："), browse));
    m_searchEdit = new QLineEdit(browse);
    m_searchEdit->setObjectName(QStringLiteral("jhloc"));
    searchRow->addWidget(m_searchEdit, 1);
    auto *split = new QSplitter(Qt::Vertical, browse);
    m_notesGrid = new DataGrid(split);
    m_notesGrid->setObjectName(QStringLiteral("jhmgrid"));
    m_notesGrid->setMessenger(m_ctx.messenger());
    m_notesGrid->setModel(m_notes);
    m_notesGrid->setColumns({col(u"日期", u"日期", 90),
                             col(u"单据编号", stockIn ? u"进货编号" : u"订单编号", 120),
                             col(u"供应商", u"供应商", 160), col(u"仓库名称", u"仓库名称", 100),
                             col(u"工号", u"工号", 80), col(u"状态", u"状态", 70)});
    m_notesGrid->setReadOnlyGrid(true);
    m_browseLinesGrid = new DataGrid(split);
    m_browseLinesGrid->setObjectName(QStringLiteral("jhdgrid"));
    m_browseLinesGrid->setMessenger(m_ctx.messenger());
    m_browseLinesGrid->setModel(m_browseLines);
    m_browseLinesGrid->setColumns(lineColumns(false, m_hidePrices));
    m_browseLinesGrid->setReadOnlyGrid(true);
    m_browseLinesGrid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_browseLines->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(m_ctx.db(), m_browseLines->selectText(), m_browseLines->bindings(),
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });
    auto *browseLayout = new QVBoxLayout(browse);
    browseLayout->addLayout(searchRow);
    browseLayout->addWidget(split, 1);

    return browse;
}

QHBoxLayout *StockInWindow::buildButtons(bool stockIn)
{
    auto *buttons = new QHBoxLayout;
    // Builds and connects one button. slot may be a member function pointer or a lambda. With
    // auto-default off, Enter typed in a box of the dialog does not press the button that last had
    // focus.
    auto button = [this, buttons](const QString &name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("BitBtn1"), QStringLiteral("增加 &A"), &StockInWindow::addNote);
    button(QStringLiteral("BitBtn2"), QStringLiteral("复制 &C"), &StockInWindow::copyNote)
        ->setToolTip(QStringLiteral("复制当前记录，生成新的进货记录。"));
    // 修改 only brings the entry tab forward and puts the focus in the lines grid.
    button(QStringLiteral("BitBtn3"), QStringLiteral("修改 &E"), [this] {
        m_tabs->setCurrentIndex(0);
        m_linesGrid->setFocus();
    });
    button(QStringLiteral("BitBtn4"), QStringLiteral("删除 &D"), &StockInWindow::deleteNote);
    // saveNote reports its own failures, so its result is dropped here.
    button(QStringLiteral("BitBtn5"), QStringLiteral("保存 &S"), [this] { static_cast<void>(saveNote()); });
    // Only stock-in books get a post button; purchase orders are never posted.
    if (stockIn)
        m_postButton = button(QStringLiteral("BitBtn6"), QStringLiteral("过账 &U"), &StockInWindow::postNote);
    button(QStringLiteral("BitBtn7"),
           stockIn ? QStringLiteral("打印入库单&P") : QStringLiteral("打印采购单&P"),
           &StockInWindow::printNote);
    buttons->addStretch();
    // Closing goes through closeEvent, which settles the pending line and the header.
    button(QStringLiteral("BitBtn8"), QStringLiteral("关闭 &X"), &QDialog::close);

    return buttons;
}

void StockInWindow::connectLines()
{
    // Every line write goes through the note's rules: nothing changes on a posted note, and the
    // amount follows quantity, price and discount.
    m_lines->setWriter([this](const QVariantMap &fields, bool isNew) {
        // m_number is read when the row is written, not when the row was edited. That is why
        // loadNote writes the pending row before it changes m_number.
        return m_service.writeLine(m_number, fields, isNew);
    });
    // The footer sums stored rows, so it is read again after each write.
    connect(m_lines, &SqlRowModel::rowWritten, m_linesGrid, &DataGrid::refreshFooter);
    // Shows the new amount as soon as the user leaves quantity, price or discount, before the row
    // is written. For example, 数量 3, 进价 10 and 折扣 90 give 3 × 10 × 90 ÷ 100 = 27. Nothing is
    // recomputed on a posted note or without a current row.
    connect(m_linesGrid, &DataGrid::columnLeft, this, [this](int row, const QString &field) {
        static const QStringList amountFields{QStringLiteral("数量"), QStringLiteral("进价"),
                                              QStringLiteral("折扣")};
        if (!amountFields.contains(field) || m_posted || row < 0)
            return;
        static_cast<void>(m_lines->recomputeRow(row, [](QVariantMap &v) {
            v.insert(QStringLiteral("金额"), StockInService::lineAmount(v.value(QStringLiteral("数量")),
                                                                        v.value(QStringLiteral("进价")),
                                                                        v.value(QStringLiteral("折扣"))));
            return Status::success();
        }));
    });
    // Both the ellipsis of 商品编号 and a double-click on any cell open the product chooser.
    connect(m_linesGrid, &DataGrid::ellipsisClicked, this, [this] { showChooser(); });
    connect(m_linesGrid, &DataGrid::cellDoubleClicked, this, [this] { showChooser(); });
    // A double-click below the last line (or on an empty note) opens the chooser as well.
    m_linesGrid->viewport()->installEventFilter(this);
}

void StockInWindow::connectHeader()
{
    for (QComboBox *box : {m_supplierBox, m_warehouseBox}) {
        // A supplier or warehouse is written both when it is picked from the list and when typed
        // text is left.
        connect(box, &QComboBox::textActivated, this, &StockInWindow::writeHeader);
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, &StockInWindow::writeHeader);
    }
    // With keyboard tracking off, this fires once per finished date. showDate blocks it, so
    // loading a note never writes its header back.
    connect(m_dateEdit, &QDateEdit::dateChanged, this, &StockInWindow::writeHeader);
    connect(m_operatorEdit, &QLineEdit::editingFinished, this, &StockInWindow::writeHeader);
    // Enter moves the focus on; leaving the box with text enters the product.
    connect(m_codeEdit, &QLineEdit::returnPressed, this, [this] { m_linesGrid->setFocus(); });
    // editingFinished also fires when the focus leaves the box, so leaving it with text runs the
    // entry. Empty or whitespace-only text does nothing.
    connect(m_codeEdit, &QLineEdit::editingFinished, this, [this] { quickEntry(m_codeEdit->text()); });
}

void StockInWindow::connectBrowse()
{
    // The note list is searched again on every keystroke.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &StockInWindow::searchNotes);
    connect(m_notesGrid, &DataGrid::currentRowChanged, this, &StockInWindow::showBrowseLines);
    // A double-click on a listed note opens it in the entry tab. Loading can stop on a refused
    // pending line, and the tab still switches.
    connect(m_notesGrid, &DataGrid::cellDoubleClicked, this, [this](int row) {
        if (row < 0)
            return;
        loadNote(m_notes->value(row, QStringLiteral("单据编号")).toString());
        m_tabs->setCurrentIndex(0);
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            // The list tab leaves the lines on screen: a refused line (shown) stays to be settled.
            static_cast<void>(writePendingLine());
            // Searched again on each visit, so notes changed in the entry tab show their current
            // state.
            searchNotes(m_searchEdit->text());
        }
    });
}

// Opens the note the window starts on: lists read again, the latest note loaded, the full list
// shown, the entry tab in front. deleteNote reuses this after a deletion.
void StockInWindow::prepare()
{
    reloadDropDowns();
    const Result<QString> latest = m_service.latestNumber();
    if (!latest)
        m_ctx.messenger().warn(latest.error());
    // If the latest number cannot be read, no note is loaded, which clears the header and locks
    // entry.
    loadNote(latest ? latest.value() : QString());
    searchNotes({});
    m_tabs->setCurrentIndex(0);
}

void StockInWindow::reloadDropDowns()
{
    // The note's own names stay in the boxes while their lists are read again.
    const QString supplier = m_supplierBox->currentText();
    const QString warehouse = m_warehouseBox->currentText();
    m_warehouseBox->clear();
    m_warehouseBox->addItems(optionlists::values(m_ctx.db(), QStringLiteral("仓库"), true));
    m_supplierBox->clear();
    if (const Result<QStringList> suppliers = m_service.knownSuppliers(); suppliers)
        m_supplierBox->addItems(suppliers.value());
    // Adding items to an empty combo box selects the first one. Resetting the index before
    // restoring the text keeps the note's own name and does not pick the first in the list.
    m_supplierBox->setCurrentIndex(-1);
    m_warehouseBox->setCurrentIndex(-1);
    m_supplierBox->setEditText(supplier);
    m_warehouseBox->setEditText(warehouse);
}

// Settles the pending line, reads the header of number, fills the fields, locks or unlocks entry,
// and reads the lines. An empty number shows an empty, locked note.
void StockInWindow::loadNote(const QString &number)
{
    // Loading another note drops the line edits: one that cannot be written keeps this note.
    if (!writePendingLine())
        return;
    m_number = number;
    QVariantMap h;
    if (!number.isEmpty()) {
        auto header = m_service.header(number);
        if (!header) {
            m_ctx.messenger().warn(header.error());
            // A header that cannot be read leaves no note loaded, so entry stays locked rather
            // than editing a missing note.
            m_number.clear();
        } else {
            h = header.value();
        }
    }
    m_numberEdit->setText(m_number);
    showDate(h.value(QStringLiteral("日期")).toString());
    m_supplierBox->setEditText(h.value(QStringLiteral("供应商")).toString());
    m_warehouseBox->setEditText(h.value(QStringLiteral("仓库名称")).toString());
    m_operatorEdit->setText(h.value(QStringLiteral("工号")).toString());
    m_statusEdit->setText(h.value(QStringLiteral("状态")).toString());
    // Only postable books lock by status, and only when 状态, trimmed, reads 已过账. Purchase orders
    // stay open whatever their status.
    applyPostedState(m_service.book().postable &&
                     h.value(QStringLiteral("状态")).toString().trimmed() == "已过账");
    reloadLines();
}

// Entry is open only when a note is loaded and not posted. The columns are set again so read-only
// and the ellipsis follow the state.
void StockInWindow::applyPostedState(bool posted)
{
    m_posted = posted;
    const bool open = !posted && !m_number.isEmpty();
    m_headerPanel->setEnabled(open);
    m_codeEdit->setEnabled(open);
    m_linesGrid->setReadOnlyGrid(!open);
    m_linesGrid->setColumns(lineColumns(open, m_hidePrices));
}

void StockInWindow::reloadLines()
{
    // The lines are bound to the loaded note's number through :djbh.
    Status s = m_lines->select(m_service.linesSql(), {{QStringLiteral(":djbh"), m_number}});
    if (!s)
        m_ctx.messenger().warn(s.error());
    m_linesGrid->refreshFooter();
}

// True when no row is dirty or the dirty row was written. On a refusal the message is shown, the
// row stays dirty, and callers stop what they were doing.
bool StockInWindow::writePendingLine()
{
    if (m_lines->dirtyRow() < 0)
        return true;
    if (Status s = m_lines->submitRow(); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    return true;
}

QString StockInWindow::dateText() const
{
    // An empty date for the "no date" minimum; otherwise the ISO text the header stores.
    return m_dateEdit->date() == m_dateEdit->minimumDate() ? QString() : datetext::iso(m_dateEdit->date());
}

void StockInWindow::showDate(const QString &text)
{
    const QSignalBlocker quiet(m_dateEdit);
    // Only the first ten characters are read, so a stored value with a time after the date still
    // shows its date.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    m_dateEdit->setDate(date.isValid() ? date : m_dateEdit->minimumDate());
}

void StockInWindow::writeHeader()
{
    // Without a note, or on a posted one, the header is never written.
    if (m_number.isEmpty() || m_posted)
        return;
    const StockInService::Header h{dateText(), m_supplierBox->currentText(), m_warehouseBox->currentText(),
                                   m_operatorEdit->text()};
    if (Status s = m_service.saveHeader(m_number, h); !s)
        m_ctx.messenger().warn(s.error());
}

void StockInWindow::addNote()
{
    // On a posted note the pending-line step is skipped, since nothing of it can be written.
    if (!m_posted && !writePendingLine())
        return;
    writeHeader();
    auto number = m_service.createNote();
    if (!number) {
        m_ctx.messenger().warn(number.error());
        return;
    }
    m_tabs->setCurrentIndex(0);
    loadNote(number.value());
    // Read after the note's header was written, so a supplier just typed into it joins the list of
    // known suppliers.
    reloadDropDowns();
    m_numberEdit->setFocus();
}

void StockInWindow::copyNote()
{
    if (m_number.isEmpty())
        return;
    // The source note's edits are written first, so the copy carries them.
    if (!m_posted && !writePendingLine())
        return;
    writeHeader();
    auto copy = m_service.copyNote(m_number);
    if (!copy) {
        m_ctx.messenger().warn(copy.error());
        return;
    }
    loadNote(copy.value());
    // Each book supplies its own confirmation text.
    m_ctx.messenger().inform(m_service.book().copiedMessage);
}

void StockInWindow::deleteNote()
{
    if (m_number.isEmpty())
        return;
    // The service decides who may delete. Its refusal is shown before anything is asked.
    if (const QString refusal = m_service.deleteRefusal(m_number); !refusal.isEmpty()) {
        m_ctx.messenger().warn(refusal);
        return;
    }
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这笔订单吗?")))
        return;
    // The stock a posted note added stays unless the manager says to take it back out.
    const bool takeBack =
        m_posted &&
        m_ctx.messenger().ask(QStringLiteral("提示信息"),
                              QStringLiteral("这张进货单已经过账。是否同时从库存中减去它的进货数量?\n"
                                             "选“否”则库存保持过账后的数量。"));
    // Unsaved line edits are dropped before the note disappears, so they are not written into a
    // deleted note later.
    m_lines->revertRow();
    if (Status s = m_service.deleteNote(m_number, takeBack); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // After a deletion the latest remaining note opens and the list is read again.
    prepare();
}

// Returns whether the note was saved; every failure has already been shown.
bool StockInWindow::saveNote()
{
    if (m_number.isEmpty())
        return false;
    if (m_posted) {
        m_ctx.messenger().warn(StockInService::postedChangeRefusal());
        return false;
    }
    if (!writePendingLine())
        return false;
    writeHeader();
    if (Status s = m_service.save(m_number); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    // The lines are read again as stored after the save.
    reloadLines();
    m_ctx.messenger().inform(m_service.book().savedMessage);
    return true;
}

void StockInWindow::postNote()
{
    if (m_number.isEmpty())
        return;
    // A posted note skips the writes. The service then refuses to post it again and changes
    // nothing.
    if (!m_posted) {
        if (!writePendingLine())
            return;
        writeHeader();
    }
    if (Status s = m_service.post(m_number); !s) {
        m_ctx.messenger().warn(s.error());
        // The note is reloaded even on failure, so the status on screen matches what is stored.
        loadNote(m_number);
        return;
    }
    // Reloading picks up 已过账 and locks the note.
    loadNote(m_number);
    m_ctx.messenger().inform(QStringLiteral("进货单货品已经过账!"));
}

void StockInWindow::printNote()
{
    if (m_number.isEmpty())
        return;
    // Pending edits are written first so the printout shows them.
    if (!m_posted && !writePendingLine())
        return;
    writeHeader();
    Report report;
    auto filled = stockinprint::fill(report, m_ctx, m_service.book(), m_number);
    if (!filled) {
        m_ctx.messenger().warn(filled.error());
        return;
    }
    // Without a stored template there is nothing to print.
    if (!filled.value())
        return;
    auto doc = report.build();
    if (!doc) {
        m_ctx.messenger().warn(doc.error());
        return;
    }
    ReportPreview preview(doc.value(), m_ctx.messenger(), this);
    // The export name is the book's template name followed by the note number, plus .pdf.
    preview.setExportFileName(stockinprint::templateName(m_service.book()) + m_number +
                              QStringLiteral(".pdf"));
    preview.exec();
}

void StockInWindow::quickEntry(const QString &text)
{
    if (text.trimmed().isEmpty() || m_number.isEmpty())
        return;
    if (!writePendingLine())
        return;
    auto entry = m_service.quickEntry(m_number, text);
    if (!entry) {
        m_ctx.messenger().warn(entry.error());
        // A failed entry clears the box and leaves the focus there for another try.
        m_codeEdit->clear();
        m_codeEdit->setFocus();
        return;
    }
    // Several candidates open the products window, searching the typed text. Otherwise the service
    // has already changed the lines, so they are only read again.
    if (entry.value().outcome == StockInService::QuickEntry::Outcome::Several) {
        // Cleared first: the products window taking the focus must not run the entry again.
        m_codeEdit->clear();
        pickProducts(text.trimmed(), true);
        return;
    }
    m_codeEdit->clear();
    reloadLines();
    m_codeEdit->setFocus();
}

void StockInWindow::showChooser()
{
    if (m_number.isEmpty())
        return;
    if (m_posted) {
        m_ctx.messenger().warn(StockInService::postedAddRefusal());
        return;
    }
    if (!writePendingLine())
        return;
    writeHeader();
    // The chooser is filled for this note and the trimmed supplier. If it cannot be prepared, it
    // is not shown.
    if (!m_chooser->prepare(m_number, m_supplierBox->currentText().trimmed()))
        return;
    m_chooser->show();
    m_chooser->raise();
}

void StockInWindow::appendLine()
{
    if (m_number.isEmpty())
        return;
    if (m_posted) {
        m_ctx.messenger().warn(StockInService::postedAddRefusal());
        return;
    }
    // A new row starts with the note number filled in; a negative row means none was added. The
    // products window then fills this row.
    const int row = m_lines->appendRow({{QStringLiteral("单据编号"), m_number}});
    if (row < 0)
        return;
    m_linesGrid->setCurrentCell(row, QStringLiteral("商品编号"));
    pickProducts({}, false);
}

// The callback runs for each product picked and returns whether the line was stored. On false, the
// products window learns that the pick failed.
void StockInWindow::pickProducts(const QString &search, bool newLine)
{
    if (m_posted || m_number.isEmpty())
        return;
    if (!m_products)
        m_products = new ProductsWindow(m_ctx, this);
    const bool stockIn = m_service.book().postable;
    m_products->setPickMode(stockIn ? productpick::Mode::StockIn : productpick::Mode::PurchaseOrder,
                            [this, stockIn, newLine](const QVariantMap &p) {
                                const QVariantMap line =
                                    stockIn ? productpick::stockInLine(p) : productpick::purchaseLine(p);
                                // A product typed into the code box comes as a line of its own; the
                                // menu fills the current line.
                                int row = newLine ? -1 : m_linesGrid->currentRow();
                                if (row < 0)
                                    row = m_lines->appendRow({{QStringLiteral("单据编号"), m_number}});
                                if (row < 0)
                                    return false;
                                for (auto it = line.cbegin(); it != line.cend(); ++it)
                                    if (m_lines->fieldIndex(it.key()) >= 0)
                                        m_lines->setValue(row, it.key(), it.value());
                                // As when the code box finds a single product: one piece to start with.
                                if (newLine)
                                    m_lines->setValue(row, QStringLiteral("数量"), 1);
                                // The line is written through the service right away, so a
                                // posted-note refusal or bad values show here.
                                if (!writePendingLine())
                                    return false;
                                m_codeEdit->clear();
                                reloadLines();
                                return true;
                            });
    if (Status s = m_products->prepare(search); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    m_products->show();
    m_products->raise();
}

void StockInWindow::deleteLine()
{
    const int row = m_linesGrid->currentRow();
    if (row < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"),
                               m_service.book().postable ? QStringLiteral("您确定要删除这笔进货记录吗?")
                                                         : QStringLiteral("您确定要删除这笔采购记录吗?")))
        return;
    // A row never stored is only dropped, without asking the service.
    if (m_lines->isNew(row)) {
        m_lines->revertRow();
        return;
    }
    // A stored line is deleted by its ID; the service refuses on a posted note.
    if (Status s = m_service.deleteLine(m_number, m_lines->key(row).toInt()); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // Any edit held on the row is dropped before the lines are read again without it.
    m_lines->revertRow();
    reloadLines();
}

void StockInWindow::searchNotes(const QString &text)
{
    QVariantMap binds;
    const QString sql = m_service.searchSql(text, &binds);
    // On a failed select the message is shown and the grid keeps whatever the model holds.
    Status s = m_notes->select(sql, binds);
    if (!s)
        m_ctx.messenger().warn(s.error());
    // The first note found is chosen, so its lines show without a click.
    if (m_notes->rowCount() > 0)
        m_notesGrid->setCurrentCell(0, QStringLiteral("单据编号"));
    else
        showBrowseLines(-1);
}

// Reads the note list again after a change elsewhere, keeping the current note, column and scroll
// position. If a new note sorts before the current one and moves it from row 5 to row 6, rowOfKey
// finds row 6. If the current note is gone, the first row is chosen.
void StockInWindow::followChanges()
{
    const int row = m_notesGrid->currentRow();
    const QVariant current = row >= 0 ? m_notes->key(row) : QVariant();
    const QString field = m_notesGrid->currentField();
    const int scrolled = m_notesGrid->verticalScrollBar()->value();
    QVariantMap binds;
    const QString sql = m_service.searchSql(m_searchEdit->text(), &binds);
    // A failure is the connection's, which the status bar tells; the next change reads again.
    if (!m_notes->select(sql, binds))
        return;
    const int again = current.isValid() ? m_notes->rowOfKey(current) : -1;
    // When the old note is missing but rows remain, again is -1 and row 0 is chosen. An empty list
    // chooses nothing.
    if (again >= 0 || m_notes->rowCount() > 0)
        m_notesGrid->setCurrentCell(std::max(again, 0), field.isEmpty() ? QStringLiteral("单据编号") : field);
    // The scroll position is restored after the cell is chosen, because choosing a cell can scroll
    // the grid.
    m_notesGrid->verticalScrollBar()->setValue(scrolled);
    showBrowseLines(m_notesGrid->currentRow());
}

void StockInWindow::showBrowseLines(int row)
{
    // Without a row the number is empty, and the lower grid shows the lines of no note.
    const QString number = row >= 0 ? m_notes->value(row, QStringLiteral("单据编号")).toString() : QString();
    if (Status s = m_browseLines->select(m_service.linesSql(), {{QStringLiteral(":djbh"), number}}); !s)
        m_ctx.messenger().warn(s.error());
    m_browseLinesGrid->refreshFooter();
}

bool StockInWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linesGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a double-click on the viewport where no cell lies (below the last line or on an
        // empty grid) is taken; double-clicks on cells reach cellDoubleClicked.
        if (!m_linesGrid->indexAt(mouse->position().toPoint()).isValid()) {
            showChooser();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Esc cancels the edit at hand (a cell editor, an open list) and nothing more. Reaching the window,
// it would close it unsettled in the middle of typing, and the next keys would land in the main
// window; "关闭 &X" closes.
void StockInWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StockInWindow::closeEvent(QCloseEvent *event)
{
    // A line that cannot be written keeps the window open. The chooser is closed with the window
    // because it works on this note.
    if (!m_posted && !writePendingLine()) {
        event->ignore();
        return;
    }
    writeHeader();
    m_chooser->close();
    QDialog::closeEvent(event);
}
