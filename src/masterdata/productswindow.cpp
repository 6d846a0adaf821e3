/*
 * Runs the products window: a product grid fed by ProductGridModel, and below it tabs for the
 * current product's customer prices, supplier prices, memo and picture. Edits in the product grid
 * stay pending in the model until saveProducts sends them through ProductService::save; the model
 * then reloads and the same product is found again by 编号. A change of current row goes through
 * currentProductChanged, which submits any half-typed price row, reselects both price grids by
 * product code and refills the memo and picture. An opener may set a pick mode and handler, so
 * that a double-click hands the row over, or a customer name, so that ticked products go to that
 * customer's list.
 */
#include "masterdata/productswindow.h"

#include "masterdata/productgridmodel.h"
#include "masterdata/productimport.h"
#include "masterdata/tickchooserdialog.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/sheet/sheetreader.h"
#include "platform/ui/emptyhint.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"
#include "store/rights.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// The false WHERE gives an empty result that still has the table's columns, used to empty a price
// grid when no product with a code is current.
const QString NoRows = QStringLiteral("SELECT * FROM %1 WHERE 1 = 0");
const QString ImportFailed = QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致");

// A null title is passed as an empty QString.
GridColumn col(const char16_t *field, const char16_t *title = nullptr, int width = 70)
{
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, no button becomes the dialog's default, so Enter pressed in the grid
    // or search box does not click one.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Display order of the product grid; a title overrides the heading where given, and hidden columns
// are still read by productAt.
QList<GridColumn> ProductsWindow::productColumns()
{
    return {
        col(u"选择", u"选择", 34).checkBox(),
        col(u"商品编号", nullptr, 120),
        col(u"名称", nullptr, 130),
        col(u"单位", nullptr, 40),
        col(u"规格型号", u"纸质", 60),
        col(u"售价", u"纸板|平方价", 60),
        col(u"纸板单价", u"单价", 55),
        col(u"长", u"长(CM)", 50),
        col(u"宽", u"宽(CM)", 50),
        col(u"高", u"高(CM)", 50),
        col(u"参数1", u"长宽参数", 55).hidden(),
        col(u"参数2", u"宽高参数", 55).hidden(),
        col(u"库存", nullptr, 60),
        col(u"折扣", u"折扣(%)", 55).hidden(),
        col(u"库存下限", nullptr, 60),
        col(u"库存上限", nullptr, 60),
        col(u"产地", nullptr, 60).hidden(),
        col(u"含税单价", nullptr, 60).hidden(),
        col(u"单位数量", nullptr, 60).hidden(),
        col(u"类别", nullptr, 60).hidden(),
        col(u"拼音码", nullptr, 70),
        col(u"五笔码", nullptr, 70),
    };
}

ProductsWindow::ProductsWindow(AppContext &ctx, QWidget *parent)
    : SettlingDialog(parent), m_ctx(ctx), m_service(ctx.db(), ctx.session, ctx.account.name)
{
    setObjectName(QStringLiteral("TSpForm"));
    setWindowTitle(QStringLiteral("产品资料----导入Excel资料格式请参考标准导入格式或者请看帮助"));
    m_model = new ProductGridModel(ctx.db(), this);
    // Both price models write and remove through m_service rather than directly, so each price
    // change passes pricelog's logging with the user's name.
    m_customerPrices = new SqlRowModel(ctx.db(), QStringLiteral("khdj"), QStringLiteral("id"), this);
    m_supplierPrices = new SqlRowModel(ctx.db(), QStringLiteral("gysdj"), QStringLiteral("id"), this);
    m_customerPrices->setWriter([this](const QVariantMap &fields, bool isNew) {
        return m_service.writeCustomerPrice(fields, isNew);
    });
    m_customerPrices->setRemover([this](const QVariant &id) { return m_service.removeCustomerPrice(id); });
    m_supplierPrices->setWriter([this](const QVariantMap &fields, bool isNew) {
        return m_service.writeSupplierPrice(fields, isNew);
    });
    m_supplierPrices->setRemover([this](const QVariant &id) { return m_service.removeSupplierPrice(id); });
    buildLayout();
    ui::resizeWithinScreen(*this, QSize(1100, 700));
}

ProductsWindow::~ProductsWindow() = default;

void ProductsWindow::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("toppan"));
    auto *buttons = new QHBoxLayout(top);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton *add = button(top, "addButton", "&A增加");
    QPushButton *edit = button(top, "editButton", "&E修改");
    QPushButton *save = button(top, "saveButton", "&S保存");
    QPushButton *del = button(top, "deleteButton", "&D删除");
    QPushButton *delAll = button(top, "deleteAllButton", "&Q全部删除");
    QPushButton *import = button(top, "importButton", "&I导入商品");
    QPushButton *exportButton = button(top, "exportButton", "&O导出Excel");
    QPushButton *labels = button(top, "labelButton", "&B打印条码");
    // Hidden until setTickCustomer names a customer.
    m_tickButton = button(top, "tickButton", "选择客户产品&P");
    QPushButton *close = button(top, "closeButton", "&X关闭");
    for (QPushButton *b : {add, edit, save, del, delAll, import, exportButton, labels, m_tickButton, close})
        buttons->addWidget(b);
    buttons->addStretch();
    m_tickButton->hide();
    layout->addWidget(top);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("智能查找产品："), this));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("locedit"));
    searchRow->addWidget(m_searchEdit, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("（查找: 编号/条码、名称、规格型号、类别等）"), this));
    // The hidden label carries the mode code; it starts as "xg", the code modeCode gives Maintain,
    // until setPickMode changes it.
    m_modeLabel = new QLabel(QStringLiteral("xg"), this);
    m_modeLabel->setObjectName(QStringLiteral("cz"));
    m_modeLabel->hide();
    layout->addLayout(searchRow);

    auto *split = new QSplitter(Qt::Vertical, this);
    m_grid = new DataGrid(split);
    m_grid->setObjectName(QStringLiteral("spgrid"));
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_model);
    m_grid->setColumns(productColumns());
    // The grid opens read-only; addProduct and editProduct make it editable.
    m_grid->setReadOnlyGrid(true);
    m_grid->setToolTip(QStringLiteral("从送货清单表格打开，才可以用鼠标双击选择商品！"));
    // The hint differs by whether a search text is typed, telling an empty table apart from a
    // search that found nothing.
    ui::setEmptyHint(*m_grid, [this] {
        return m_searchEdit->text().trimmed().isEmpty()
                   ? QStringLiteral("还没有产品：点“增加”逐个填写，或点“导入商品”从 Excel 表格导入")
                   : QStringLiteral("没有找到符合的产品");
    });

    m_tabs = new QTabWidget(split);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    m_customerGrid = new DataGrid(m_tabs);
    m_customerGrid->setObjectName(QStringLiteral("khdjgrid"));
    m_customerGrid->setMessenger(m_ctx.messenger());
    m_customerGrid->setModel(m_customerPrices);
    m_customerGrid->setColumns({col(u"客户编号", nullptr, 90).ellipsis(), col(u"客户名称", nullptr, 200),
                                col(u"客户价格", u"客户单价", 80), col(u"备注", nullptr, 200)});
    m_tabs->addTab(m_customerGrid, QStringLiteral("客户产品价格"));

    m_supplierGrid = new DataGrid(m_tabs);
    m_supplierGrid->setObjectName(QStringLiteral("gysdjgrid"));
    m_supplierGrid->setMessenger(m_ctx.messenger());
    m_supplierGrid->setModel(m_supplierPrices);
    m_supplierGrid->setColumns({col(u"供应商编号", nullptr, 90).ellipsis(), col(u"供应商名称", nullptr, 200),
                                col(u"供应商价格", u"供应商单价", 80), col(u"备注", nullptr, 200)});
    m_tabs->addTab(m_supplierGrid, QStringLiteral("供应商产品价格"));

    auto *memoTab = new QWidget(m_tabs);
    auto *memoRow = new QHBoxLayout(memoTab);
    memoRow->addWidget(new QLabel(QStringLiteral("商品\n说明："), memoTab), 0, Qt::AlignTop);
    m_memo = new QPlainTextEdit(memoTab);
    m_memo->setObjectName(QStringLiteral("remarkEdit"));
    memoRow->addWidget(m_memo, 2);
    m_picture = new QLabel(memoTab);
    m_picture->setObjectName(QStringLiteral("pictureView"));
    m_picture->setMinimumSize(200, 150);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    memoRow->addWidget(m_picture, 2);
    auto *pictureButtons = new QVBoxLayout;
    QPushButton *loadPictureButton = button(memoTab, "pictureButton", "商品图片");
    QPushButton *deletePictureButton = button(memoTab, "deletePictureButton", "删除图片");
    pictureButtons->addWidget(loadPictureButton);
    pictureButtons->addWidget(deletePictureButton);
    pictureButtons->addStretch();
    memoRow->addLayout(pictureButtons);
    m_tabs->addTab(memoTab, QStringLiteral("产品备注及图片"));
    split->addWidget(m_grid);
    split->addWidget(m_tabs);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    connect(add, &QPushButton::clicked, this, &ProductsWindow::addProduct);
    connect(edit, &QPushButton::clicked, this, &ProductsWindow::editProduct);
    connect(save, &QPushButton::clicked, this, [this] {
        if (Status s = saveProducts(); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("资料已保存!"));
    });
    connect(del, &QPushButton::clicked, this, &ProductsWindow::deleteProduct);
    connect(delAll, &QPushButton::clicked, this, &ProductsWindow::deleteAllProducts);
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入商品"), QString(),
                                                          QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
        if (!path.isEmpty())
            importProducts(path);
    });
    connect(exportButton, &QPushButton::clicked, this, &ProductsWindow::exportProducts);
    connect(labels, &QPushButton::clicked, this, &ProductsWindow::printLabels);
    connect(m_tickButton, &QPushButton::clicked, this, &ProductsWindow::addTickedToCustomer);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &ProductsWindow::search);
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { currentProductChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { currentProductChanged(); });
    connect(m_grid, &DataGrid::cellDoubleClicked, this, [this](int row) { pickRow(row); });
    connect(m_model, &ProductGridModel::readFailed, this,
            [this](const QString &m) { m_ctx.messenger().warn(m); });
    connect(m_model, &ProductGridModel::inputRejected, this,
            [this](const QString &m) { m_ctx.messenger().warn(m); });
    // m_fillingMemo is set while currentProductChanged fills the memo, so only the user's typing
    // becomes a pending 备注 value on the current row.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        const int row = m_grid->currentRow();
        if (m_fillingMemo || row < 0)
            return;
        if (Status s = m_model->setValue(row, QStringLiteral("备注"), m_memo->toPlainText()); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(loadPictureButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("商品图片"), QString(),
                                                          QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png)"));
        if (!path.isEmpty())
            loadPicture(path);
    });
    connect(deletePictureButton, &QPushButton::clicked, this, &ProductsWindow::deletePicture);

    // Customer price menu: rows come from the customer chooser, or are added here and typed in.
    auto *customerMenu = new QMenu(this);
    customerMenu->setObjectName(QStringLiteral("khdjMenu"));
    customerMenu->addAction(QStringLiteral("选择客户&S"), this,
                            [this] { showChooser(TickChooser::Kind::Customers); });
    customerMenu->addAction(QStringLiteral("增加&A"), this,
                            [this] { addPriceRow(m_customerPrices, m_customerGrid); });
    customerMenu->addAction(QStringLiteral("修改&E"), this, [this] { m_customerGrid->setFocus(); });
    customerMenu->addAction(QStringLiteral("删除&D"), this, [this] {
        deletePriceRow(m_customerPrices, m_customerGrid, QStringLiteral("您是否真的要删除这笔客户单价吗?"));
    });
    customerMenu->addAction(QStringLiteral("全部删除&L"), this, [this] {
        // Nothing happens without a code in the current product row or without the user's
        // confirmation.
        const QString code = productAt(m_grid->currentRow()).value(QStringLiteral("商品编号")).toString();
        if (code.isEmpty() ||
            !m_ctx.messenger().ask(QStringLiteral("信息"),
                                   QStringLiteral("您是否确定要删除该商品全部客户单价记录吗?")))
            return;
        // A half-typed customer price row is dropped first, then every row of the code is removed
        // through the service, and the grid reloads whatever the delete returned, with the
        // reload's own result ignored.
        m_customerPrices->revertRow();
        if (Status s = m_service.removeAllCustomerPrices(code); !s)
            m_ctx.messenger().warn(s.error());
        static_cast<void>(m_customerPrices->reload());
    });
    m_customerGrid->setContextMenu(customerMenu);
    // The ellipsis in a customer number cell opens the same chooser as the menu item.
    connect(m_customerGrid, &DataGrid::ellipsisClicked, this,
            [this] { showChooser(TickChooser::Kind::Customers); });

    auto *supplierMenu = new QMenu(this);
    supplierMenu->setObjectName(QStringLiteral("gysdjMenu"));
    supplierMenu->addAction(QStringLiteral("选择供应商&S"), this,
                            [this] { showChooser(TickChooser::Kind::Suppliers); });
    supplierMenu->addAction(QStringLiteral("增加&A"), this,
                            [this] { addPriceRow(m_supplierPrices, m_supplierGrid); });
    supplierMenu->addAction(QStringLiteral("修改&E"), this, [this] { m_supplierGrid->setFocus(); });
    supplierMenu->addAction(QStringLiteral("删除&D"), this, [this] {
        deletePriceRow(m_supplierPrices, m_supplierGrid, QStringLiteral("您是否真的要删除这笔供应商单价吗?"));
    });
    m_supplierGrid->setContextMenu(supplierMenu);
    connect(m_supplierGrid, &DataGrid::ellipsisClicked, this,
            [this] { showChooser(TickChooser::Kind::Suppliers); });
}

TickChooserDialog *ProductsWindow::showChooser(TickChooser::Kind kind)
{
    // Nothing opens without a product code in the current row; the caller then gets nullptr.
    const QString code = productAt(m_grid->currentRow()).value(QStringLiteral("商品编号")).toString();
    if (code.isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择商品（新增的商品要先保存）。"));
        return nullptr;
    }
    const bool customers = kind == TickChooser::Kind::Customers;
    // One chooser per kind is kept; the QPointer turns null when that dialog is destroyed, and the
    // next call makes a new one.
    QPointer<TickChooserDialog> &chooser = customers ? m_customerChooser : m_supplierChooser;
    if (!chooser) {
        chooser = new TickChooserDialog(m_ctx, kind, this);
        SqlRowModel *prices = customers ? m_customerPrices : m_supplierPrices;
        // Connected once, when the chooser is made, so each chooser reloads only its own kind's
        // price grid when it reports prices added.
        connect(chooser, &TickChooserDialog::pricesAdded, this, [this, prices] {
            if (Status s = prices->reload(); !s)
                m_ctx.messenger().warn(s.error());
        });
    }
    // A reused chooser is pointed at the current product each time it is shown.
    chooser->setProductCode(code);
    chooser->show();
    chooser->raise();
    return chooser;
}

void ProductsWindow::setPickMode(productpick::Mode mode, PickHandler handler)
{
    m_mode = mode;
    m_pickHandler = std::move(handler);
    m_modeLabel->setText(productpick::modeCode(mode));
}

void ProductsWindow::setTickColumnVisible(bool on)
{
    m_grid->setColumnShown(QStringLiteral("选择"), on);
}

void ProductsWindow::setTickCustomer(const QString &customerName)
{
    m_tickCustomer = customerName;
    // An empty name hides the button again, and addTickedToCustomer then does nothing.
    m_tickButton->setVisible(!customerName.isEmpty());
}

void ProductsWindow::setEditable(bool on)
{
    m_model->setEditable(on);
    m_grid->setReadOnlyGrid(!on);
}

Status ProductsWindow::prepare(const QString &search)
{
    {
        // The blocker keeps setText from firing search, so the list query runs only once, below.
        const QSignalBlocker block(m_searchEdit);
        m_searchEdit->setText(search);
    }
    QVariantMap binds;
    // An empty search lists by 商品编号 through listAllQuery, whereas search on an empty text orders
    // by 编号.
    const QString sql = search.isEmpty() ? m_service.listAllQuery(&binds)
                                         : m_service.searchQuery(search, &binds, SqlDialect::of(m_ctx.db()));
    if (Status s = m_model->setQuery(sql, binds); !s)
        return s;
    if (m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("商品编号"));
    // Refreshes the price tabs, memo and picture for whatever row is now current, including none.
    currentProductChanged();
    return Status::success();
}

void ProductsWindow::search(const QString &text)
{
    QVariantMap binds;
    const QString sql = m_service.searchQuery(text, &binds, SqlDialect::of(m_ctx.db()));
    // A failed query is only warned about; the first row is still selected if the model has any.
    if (Status s = m_model->setQuery(sql, binds); !s)
        m_ctx.messenger().warn(s.error());
    if (m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("商品编号"));
}

QVariantMap ProductsWindow::productAt(int row) const
{
    QVariantMap product;
    // An out-of-range row gives an empty map, so callers find no 商品编号. Only the list columns are
    // copied, so no picture bytes reach pick handlers or the label printer.
    if (row < 0 || row >= m_model->rowCount())
        return product;
    for (const QString &field : ProductService::listColumns())
        product.insert(field, m_model->value(row, field));
    return product;
}

void ProductsWindow::currentProductChanged()
{
    const int row = m_grid->currentRow();
    // Staying on the same saved row does nothing, so repeated signals for it do not reload the
    // price grids; no row or a new row with id 0 always refreshes, and saveProducts sets
    // m_shownRow to -1 to force a refresh.
    if (row == m_shownRow && row >= 0 && m_model->productId(row) != 0)
        return;
    m_shownRow = row;
    // The price grids follow the product; a half-typed price row is written first.
    for (SqlRowModel *prices : {m_customerPrices, m_supplierPrices})
        if (prices->dirtyRow() >= 0)
            if (Status s = prices->submitRow(); !s)
                m_ctx.messenger().warn(s.error());
    const QString code = productAt(row).value(QStringLiteral("商品编号")).toString();
    // An open chooser prices the product now current.
    for (TickChooserDialog *chooser : {m_customerChooser.data(), m_supplierChooser.data()})
        if (chooser)
            chooser->setProductCode(code);
    // With no row or no code, both grids get NoRows. The supplier select runs only if the customer
    // select succeeded, so one warning reports the first failure.
    const bool known = row >= 0 && !code.isEmpty();
    const QVariantMap binds = {{QStringLiteral(":code"), code}};
    Status s = known ? m_customerPrices->select(ProductService::customerPricesQuery(), binds)
                     : m_customerPrices->select(NoRows.arg(QStringLiteral("khdj")));
    if (s)
        s = known ? m_supplierPrices->select(ProductService::supplierPricesQuery(), binds)
                  : m_supplierPrices->select(NoRows.arg(QStringLiteral("gysdj")));
    if (!s)
        m_ctx.messenger().warn(s.error());
    {
        // The flag makes the memo's textChanged handler ignore this fill.
        m_fillingMemo = true;
        m_memo->setPlainText(row >= 0 ? m_model->value(row, QStringLiteral("备注")).toString() : QString());
        m_fillingMemo = false;
    }
    showPicture();
}

void ProductsWindow::showPicture()
{
    const int row = m_grid->currentRow();
    QByteArray bytes;
    // A picture loaded or deleted but not yet saved is pending in the model and shown first;
    // otherwise a saved product's picture is read from sp, and a failed read just shows none.
    if (row >= 0 && m_model->hasPendingValue(row, QStringLiteral("商品图标"))) {
        bytes = m_model->value(row, QStringLiteral("商品图标")).toByteArray();
    } else if (row >= 0 && m_model->productId(row) != 0) {
        auto stored = m_service.picture(m_model->productId(row));
        if (stored)
            bytes = stored.value();
    }
    QImage image;
    // Bytes that do not decode, including the empty value a deletion leaves, clear the label; a
    // decoded image is scaled to the label's size, at most 400 by 300, keeping its aspect ratio.
    if (!bytes.isEmpty() && image.loadFromData(bytes)) {
        m_picture->setPixmap(QPixmap::fromImage(image.scaled(m_picture->size().boundedTo(QSize(400, 300)),
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QString());
    }
}

void ProductsWindow::addProduct()
{
    setEditable(true);
    // The new row lives only in the model until saved, and its product id is 0 until then.
    const int row = m_model->appendRow();
    m_grid->setCurrentCell(row, QStringLiteral("商品编号"));
    m_grid->setFocus();
}

void ProductsWindow::editProduct()
{
    setEditable(true);
    // With no current row, editing starts at the first product.
    if (m_grid->currentRow() < 0 && m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("商品编号"));
    m_grid->setFocus();
}

Status ProductsWindow::saveProducts()
{
    // An editor still open is committed first, so the cell being typed is among the pending
    // changes.
    m_grid->commitOpenEditor();
    if (Status s = m_service.save(m_model->pendingChanges()); !s)
        return s;
    // The current product's 编号 is taken before the reload so it can be selected again; a new
    // product has 0 and is not reselected.
    const int id = m_model->productId(m_grid->currentRow());
    // Pending changes are cleared only after the whole batch saved; a failed save returns above
    // and keeps them for another try.
    m_model->clearPending();
    // Opened for a customer's list the grid stays editable: its ticks are what the window is for.
    setEditable(!m_tickCustomer.isEmpty());
    if (Status s = m_model->reload(); !s)
        return s;
    const int row = id ? m_model->rowOfProduct(id) : -1;
    if (row >= 0)
        m_grid->setCurrentCell(row, QStringLiteral("商品编号"));
    // Forces currentProductChanged to refresh even when the same row is current again.
    m_shownRow = -1;
    currentProductChanged();
    return Status::success();
}

void ProductsWindow::deleteProduct()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您是否真的要删除这笔商品记录吗?")))
        return;
    const int id = m_model->productId(row);
    // The row's pending edits go first; a row never saved ends there without touching the
    // database.
    m_model->discardRow(row);
    if (id == 0)
        return;
    if (Status s = m_service.remove(id); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    if (Status s = m_model->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void ProductsWindow::deleteAllProducts()
{
    // The window checks rights before asking anything, and ProductService::removeAll checks them
    // again.
    if (!rights::requireManager(m_ctx, QStringLiteral("管理权限才能删除全部商品资料！")))
        return;
    // Two separate confirmations are needed, and declining either one stops the delete.
    if (!m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您是否真的要删除全部商品记录吗?")) ||
        !m_ctx.messenger().ask(
            QStringLiteral("信息"),
            QStringLiteral("全部商品资料删除后不能恢复，请再确认一次：确定删除全部商品记录吗?")))
        return;
    if (Status s = m_service.removeAll(m_ctx.account); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // Pending edits belong to rows now gone, so they are dropped before the reload.
    m_model->clearPending();
    if (Status s = m_model->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void ProductsWindow::importProducts(const QString &path)
{
    ProductImport import(m_ctx.db());
    // m_progress may be empty; when set, it is called with 0 and 0 after the run, whatever the
    // outcome.
    const auto outcome = import.run(path, m_progress);
    if (m_progress)
        m_progress(0, 0);
    // An error that SheetReader reports as too large is shown on its own; any other error gets
    // ImportFailed in front of it.
    if (outcome)
        m_ctx.messenger().show(QStringLiteral("操作提示"), ProductImport::successText(outcome.value()),
                               Messenger::Icon::Information);
    else
        m_ctx.messenger().show(QStringLiteral("错误提示"),
                               SheetReader::isTooLarge(outcome.error())
                                   ? outcome.error()
                                   : ImportFailed + QStringLiteral("\n\n") + outcome.error(),
                               Messenger::Icon::Critical);
    // The list reloads whatever the outcome.
    if (Status s = m_model->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void ProductsWindow::exportProducts()
{
    gridexport::exportWithDialog(this, m_ctx.messenger(), *m_grid, QStringLiteral("产品资料.xlsx"));
}

void ProductsWindow::printLabels()
{
    const int row = m_grid->currentRow();
    if (row < 0) {
        m_ctx.messenger().warn(QStringLiteral("请先选择要打印条码的商品。"));
        return;
    }
    // Only the current row's list columns go to the printer callback; with no callback set,
    // nothing happens.
    if (m_labelPrinter)
        m_labelPrinter(productAt(row));
}

void ProductsWindow::addTickedToCustomer()
{
    if (m_tickCustomer.isEmpty())
        return;
    // Saving first stores ticks still pending in the grid, so the service copies the products
    // ticked on screen; a failed save stops before anything is copied.
    if (Status s = saveProducts(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    const auto added = m_service.addTickedToCustomer(m_tickCustomer);
    if (!added) {
        m_ctx.messenger().warn(added.error());
        return;
    }
    m_ctx.messenger().inform(QStringLiteral("选择的商品已加入。"));
    // The reload shows the ticks the service has just cleared.
    if (Status s = m_model->reload(); !s)
        m_ctx.messenger().warn(s.error());
    Q_EMIT customerProductsAdded();
}

void ProductsWindow::loadPicture(const QString &path)
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    QFile file(path);
    QImage image;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // An unopenable file, an empty one and bytes that do not decode as an image all get the same
    // warning naming the file.
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        m_ctx.messenger().warn(
            QStringLiteral("“%1”不是可以读取的图片（jpg、bmp、png）。").arg(QFileInfo(path).fileName()));
        return;
    }
    // The file's own bytes, not the decoded image, become the pending 商品图标 value that the next
    // save writes.
    if (Status s = m_model->setValue(row, QStringLiteral("商品图标"), bytes); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    showPicture();
}

void ProductsWindow::deletePicture()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // A typed null byte array is set as the pending value, so showPicture shows nothing and the
    // next save writes it into 商品图标.
    if (Status s =
            m_model->setValue(row, QStringLiteral("商品图标"), QVariant(QMetaType(QMetaType::QByteArray)));
        !s)
        m_ctx.messenger().warn(s.error());
    showPicture();
}

void ProductsWindow::pickRow(int row)
{
    // Double-clicks do nothing in Maintain mode, without a handler or off any row; the window
    // closes through accept only when the handler returns true.
    if (m_mode == productpick::Mode::Maintain || !m_pickHandler || row < 0)
        return;
    if (m_pickHandler(productAt(row)))
        accept();
}

void ProductsWindow::addPriceRow(SqlRowModel *prices, DataGrid *grid)
{
    const QString code = productAt(m_grid->currentRow()).value(QStringLiteral("商品编号")).toString();
    if (code.isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择商品（新增的商品要先保存）。"));
        return;
    }
    // The new row starts with the current product's code, tying it to that product; a negative
    // result means no row was added.
    const int row = prices->appendRow({{QStringLiteral("商品编号"), code}});
    if (row < 0)
        return;
    // Focus goes to the first column, the number cell that carries the chooser's ellipsis.
    grid->setCurrentCell(row, grid->columns().first().field());
    grid->setFocus();
}

void ProductsWindow::deletePriceRow(SqlRowModel *prices, DataGrid *grid, const QString &question)
{
    const int row = grid->currentRow();
    if (row < 0 || !m_ctx.messenger().ask(QStringLiteral("信息"), question))
        return;
    if (Status s = prices->removeRow(row); !s)
        m_ctx.messenger().warn(s.error());
}

bool ProductsWindow::settlePending()
{
    // A price row that fails to submit makes this return false at once, before product edits are
    // asked about.
    for (SqlRowModel *prices : {m_customerPrices, m_supplierPrices})
        if (prices->dirtyRow() >= 0)
            if (Status s = prices->submitRow(); !s) {
                m_ctx.messenger().warn(s.error());
                return false;
            }
    if (!m_model->hasPendingChanges())
        return true;
    // With product edits pending, the user picks: save them, where a failed save is warned about
    // and returns false, or discard them, which clears the pending changes and makes the grid
    // read-only again.
    return askToSave(
        m_ctx.messenger(), QStringLiteral("商品资料已修改，是否保存？"),
        [this] {
            if (Status s = saveProducts(); !s) {
                m_ctx.messenger().warn(s.error());
                return false;
            }
            return true;
        },
        [this] {
            m_model->clearPending();
            setEditable(false);
        });
}
