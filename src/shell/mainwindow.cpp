/*
 * Builds and drives the main window: a button bar above a customer panel, next to four tabs for
 * note entry, note records, a hidden system tab and report shortcuts, plus a help menu and a
 * progress bar in the status bar. start() shows the login dialog first, then maximizes the window
 * and runs startSession(), which loads the customer tree in the background and settles the note
 * number, captions, backup folder, restore watch and settings. Signals tie the panel, EntryPage
 * and RecordsPage together: choosing a customer loads its lines, and issuing a note reloads them
 * and refreshes the records. Most secondary windows are made on first use, kept as members and
 * reopened. Pending entry edits are written before backup, restore and close.
 */
#include "shell/mainwindow.h"
#include "orders/purchaseorderwindow.h"
#include "orders/stockinwindow.h"

#include "cheques/chequewindow.h"
#include "entry/customerpanel.h"
#include "entry/entrypage.h"
#include "issue/issueservice.h"
#include "issue/labeldialog.h"
#include "issue/notenumbering.h"
#include "issue/reportnoteprinter.h"
#include "issue/templatedesigner.h"
#include "maintenance/backupdialog.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoredialog.h"
#include "maintenance/restorewatch.h"
#include "masterdata/customerlistwindow.h"
#include "masterdata/customerpricelistwindow.h"
#include "masterdata/customertreewidget.h"
#include "masterdata/productswindow.h"
#include "masterdata/supplierwindow.h"
#include "orders/customerordersheetimport.h"
#include "orders/customerorderwindow.h"
#include "platform/core/messenger.h"
#include "platform/core/userfolders.h"
#include "platform/report/report.h"
#include "platform/sheet/sheet.h"
#include "platform/sheet/sheetreader.h"
#include "records/auditlogwindow.h"
#include "records/recordspage.h"
#include "settings/applyscreencaptions.h"
#include "settings/captionsettingsdialog.h"
#include "settings/companysettingsdialog.h"
#include "settings/optionlistdialog.h"
#include "settings/systemsettingsdialog.h"
#include "shell/aboutdialog.h"
#include "shell/accountsdialog.h"
#include "shell/clickablelabel.h"
#include "shell/firststartguide.h"
#include "shell/helpwindow.h"
#include "shell/logindialog.h"
#include "shell/producttitle.h"
#include "statistics/customeraccountswindow.h"
#include "statistics/profitwindow.h"
#include "statistics/purchasereconciliationwindow.h"
#include "statistics/statisticswindow.h"
#include "statistics/stockalarmwindow.h"
#include "store/appcontext.h"
#include "store/changewatch.h"
#include "store/database.h"
#include "store/rights.h"
#include "store/screencaptions.h"
#include "store/settingsrecord.h"
#include "store/writewait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// The shared refusal for the report shortcuts that need a manager or finance right.
const QString NoRight = QStringLiteral("您没有权限使用此功能！");

// Every bar button is built the same way: a style icon rendered large and scaled down, text under
// the icon, a flat look until hovered, and a 78-pixel minimum width so captions of different
// lengths line up.
QToolButton *barButton(QWidget *parent, const QString &name, const QString &caption,
                       QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    // The style's icons come in several native sizes; all are drawn at one size.
    constexpr int side = 28;
    // Asking for 64 × 64 picks the largest pixmap the icon has up to that size, so the smooth
    // scale to 28 starts from the sharpest image.
    const QPixmap largest = parent->style()->standardIcon(icon).pixmap(QSize(64, 64));
    b->setIcon(QIcon(largest.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    b->setIconSize(QSize(side, side));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(78);
    return b;
}

// The object name lets style sheets address the widget (QWidget#ToolBar in applySettings) and lets
// applyBackground find the tabs.
QWidget *panel(QWidget *parent, const QString &name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

MainWindow::MainWindow(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(productTitle());
    QFont f = font();
    // The CJK family comes first and the second name is the fallback when it is missing; child
    // widgets inherit this font.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("宋体")});
    setFont(f);

    // The unique pointer owns the printer; m_printer is the plain pointer that issueNote() hands
    // to IssueService.
    m_reportPrinter = std::make_unique<ReportNotePrinter>(m_ctx, this);
    m_printer = m_reportPrinter.get();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildButtonBar());

    auto *middle = new QHBoxLayout;
    middle->setSpacing(2);
    // m_panel and m_customerPanel point to the same panel: the checkbox hides it, and the signals
    // are connected through m_panel.
    m_panel = new CustomerPanel(m_ctx, central);
    m_customerPanel = m_panel;
    m_customerPanel->setFixedWidth(225);
    middle->addWidget(m_customerPanel);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("pgc"));
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; min-height: 25px; }"));
    // Order matters: the panel already exists when the entry and records tabs are built, since
    // both connect to its signals. Tabs get indexes 0 to 3, and index 2 is the one hidden below.
    m_pages->addTab(buildEntryTab(), QStringLiteral("打印送货单"));
    m_pages->addTab(buildRecordsTab(), QStringLiteral("送货单记录"));
    m_pages->addTab(buildHiddenTab(), QStringLiteral("系统功能"));
    m_pages->addTab(buildReportsTab(), QStringLiteral("统计报表"));
    m_pages->setTabVisible(2, false);
    middle->addWidget(m_pages, 1);
    layout->addLayout(middle, 1);
    setCentralWidget(central);

    buildHelpMenu();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setMaximumWidth(300);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    // The change watch can be absent from the context; without it the window shows no connection
    // messages.
    if (m_ctx.changes) {
        connect(m_ctx.changes, &ChangeWatch::connectionLost, this,
                [this] { statusBar()->showMessage(QStringLiteral("与服务器的连接已断开，正在重新连接…")); });
        connect(m_ctx.changes, &ChangeWatch::reconnected, this,
                [this] { statusBar()->showMessage(QStringLiteral("已重新连接服务器"), 15000); });
    }
    // A statement waiting for another clerk's save holds this thread: the word is painted at once,
    // since no event is handled until the wait ends. A background sum waits on its own thread and
    // has the word queued here.
    writewait::setObserver([bar = QPointer<QStatusBar>(statusBar())](int) {
        // The message lasts 2 seconds and is repainted at once; a QPointer that has gone null
        // means the status bar is gone and nothing is shown.
        const auto show = [bar] {
            if (!bar)
                return;
            bar->showMessage(QStringLiteral("正在等待其他用户保存…"), 2000);
            bar->repaint();
        };
        // On the bar's own thread the message is shown directly; any other thread queues it to the
        // bar's thread, where widgets may be touched.
        if (bar && QThread::currentThread() == bar->thread())
            show();
        else if (bar)
            QMetaObject::invokeMethod(bar, show, Qt::QueuedConnection);
    });
    // Progress from the panel's imports goes to the shared status-bar progress bar.
    m_panel->setProgress([this](int done, int total) { showProgress(done, total); });
    // The signal carries an error text that is empty on success; the start steps below run only
    // for the first load after startSession().
    connect(m_panel, &CustomerPanel::treeReloaded, this, [this](const QString &error) {
        if (!error.isEmpty())
            m_ctx.messenger().warn(error);
        if (!m_starting)
            return;
        // Each in a turn of its own, as filling the tree took this one: the first customer's lines,
        // then the newest notes of the records tab behind.
        QTimer::singleShot(0, this, [this] {
            // After this, m_starting is cleared only in the inner turn, so a second reload that
            // arrives in between still runs these steps.
            m_panel->selectFirstLeaf();
            // Without a customer the lines grid still shows its column titles.
            if (m_entry->customerPsid() == 0)
                if (Status s = m_entry->setCustomer(0); !s)
                    m_ctx.messenger().warn(s.error());
            QTimer::singleShot(0, this, [this] {
                m_records->showStartup();
                m_starting = false;
            });
        });
    });
    // The customer list window is reread only when it is open; a hidden one is left as it is.
    connect(m_panel, &CustomerPanel::customersImported, this, [this] {
        if (m_customerList && m_customerList->isVisible())
            if (Status s = m_customerList->reload(); !s)
                m_ctx.messenger().warn(s.error());
    });
    // Never larger than the screen: on a 1366 × 768 laptop the print buttons at the bottom stay
    // in view even before the window is maximized.
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1200, 800);
    // The size is capped at 1200 × 800 and at the screen's free area: a free area of 1366 × 728
    // gives 1200 × 728. Without a screen, the fallback rectangle leaves exactly 1200 × 800.
    resize(std::min(1200, room.width()), std::min(800, room.height()));
}

MainWindow::~MainWindow()
{
    // From here on, statements that wait for another clerk no longer report to this window's
    // status bar.
    writewait::setObserver({});
}

QWidget *MainWindow::buildButtonBar()
{
    auto *bar = panel(this, QStringLiteral("ToolBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    // Object names are Latin-1 and captions UTF-8; an & in a caption gives the button its Alt
    // shortcut, and each click runs the given action on this window.
    auto add = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, auto action) {
        QToolButton *b = barButton(bar, QString::fromLatin1(name), QString::fromUtf8(caption), icon);
        connect(b, &QToolButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    add("BitBtn9", "界面设置&C", QStyle::SP_DesktopIcon, [this] { openCaptionSettings(); });
    // The main part of this button opens the company settings; MenuButtonPopup below adds an arrow
    // that shows the menu.
    QToolButton *settings = add("BitBtn21", "系统设置&S", QStyle::SP_ComputerIcon, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能打开系统设置!")))
            openCompanySettings();
    });
    // The second settings window (default format with its 设计…, background picture) has its
    // openers on the hidden tab only; the button's arrow offers both windows.
    auto *settingsMenu = new QMenu(settings);
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    settingsMenu->addAction(CompanySettingsDialog::title(), this, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能打开系统设置!")))
            openCompanySettings();
    });
    // openSystemSettings() does its own rights check with the refusal text it is given.
    settingsMenu->addAction(SystemSettingsDialog::title(), this,
                            [this] { openSystemSettings(QStringLiteral("管理权限用户才能打开系统设置!")); });
    settings->setMenu(settingsMenu);
    settings->setPopupMode(QToolButton::MenuButtonPopup);
    add("BitBtn22", "客户资料&U", QStyle::SP_DirHomeIcon, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能打开客户资料!")))
            openCustomerList();
    });
    // The price list and supplier windows have their openers on the hidden tab only; these two
    // buttons make them reachable.
    add("customerPriceButton", "客户价格", QStyle::SP_FileDialogInfoView, [this] { openCustomerPrices(); });
    add("supplierButton", "供应商", QStyle::SP_DirLinkIcon, [this] { openSuppliers(); });
    add("BitBtn23", "产品资料&Z", QStyle::SP_FileDialogDetailedView, [this] {
        if (rights::requireManagerOrFinance(m_ctx, QStringLiteral("管理权限才能打开产品资料！")))
            openProducts(ProductsOpener::MaintainNoTicks);
    });
    add("BitBtn33", "客户订单&O", QStyle::SP_FileDialogContentsView, [this] { openCustomerOrders(); });
    // Created once and kept; prepare() runs before every modal exec() so the window shows current
    // data.
    add("BitBtn36", "采购订单&G", QStyle::SP_FileDialogListView, [this] {
        if (!m_purchaseOrders)
            m_purchaseOrders = new PurchaseOrderWindow(m_ctx, this);
        m_purchaseOrders->prepare();
        m_purchaseOrders->exec();
    });
    add("BitBtn28", "进货管理&J", QStyle::SP_ArrowDown, [this] {
        if (!m_stockIn)
            m_stockIn = new StockInWindow(m_ctx, this);
        m_stockIn->prepare();
        m_stockIn->exec();
    });
    // The cheque window has no other opener. Its caption carries no Alt+Z: that is 产品资料's.
    add("chequeButton", "支票打印", QStyle::SP_FileLinkIcon, [this] {
        if (!m_cheques) {
            m_cheques = new ChequeWindow(m_ctx, this);
            m_cheques->setDesignOpener([this](const QString &name, const ReportTemplate &filled) {
                // The filled layout is what the designer shows and its preview prints: the memos
                // carry the cheque on screen, so the clerk moves them over real values.
                DesignerHost host = TemplateDesigner(m_ctx).storedHost(name);
                // The designer's preview builds a Report from whatever layout is being edited.
                host.preview = [](const ReportTemplate &layout) {
                    Report report;
                    report.setLayout(layout);
                    return report.build();
                };
                // The designer is parented to the cheque window so it opens over it.
                TemplateDesigner::exec(m_ctx, filled, host, m_cheques);
            });
        }
        m_cheques->show();
        m_cheques->raise();
        m_cheques->activateWindow();
    });
    // The note formats are managed by the report printer that this window owns.
    add("BitBtn27", "送货单设置", QStyle::SP_FileIcon, [this] { m_reportPrinter->manageFormats(); });
    add("BitBtn24", "用户管理&E", QStyle::SP_DialogYesButton, [this] { openUsers(); });
    add("auditLogButton", "操作日志", QStyle::SP_FileDialogListView, [this] { openAuditLog(); });
    add("BitBtn25", "数据备份&B", QStyle::SP_DriveHDIcon, [this] { openBackup(); });
    add("BitBtn30", "数据恢复&R", QStyle::SP_BrowserReload, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能打开界面设置!")))
            openRestore();
    });
    add("BitBtn26", "帮助&H", QStyle::SP_DialogHelpButton, [this] { popupHelp(); });
    // close() goes through closeEvent(), which may refuse when an edit cannot be written.
    add("BitBtn3", "退 出 &X", QStyle::SP_DialogCloseButton, [this] { close(); });
    row->addStretch();
    return bar;
}

QWidget *MainWindow::buildEntryTab()
{
    auto *tab = panel(this, QStringLiteral("TabSheet1"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    m_entry = new EntryPage(m_ctx, tab);
    layout->addWidget(m_entry, 1);
    // Choosing a customer in the tree loads that customer into the entry page; a failure is only
    // reported.
    connect(m_panel, &CustomerPanel::customerSelected, this, [this](int psid) {
        if (Status s = m_entry->setCustomer(psid); !s)
            m_ctx.messenger().warn(s.error());
    });
    // A rename elsewhere reloads the entry page only when it names the customer shown there.
    connect(m_panel, &CustomerPanel::customerRenamed, this, [this](int psid) {
        if (psid == m_entry->customerPsid())
            if (Status s = m_entry->setCustomer(psid); !s)
                m_ctx.messenger().warn(s.error());
    });
    // Renames made in the entry page go back to the tree.
    connect(m_entry, &EntryPage::customerRenamed, m_panel, &CustomerPanel::showRenamed);

    auto *bottom = panel(tab, QStringLiteral("bottompan"));
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(4, 2, 4, 2);
    auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    // Alt+X and Alt+H belong to the button bar's 退 出 and 帮助, which do the same: a second
    // button on one letter would only move the focus between the two.
    QPushButton *quit = button("SpeedButton17", "退出");
    QPushButton *help = button("SpeedButton3", "帮助");
    QPushButton *products = button("BitBtn1", "&M商品");
    QPushButton *importOrder = button("importOrderButton", "导入客户订单");
    m_showCustomers = new QCheckBox(QStringLiteral("显示客户"), bottom);
    m_showCustomers->setObjectName(QStringLiteral("xskh"));
    m_showCustomers->setChecked(true);
    // The three print buttons go to the right end of the row, after the stretch, and each calls
    // issueNote() with its own mode.
    QPushButton *direct = button("BitBtn10", "送货单直接打印&Y");
    QPushButton *preview = button("BitBtn18", "送货单预览打印&V");
    QPushButton *later = button("BitBtn19", "以后打印&K");
    for (QWidget *w : std::initializer_list<QWidget *>{quit, help, products, importOrder, m_showCustomers})
        row->addWidget(w);
    row->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{direct, preview, later})
        row->addWidget(w);
    layout->addWidget(bottom);

    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    direct->setToolTip(QStringLiteral("按 系统设置 默认送货单格式 直接打印 送货单"));
    connect(direct, &QPushButton::clicked, this, [this] { issueNote(IssueMode::Direct); });
    connect(preview, &QPushButton::clicked, this, [this] { issueNote(IssueMode::Preview); });
    connect(later, &QPushButton::clicked, this, [this] { issueNote(IssueMode::Later); });
    connect(help, &QPushButton::clicked, this, &MainWindow::popupHelp);
    connect(products, &QPushButton::clicked, this, [this] { openProducts(ProductsOpener::Maintain); });
    // A cancelled file dialog returns an empty path and nothing is imported.
    connect(importOrder, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("导入客户订单"), userfolders::documents(),
                                         QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
        if (!path.isEmpty())
            importCustomerOrder(path);
    });
    // A code typed in the entry page opens the products window in pick mode, searched for that
    // code.
    connect(m_entry, &EntryPage::productsWindowRequested, this,
            [this](const QString &code) { openProducts(ProductsOpener::PickForNote, code); });
    // The checkbox starts checked, so the panel shows until the clerk unticks it.
    connect(m_showCustomers, &QCheckBox::toggled, this, [this](bool on) { m_customerPanel->setVisible(on); });
    return tab;
}

QWidget *MainWindow::buildRecordsTab()
{
    auto *tab = panel(this, QStringLiteral("TabSheet2"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    m_records = new RecordsPage(m_ctx, tab);
    layout->addWidget(m_records);
    // The records page asks the entry page for the number currently shown, whenever it needs it.
    m_records->setNextNumberSource([this] { return m_entry->noteNumber(); });
    connect(m_records, &RecordsPage::noteCopied, this, [this] { showNextNumber(); });
    // A stored note is printed and the list is refreshed afterwards.
    connect(m_records, &RecordsPage::printStoredRequested, this, [this](const QString &number) {
        m_reportPrinter->printStoredNote(number);
        m_records->refresh();
    });
    // Every issued note refreshes the records list.
    connect(this, &MainWindow::noteIssued, m_records, &RecordsPage::refresh);
    connect(m_panel, &CustomerPanel::customerClicked, m_records, &RecordsPage::showCustomerNotes);
    connect(m_panel, &CustomerPanel::quickSearchHit, m_records, &RecordsPage::showCustomerSearchNotes);
    return tab;
}

QWidget *MainWindow::buildHiddenTab()
{
    // Kept for the layout of the original screen; no command ever selects this tab.
    auto *tab = panel(this, QStringLiteral("TabSheet3"));
    auto *grid = new QGridLayout(tab);
    const QString captionsRefusal = QStringLiteral("管理权限才能打开界面设置!");
    // Both push buttons and clickable labels run the action on click; a widget of any other type
    // would be placed without an action.
    auto add = [&](QWidget *w, int row, int column, auto action) {
        if (auto *b = qobject_cast<QPushButton *>(w))
            connect(b, &QPushButton::clicked, this, action);
        else if (auto *l = qobject_cast<ClickableLabel *>(w))
            connect(l, &ClickableLabel::clicked, this, action);
        grid->addWidget(w, row, column);
    };
    auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), tab);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto caption = [&](const char *name, const char *text) {
        auto *l = new ClickableLabel(QString::fromUtf8(text), tab);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // Each command has a button in column 0 and a caption in column 1 that opens the same window;
    // some rows have only one of the two.
    add(button("SpeedButton2", "公司资料"), 0, 0, [this] { openCompanySettings(); });
    add(caption("Label43", "公司资料"), 0, 1, [this] { openCompanySettings(); });
    add(button("SpeedButton6", "选择项设置"), 1, 0, [this] { openOptionLists(); });
    add(caption("Label49", "选择项资料"), 1, 1, [this] { openOptionLists(); });
    add(button("SpeedButton8", "系统设置"), 2, 0,
        [this, captionsRefusal] { openSystemSettings(captionsRefusal); });
    add(caption("Label44", "系统设置"), 2, 1,
        [this] { openSystemSettings(QStringLiteral("管理权限才能打开系统设置!")); });
    add(button("SpeedButton10", "界面设置"), 3, 0, [this] { openCaptionSettings(); });
    add(caption("Label50", "界面设置"), 3, 1, [this] { openCaptionSettings(); });
    add(button("SpeedButton4", "客户价格"), 4, 0, [this] { openCustomerPrices(); });
    add(button("SpeedButton20", "客户资料"), 5, 0, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限才能打开客户资料!")))
            openCustomerList();
    });
    add(caption("Label46", "客户资料"), 5, 1, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限才能打开客户资料!")))
            openCustomerList();
    });
    add(caption("Label48", "供应商资料"), 6, 1, [this] { openSuppliers(); });
    add(button("SpeedButton11", "数据备份"), 7, 0, [this] { openBackup(); });
    add(caption("Label52", "数据备份"), 7, 1, [this] { openBackup(); });
    add(caption("Label53", "数据恢复"), 8, 1, [this] {
        if (rights::requireManager(m_ctx, QStringLiteral("管理权限才能打开界面设置!")))
            openRestore();
    });
    // Stretching the empty row 9 and column 2 keeps the grid packed at the top left.
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(2, 1);
    return tab;
}

QWidget *MainWindow::buildReportsTab()
{
    auto *tab = panel(this, QStringLiteral("TabSheet4"));
    auto *grid = new QGridLayout(tab);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(24);
    // One report shortcut: the label's object name, its caption, and the statistics type text when
    // it opens the statistics window.
    struct Shortcut {
        const char *name;
        const char *caption;
        const char *type; // statistics type; empty for the other windows
        int rights;       // 0 none, 1 manager or finance
    };
    static const Shortcut shortcuts[] = {
        {"Label24", "客户对账单", "送货对账单", 1},
        {"Label25", "送货汇总表(客户)", "送货统计报表(客户)", 1},
        {"Label22", "送货汇总表\n(客户/月份)", "送货统计报表(客户、月份)", 1},
        {"Label27", "送货汇总表(车牌)", "送货统计报表(车牌)", 1},
        {"Label26", "送货汇总表\n(车牌/月份)", "送货统计报表(车牌、月份)", 1},
        {"Label28", "送货汇总表\n(业务员)", "送货统计报表(业务员)", 1},
        {"Label29", "送货汇总表\n(业务员/月份)", "送货统计报表(业务员、月份)", 1},
        {"Label32", "送货汇总表(月份)", "送货统计报表(月份)", 1},
        {"Label36", "送货汇总表\n(产品)", "送货统计报表(产品)", 1},
        {"Label35", "利润统计", "", 1},
        {"Label33", "客户账款统计", "", 1},
        {"Label34", "库存报警查询", "", 0},
        {"Label37", "进货对账单", "", 0},
    };
    int i = 0;
    for (const Shortcut &s : shortcuts) {
        auto *label = new ClickableLabel(QString::fromUtf8(s.caption), tab);
        label->setObjectName(QString::fromLatin1(s.name));
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        label->setMinimumSize(150, 56);
        label->setStyleSheet(
            QStringLiteral("QLabel { color: #1f5f99; font-size: 12pt; border: 1px solid #9bb8d3; "
                           "border-radius: 4px; background: #f3f8fc; } "
                           "QLabel:hover { background: #dceaf7; }"));
        const QString type = QString::fromUtf8(s.type);
        const QString name = QString::fromLatin1(s.name);
        // Rights 1 asks for a manager or finance right with NoRight; rights 0 opens for anyone.
        const bool guarded = s.rights == 1;
        connect(label, &ClickableLabel::clicked, this, [this, type, name, guarded] {
            if (guarded && !rights::requireManagerOrFinance(m_ctx, NoRight))
                return;
            // A non-empty type goes to the statistics window; an empty one opens the window
            // matched by the label's object name in openReportWindow().
            if (!type.isEmpty())
                openStatistics(type);
            else
                openReportWindow(name);
        });
        // Three labels per row: index 4 goes to row 1, column 1, and the thirteenth (index 12) to
        // row 4, column 0 alone.
        grid->addWidget(label, i / 3, i % 3);
        ++i;
    }
    // After the 13 labels rowCount() is 5, so the stretch goes to an empty sixth row and keeps the
    // labels together at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    return tab;
}

void MainWindow::buildHelpMenu()
{
    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    // The help menu is kept and popped up at the mouse by popupHelp().
    QAction *help = m_helpMenu->addAction(QStringLiteral("帮助"));
    QAction *video = m_helpMenu->addAction(QStringLiteral("视频教程"));
    QAction *calc = m_helpMenu->addAction(QStringLiteral("计算器"));
    m_helpMenu->addSeparator();
    QAction *about = m_helpMenu->addAction(QStringLiteral("关于"));

    connect(help, &QAction::triggered, this, &MainWindow::showHelp);
    connect(video, &QAction::triggered, this,
            [this] { m_ctx.messenger().inform(QStringLiteral("没有找到视频教程。")); });
    connect(calc, &QAction::triggered, this, [this] {
        // The calculators are tried in this order; the first one found on the path that starts
        // detached ends the search.
        for (const char *program : {"gnome-calculator", "galculator", "kcalc", "mate-calc", "xcalc"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
            if (!path.isEmpty() && QProcess::startDetached(path, {}))
                return;
        }
        // Reached only when no program was found or none would start.
        m_ctx.messenger().inform(QStringLiteral("本机没有安装计算器程序。"));
    });
    connect(about, &QAction::triggered, this, [this] {
        // The about dialog is made once and shown modally each time.
        if (!m_about)
            m_about = new AboutDialog(this);
        m_about->exec();
    });
}

void MainWindow::showHelp()
{
    // The help window is made once and shown non-modally, so it can stay open beside the main
    // window.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// The products window is made once, with its progress and label printing set at creation; every
// opener and the first-start guide go through here.
ProductsWindow *MainWindow::productsWindow()
{
    if (!m_products) {
        m_products = new ProductsWindow(m_ctx, this);
        m_products->setProgress([this](int done, int total) { showProgress(done, total); });
        m_products->setLabelPrinter([this](const QVariantMap &product) {
            // The label dialog is a modal local over the products window.
            LabelDialog labels(m_ctx, m_products);
            labels.setProduct(product);
            labels.exec();
        });
    }
    return m_products;
}

void MainWindow::openProducts(ProductsOpener opener, const QString &search, const QString &tickCustomer,
                              const std::function<bool(const QVariantMap &)> &orderPick)
{
    productsWindow();
    // Every opener sets its own mode: a pick mode left over from the code field must not turn a
    // double-click in the maintenance window into a new note line.
    if (opener == ProductsOpener::PickForNote)
        m_products->setPickMode(productpick::Mode::WorkingLine, [this](const QVariantMap &product) {
            return m_entry->addPickedProduct(product);
        });
    else if (opener == ProductsOpener::PickForOrder)
        m_products->setPickMode(productpick::Mode::Order, orderPick);
    else
        m_products->setPickMode(productpick::Mode::Maintain);
    // Only MaintainNoTicks hides the tick column; only TickForCustomer gets a tick customer and
    // editing, so each call resets what the last one set.
    m_products->setTickColumnVisible(opener != ProductsOpener::MaintainNoTicks);
    m_products->setTickCustomer(opener == ProductsOpener::TickForCustomer ? tickCustomer : QString());
    m_products->setEditable(opener == ProductsOpener::TickForCustomer);
    // When prepare() fails for the search text, the window is not shown.
    if (Status s = m_products->prepare(search); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    // Modal: pick callbacks such as addPickedProduct run while it is open.
    m_products->exec();
}

void MainWindow::showProgress(int done, int total)
{
    // A total of 0 hides the bar, and the maximum is kept at least 1 so the bar never turns into a
    // busy indicator: showProgress(0, 0) hides it with maximum 1.
    m_progress->setVisible(total > 0);
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(done);
    // Painted at once: imports run on this thread, in one short transaction.
    m_progress->repaint();
}

void MainWindow::openCustomerList()
{
    // Made once, with the rename link attached at creation; later calls only bring it forward.
    if (!m_customerList) {
        m_customerList = new CustomerListWindow(m_ctx, this);
        // A name changed in the list shows in the tree at once; the entry tab rereads its customer
        // (name and allowances).
        connect(m_customerList, &CustomerListWindow::customerWritten, this,
                [this](int psid, const QString &name) {
                    m_panel->showRenamed(psid, name);
                    if (psid == m_entry->customerPsid())
                        if (Status s = m_entry->setCustomer(psid); !s)
                            m_ctx.messenger().warn(s.error());
                });
    }
    m_customerList->show();
    m_customerList->raise();
    m_customerList->activateWindow();
}

void MainWindow::openCustomerPrices()
{
    if (!m_customerPrices) {
        m_customerPrices = new CustomerPriceListWindow(m_ctx, this);
        m_customerPrices->setProductsOpener(
            [this](const QString &customer) { openProducts(ProductsOpener::TickForCustomer, {}, customer); });
    }
    // Modal, so the tree is reread only after the window closes.
    m_customerPrices->exec();
    // Customers may have been moved in the window's own tree.
    if (Status s = m_panel->reload(); !s)
        m_ctx.messenger().warn(s.error());
    // The entry page's customer is selected again when it is still in the tree; itemFor() giving
    // null leaves the selection as the reload left it.
    if (QTreeWidgetItem *item = m_panel->itemFor(m_entry->customerPsid()))
        m_panel->tree()->setCurrentItem(item);
}

void MainWindow::openSuppliers()
{
    if (!m_suppliers)
        m_suppliers = new SupplierWindow(m_ctx, this);
    m_suppliers->show();
    m_suppliers->raise();
    m_suppliers->activateWindow();
}

void MainWindow::openCustomerOrders()
{
    // A fresh modal window each time; the file chooser captures it by reference, which holds while
    // exec() runs inside this function.
    CustomerOrderWindow orders(m_ctx, this);
    orders.setProgress([this](int done, int total) { showProgress(done, total); });
    orders.setFileChooser([&orders] {
        return QFileDialog::getOpenFileName(&orders, QStringLiteral("导入客户订单产品"),
                                            userfolders::documents(),
                                            QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
    });
    // Products chosen in the products window go to the order window's handler through order pick
    // mode.
    orders.setProductPicker([this](const std::function<bool(const QVariantMap &)> &handler) {
        openProducts(ProductsOpener::PickForOrder, {}, {}, handler);
    });
    // A failed prepare() is reported, but the window still opens.
    if (Status s = orders.prepare(); !s)
        m_ctx.messenger().warn(s.error());
    orders.exec();
}

void MainWindow::importCustomerOrder(const QString &path)
{
    // A customer id of 0 means no customer is chosen in the entry page.
    const int psid = m_entry->customerPsid();
    if (psid == 0) {
        m_ctx.messenger().warn(QStringLiteral("请先在客户列表中选择客户。"));
        return;
    }
    // The import writes the customer's lines, which another clerk has now.
    if (m_entry->isReadOnly()) {
        m_ctx.messenger().warn(QStringLiteral("另一位用户正在为该客户开单，订单没有导入。\n"
                                              "要由您来开这张单，请先按“接手开单”。"));
        return;
    }
    // The pending grid edit is written first, so the import starts from the lines as shown.
    if (Status s = m_entry->commitPendingEdit(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    const QString invalid = QStringLiteral("无效的数据文件,\n请检查EXCEL数据格式是否正确\n是否跟要求一致");
    // The sheet named after the file is read, or the first sheet when none has that name.
    const Result<Sheet> sheet = SheetReader::readNamedAfterFile(path, SheetReader::Fallback::FirstSheet);
    if (!sheet) {
        // A too-large file shows its own message; other read errors are shown after the format
        // hint.
        m_ctx.messenger().error(SheetReader::isTooLarge(sheet.error())
                                    ? sheet.error()
                                    : invalid + QStringLiteral("\n") + sheet.error(),
                                QStringLiteral("错误提示"));
        return;
    }
    CustomerOrderSheetImport import(m_ctx.db());
    // The hold is scoped to this function and handed to the import, so it ends when the function
    // returns.
    const WorkingListHold hold(m_ctx);
    import.setHold(&hold);
    auto outcome = import.intoWorkingLines(psid, m_entry->customerName(), sheet.value(),
                                           [this](int done, int total) { showProgress(done, total); });
    // showProgress(0, 0) hides the bar once the import ends.
    showProgress(0, 0);
    // The entry page is reloaded whether the import worked or not, so it shows what was actually
    // written.
    if (Status s = m_entry->setCustomer(psid); !s)
        m_ctx.messenger().warn(s.error());
    if (!outcome) {
        m_ctx.messenger().error(invalid + QStringLiteral("\n") + outcome.error(), QStringLiteral("错误提示"));
        return;
    }
    m_ctx.messenger().inform(QStringLiteral("导入操作成功！"), QStringLiteral("操作提示"));
}

void MainWindow::popupHelp()
{
    // The same menu serves the button bar and the entry tab's help button, popped up at the mouse.
    m_helpMenu->popup(QCursor::pos());
}

bool MainWindow::login()
{
    LoginDialog form(m_ctx, this);
    // Both Reconnect and Rejected return false; only Reconnect records a database for the caller
    // to connect to.
    const int result = form.exec();
    if (result == LoginDialog::Reconnect)
        m_reconnectTo = form.chosenDatabase();
    if (result != QDialog::Accepted)
        return false;
    // The context's account is set only after a successful login.
    m_ctx.account = form.loggedIn();
    return true;
}

bool MainWindow::start()
{
    // Nobody sees the main window before logging in: the login window comes alone.
    if (!login())
        return false;
    // Where no window manager maximizes, the window still takes the whole free screen.
    if (screen())
        setGeometry(screen()->availableGeometry());
    // The geometry is set first, so the window fills the free screen even where showMaximized()
    // does nothing.
    showMaximized();
    // The session starts before the guide is offered, so the guide opens over a window that
    // already has its data coming in.
    startSession();
    offerFirstStartGuide();
    return true;
}

FirstStartGuide *MainWindow::firstStartGuide() const
{
    return m_guide;
}

// Returns true when the guide is shown, false when the account is not a manager or the stored
// settings do not ask for it.
bool MainWindow::offerFirstStartGuide()
{
    // The guide writes the company's details, which only a manager may change.
    if (!rights::isManager(m_ctx.account) || !FirstStartGuide::wanted(SettingsRecord::load(m_ctx.db())))
        return false;
    if (!m_guide) {
        const QString sheets = QStringLiteral("Excel 文件 (*.xls *.xlsx)");
        // The two callbacks import customers into the panel and products into the products window,
        // each from a file chosen over the guide.
        m_guide = new FirstStartGuide(
            m_ctx,
            [this, sheets] {
                const QString path = QFileDialog::getOpenFileName(m_guide, QStringLiteral("导入客户"),
                                                                  userfolders::documents(), sheets);
                if (!path.isEmpty())
                    m_panel->importCustomers(path);
            },
            [this, sheets] {
                const QString path = QFileDialog::getOpenFileName(m_guide, QStringLiteral("导入商品"),
                                                                  userfolders::documents(), sheets);
                if (!path.isEmpty())
                    productsWindow()->importProducts(path);
            },
            this);
        // The guide deletes itself when closed.
        m_guide->setAttribute(Qt::WA_DeleteOnClose);
        // Accepting the guide puts the company name in the title and recomputes the next note
        // number.
        connect(m_guide, &QDialog::accepted, this, [this] {
            showCompanyInTitle(SettingsRecord::load(m_ctx.db()).text(QStringLiteral("中文名称")));
            // Another numbering rule makes another next number.
            showNextNumber();
        });
    }
    // Not modal: the window behind it stays usable, and the guide can be read while working.
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
    return true;
}

void MainWindow::startSession()
{
    // m_started gates activate(), checkRestoredElsewhere() and the saving in closeEvent() until a
    // session is running.
    m_started = true;
    // The window is painted and answers before the data comes: the customer tree is read on a
    // connection of its own; once it is there the first customer is selected and the records tab,
    // hidden behind the entry tab, reads its newest notes.
    m_starting = true;
    m_panel->reloadInBackground();
    m_panel->tree()->setFocus();
    // The note date starts as today; activate() sets it again on every activation.
    m_entry->setNoteDate(m_ctx.today());
    m_pages->setCurrentIndex(0);
    showNextNumber();
    const QDate today = m_ctx.today();
    // The records period starts as the last 30 days up to today.
    m_records->setPickerDates(today.addDays(-30), today);
    applyCaptions();
    prepareBackupFolder();
    // The restore watch is settled here and again at the end of every reloadData(), before any
    // restoredSince() check.
    m_restoreWatch = std::make_unique<RestoreWatch>(m_ctx.db());
    m_restoreWatch->settle();
    // The 30-second timer runs only on a server connection; a local database is checked on
    // activation alone.
    if (Database::isServer(m_ctx.connectionName)) {
        // A clerk who stays in the main window meets the restore within half a minute too.
        auto *watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, &MainWindow::checkRestoredElsewhere);
        watch->start(30000);
    }
    // Settings are applied after the captions; the background comes from the same settings record.
    applySettings();
    applyBackground(SettingsRecord::load(m_ctx.db()).text(QStringLiteral("更换背景")));
    // An empty right is shown as 无权限, and the database name uses native separators.
    statusBar()->showMessage(
        QStringLiteral("当前用户：%1（%2）    数据库：%3")
            .arg(m_ctx.account.name,
                 m_ctx.account.right.isEmpty() ? QStringLiteral("无权限") : m_ctx.account.right,
                 QDir::toNativeSeparators(m_ctx.db().databaseName())));
}

void MainWindow::activate()
{
    // Each activation sets the note date to today again, so a window left open overnight starts
    // the new day with the new date.
    m_entry->setNoteDate(m_ctx.today());
    checkRestoredElsewhere();
}

void MainWindow::checkRestoredElsewhere()
{
    // Not while a window of the program waits for the clerk: its data is read again when the
    // main window is back.
    if (!m_started || !m_restoreWatch || QApplication::activeModalWidget() ||
        !m_restoreWatch->restoredSince())
        return;
    m_ctx.messenger().inform(
        QStringLiteral("服务器上的数据已由另一台电脑恢复为备份。\n"
                       "程序现在重新读取数据；恢复之前在这里输入而没有保存的内容已经没有了。"));
    // The data is reread only after the clerk has closed the message.
    reloadData();
}

void MainWindow::showNextNumber()
{
    // The number box gets the focus only when the next number could be settled.
    if (refreshNoteNumber())
        m_entry->focusNoteNumber();
}

bool MainWindow::refreshNoteNumber()
{
    // settleNext() gives an error or an optional number; an empty optional leaves the shown number
    // as it is.
    const auto next = NoteNumbering(m_ctx).settleNext();
    if (!next) {
        m_ctx.messenger().warn(next.error());
        return false;
    }
    if (next.value())
        m_entry->setNoteNumber(*next.value());
    return true;
}

void MainWindow::issueNote(IssueMode mode)
{
    // With no customer chosen, the print buttons do nothing.
    if (m_entry->customerPsid() == 0)
        return;
    if (Status s = m_entry->commitPendingEdit(); !s)
        return; // the grid has shown why the line cannot be written
    // The note header is written too, so the issued note holds what is on screen.
    if (Status s = m_entry->flushHeader(); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    IssueRequest request;
    request.customerId = m_entry->customerPsid();
    request.customerName = m_entry->customerName();
    request.shownNumber = m_entry->noteNumber();
    request.noteDate = m_entry->noteDate();
    request.receivedText = m_entry->receivedText();

    IssueService service(m_ctx, m_printer);
    // One request serves all three modes; only the service call differs.
    Result<IssueOutcome> result = mode == IssueMode::Preview  ? service.previewPrint(request)
                                  : mode == IssueMode::Direct ? service.directPrint(request)
                                                              : service.printLater(request);
    // The customer is reloaded before the result is shown, so the grid reflects the issue whether
    // it worked or not; a reload error comes after the result.
    const Status reloaded = m_entry->setCustomer(request.customerId);
    // A new number is shown only when the issue worked and gave one.
    if (result && result.value().nextNumber)
        m_entry->setNoteNumber(*result.value().nextNumber);
    if (result)
        m_entry->focusNoteNumber();
    IssueService::report(result, m_ctx.messenger());
    if (!reloaded)
        m_ctx.messenger().warn(reloaded.error());
    // Emitted whatever the result, so the records tab refreshes after every attempt.
    Q_EMIT noteIssued();
}

void MainWindow::changeEvent(QEvent *event)
{
    // Only activations after the session has started rerun activate(); the base handler still runs
    // for every event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_started)
        activate();
    QMainWindow::changeEvent(event);
}

void MainWindow::prepareBackupFolder()
{
    // The server's data is backed up by the backup window or `--backup`, into a folder chosen for
    // it: no day folder on this computer.
    if (Database::isServer(m_ctx.connectionName)) {
        m_backupFolder.clear();
        return;
    }
    // The start day's folder, for the whole run; a folder that cannot be made now is reported by
    // the backup at close, which tries again.
    m_backupFolder = BackupService::dayFolder(m_ctx.dataDir, m_ctx.today());
    (void)BackupService::prepareFolders(m_backupFolder).ok();
    // Leftovers under the data folder are removed once per start.
    BackupService::removeLeftoversAtStart(m_ctx.dataDir);
}

// The same two steps as issueNote(); false means the caller must stop, and the message has already
// been shown.
bool MainWindow::savePendingEdits()
{
    if (Status s = m_entry->commitPendingEdit(); !s)
        return false; // the grid has shown why the line cannot be written
    if (Status s = m_entry->flushHeader(); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    return true;
}

void MainWindow::openBackup()
{
    // A backup without the line the clerk sees as typed would not be the data on screen.
    if (!savePendingEdits())
        return;
    // The dialog gets the start day's folder once, when it is made.
    if (!m_backupDialog)
        m_backupDialog = new BackupDialog(m_ctx, m_backupFolder, this);
    m_backupDialog->exec();
}

void MainWindow::openRestore()
{
    // What the clerk typed goes into the current data first, so the safety copy holds it and
    // nothing of it is written into the restored data afterwards. What cannot be written would be
    // lost by the restore: nothing is restored until the clerk has settled it.
    if (!savePendingEdits())
        return;
    if (!m_restoreDialog) {
        m_restoreDialog = new RestoreDialog(m_ctx, this);
        // After a restore reopens the database, every view is reread through reloadData().
        connect(m_restoreDialog, &RestoreDialog::databaseReopened, this, &MainWindow::reloadData);
    }
    m_restoreDialog->exec();
}

// Rereads every view after the data changed underneath. The tree comes first, then the first
// customer; an empty tree clears the entry page through setCustomer(0). The number, records and
// settings follow, and the restore watch is settled last.
void MainWindow::reloadData()
{
    if (Status s = m_panel->reload(); !s)
        m_ctx.messenger().warn(s.error());
    m_panel->selectFirstLeaf();
    if (m_panel->tree()->topLevelItemCount() == 0)
        if (Status s = m_entry->setCustomer(0); !s)
            m_ctx.messenger().warn(s.error());
    showNextNumber();
    m_records->refresh();
    applySettings();
    if (m_restoreWatch)
        m_restoreWatch->settle();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_started) {
        // As every window with unsaved edits: one that cannot be written keeps the window open.
        if (!savePendingEdits()) {
            event->ignore();
            return;
        }
        // The backup is due only when a local day folder was set; the flag is read after the
        // window closes.
        m_backupDue = !m_backupFolder.isEmpty();
    }
    // Before a session has started, the window closes with nothing saved and no backup due.
    QMainWindow::closeEvent(event);
}

void MainWindow::applySettings()
{
    const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
    // The warning is shown, and the record's texts and flags are still used below.
    if (!settings.isValid())
        m_ctx.messenger().warn(QStringLiteral("读取系统设置失败，界面暂按默认设置显示。"));
    showCompanyInTitle(settings.text(QStringLiteral("中文名称")));
    // The plain look when 标准主题 is set; otherwise the program's own skin.
    if (settings.flag(QStringLiteral("标准主题"))) {
        setStyleSheet(QString());
    } else {
        setStyleSheet(QStringLiteral("QMainWindow { background: #eef3f8; } "
                                     "QWidget#ToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                     "stop:0 #fdfefe, stop:1 #d6e4f0); border-bottom: 1px solid #9bb8d3; }"));
    }
    const bool showCustomer = settings.flag(QStringLiteral("是否显示客户"));
    // The customer details panel is found by its object name inside the entry page; if it is
    // absent, only the records columns follow the flag.
    if (QWidget *details = m_entry->findChild<QWidget *>(QStringLiteral("kpan")))
        details->setVisible(showCustomer);
    m_records->setCustomerColumnsVisible(showCustomer);
}

void MainWindow::showCompanyInTitle(const QString &company)
{
    // Surrounding spaces are dropped; an empty name leaves the product title alone, and "X" gives
    // "X - " followed by the product title.
    const QString name = company.trimmed();
    setWindowTitle(name.isEmpty() ? productTitle() : name + QStringLiteral(" - ") + productTitle());
}

void MainWindow::openUsers()
{
    if (!rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能打开用户管理!")))
        return;
    // The accounts window is made once and shown non-modally.
    if (!m_users)
        m_users = new AccountsDialog(m_ctx, this);
    m_users->show();
    m_users->raise();
}

void MainWindow::openAuditLog()
{
    if (!rights::requireManager(m_ctx, QStringLiteral("管理权限用户才能查看操作日志!")))
        return;
    if (!m_auditLog)
        m_auditLog = new AuditLogWindow(m_ctx, this);
    // The log is reread on every opening.
    m_auditLog->showLog();
    m_auditLog->show();
    m_auditLog->raise();
}

void MainWindow::openStatistics(const QString &type)
{
    // A type text that maps to no statistics kind opens nothing.
    const std::optional<statistics::Kind> kind = statistics::kindFromText(type);
    if (!kind)
        return;
    if (!m_statistics)
        m_statistics = new StatisticsWindow(m_ctx, this);
    m_statistics->setKind(*kind);
    m_statistics->prepareForShow();
    // The window is modal but shown with show calls, so this returns at once; runReport() starts
    // after the window is visible.
    m_statistics->setModal(true);
    // Without a window manager to maximise it, the window still takes the whole screen.
    if (screen())
        m_statistics->resize(screen()->availableGeometry().size());
    m_statistics->showMaximized();
    m_statistics->raise();
    m_statistics->runReport();
}

void MainWindow::openReportWindow(const QString &caption)
{
    QDialog *window = nullptr;
    // The label's object name decides which report window opens; any other name opens nothing.
    if (caption == QLatin1String("Label35")) {
        if (!m_profit)
            m_profit = new ProfitWindow(m_ctx, this);
        m_profit->prepareForShow();
        window = m_profit;
    } else if (caption == QLatin1String("Label33")) {
        if (!m_accounts)
            m_accounts = new CustomerAccountsWindow(m_ctx, this);
        m_accounts->prepareForShow();
        window = m_accounts;
    } else if (caption == QLatin1String("Label34")) {
        if (!m_stockAlarm)
            m_stockAlarm = new StockAlarmWindow(m_ctx, this);
        // The stock alarm window is shown without a prepareForShow() call.
        window = m_stockAlarm;
    } else if (caption == QLatin1String("Label37")) {
        if (!m_purchases)
            m_purchases = new PurchaseReconciliationWindow(m_ctx, this);
        m_purchases->prepareForShow();
        window = m_purchases;
    }
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::openCaptionSettings()
{
    if (!rights::requireManager(m_ctx, QStringLiteral("管理权限才能打开界面设置!")))
        return;
    if (!m_captionSettings) {
        m_captionSettings = new CaptionSettingsDialog(m_ctx, this);
        // Saved captions are applied to this window at once.
        connect(m_captionSettings, &CaptionSettingsDialog::captionsSaved, this,
                [this](const ScreenCaptions &captions) { applyScreenCaptions(captions, *this); });
    }
    // The stored captions are loaded again before every modal opening.
    m_captionSettings->load();
    m_captionSettings->exec();
}

void MainWindow::openCompanySettings()
{
    if (!m_companySettings) {
        m_companySettings = new CompanySettingsDialog(m_ctx, this);
        // The title and the customer details follow at once; the look changes at the next start.
        connect(m_companySettings, &CompanySettingsDialog::settingsSaved, this, [this] {
            const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
            showCompanyInTitle(settings.text(QStringLiteral("中文名称")));
            const bool show = settings.flag(QStringLiteral("是否显示客户"));
            if (QWidget *details = m_entry->findChild<QWidget *>(QStringLiteral("kpan")))
                details->setVisible(show);
            m_records->setCustomerColumnsVisible(show);
        });
        // A changed numbering rule recomputes the next number without moving the focus.
        connect(m_companySettings, &CompanySettingsDialog::numberingSaved, this,
                &MainWindow::refreshNoteNumber);
    }
    m_companySettings->exec();
}

void MainWindow::openSystemSettings(const QString &refusal)
{
    if (!rights::requireManager(m_ctx, refusal))
        return;
    if (!m_systemSettings) {
        // The dialog is made once with the stored designer opener; a saved background path goes
        // straight to applyBackground().
        m_systemSettings = new SystemSettingsDialog(m_ctx, TemplateDesigner::storedOpener(m_ctx), this);
        connect(m_systemSettings, &SystemSettingsDialog::settingsSaved, this, &MainWindow::applyBackground);
        connect(m_systemSettings, &SystemSettingsDialog::numberingSaved, this,
                &MainWindow::refreshNoteNumber);
    }
    // Non-modal: the dialog stays open beside the main window.
    m_systemSettings->show();
    m_systemSettings->raise();
}

void MainWindow::openOptionLists()
{
    if (!m_optionLists)
        m_optionLists = new OptionListDialog(m_ctx, this);
    m_optionLists->exec();
}

void MainWindow::applyCaptions()
{
    const Result<ScreenCaptions> captions = ScreenCaptions::load(m_ctx.db());
    // When the captions cannot be loaded, the screen keeps its built-in captions.
    if (!captions) {
        m_ctx.messenger().warn(captions.error());
        return;
    }
    applyScreenCaptions(captions.value(), *this);
}

void MainWindow::applyBackground(const QString &path)
{
    // Only the hidden system tab and the reports tab take the background picture.
    for (const char *name : {"TabSheet3", "TabSheet4"}) {
        auto *tab = m_pages->findChild<QWidget *>(QString::fromLatin1(name));
        if (!tab)
            continue;
        // A plain QWidget paints a style-sheet background only with WA_StyledBackground set.
        tab->setAttribute(Qt::WA_StyledBackground, !path.isEmpty());
        QString url = QDir::fromNativeSeparators(path);
        // Quotes are escaped for the quoted url(): a path a"b.png becomes a\"b.png.
        url.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        // An empty path clears the sheet, and with it the picture.
        tab->setStyleSheet(path.isEmpty() ? QString()
                                          : QStringLiteral("QWidget#%1 { border-image: url(\"%2\") 0 0 0 0 "
                                                           "stretch stretch; }")
                                                .arg(QString::fromLatin1(name), url));
    }
}
