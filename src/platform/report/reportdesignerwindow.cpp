/*
 * Builds the modal report designer around one ReportDesignDocument: a canvas in a scroll area, two
 * toolbars, a band and background panel on the left and a property panel on the right. Every edit
 * goes through the document, and the window follows it through its changed and selectionChanged
 * signals, which rebuild the band list, background fields, title and status line. The refresh
 * methods set m_refreshing while they write into widgets, so the widgets' own change signals do
 * not write those values back. The document is saved only through the host's callables, and a
 * safety copy is written by a restartable timer and discarded once the template is saved or
 * closing drops the changes.
 */
#include "platform/report/reportdesignerwindow.h"

#include "platform/core/messenger.h"
#include "platform/core/systemerror.h"
#include "platform/report/designcanvas.h"
#include "platform/report/designpropertypanel.h"
#include "platform/report/pagesetupdialog.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/fullwidthdigits.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

constexpr int MaxBackgroundPixels = 2400; // long side of a stored scan: about 250 dpi for A4

// Keyboard tracking is off, so valueChanged fires once typing is finished, and the document
// receives the whole number rather than each partial value such as 1, then 12, then 12.5.
QDoubleSpinBox *spin(QWidget *parent, const QString &name, double min, double max, double step, int decimals)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    ui::readFullWidthDigits(box);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

ReportDesignerWindow::ReportDesignerWindow(const ReportTemplate &tpl, DesignerHost host, Messenger &messenger,
                                           QWidget *parent)
    : SettlingDialog(parent), m_doc(tpl), m_host(std::move(host)), m_messenger(messenger)
{
    setObjectName(QStringLiteral("ReportDesignerWindow"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // As large as a 1366 × 768 screen allows, title bar and task bar left room.
    QSize size(1340, 720);
    // For example, an available area of 1366 × 728 less 16 × 48 gives 1350 × 680, so the window
    // opens at 1340 × 680.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    resize(size);

    // The canvas must exist before the toolbars and panels, because addObjectTools and
    // buildPropertyPanel connect to its signals.
    m_canvas = new DesignCanvas(m_doc, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("canvasScroll"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QToolBar *main = buildMainToolBar();
    QToolBar *arrange = buildArrangeToolBar();
    QWidget *properties = buildPropertyPanel();
    layOut(main, arrange, buildSidePanel(), properties);
    connectDocument();

    // The zoom box holds 1.0 at its 100% item, and selecting that item passes the zoom to the
    // canvas through currentIndexChanged; showEvent later picks a fit-to-width zoom.
    m_zoom->setCurrentIndex(m_zoom->findData(1.0));
    // These refreshes fill the band list, the background fields and the title from the template,
    // so they need the widgets built above.
    refreshBands();
    refreshBackground();
    refreshTitle();
    // A safety copy is kept only when the host gives a key; offerAutosave runs after layOut
    // because it writes to the status line created there.
    if (!m_host.autosaveKey.isEmpty()) {
        m_autosave.emplace(m_host.autosaveFolder, m_host.autosaveKey);
        offerAutosave();
    }
    m_canvas->setFocus();
}

// File, edit, new objects, zoom.
QToolBar *ReportDesignerWindow::buildMainToolBar()
{
    auto *main = new QToolBar(this);
    main->setObjectName(QStringLiteral("mainToolBar"));
    main->setToolButtonStyle(Qt::ToolButtonTextOnly);
    main->addAction(action(QStringLiteral("saveAction"), QStringLiteral("保存"), [this] { (void)save(); }));
    // The last action at this point is the save action just added.
    main->actions().last()->setShortcut(QKeySequence::Save);
    // The preview action is shown only when the host supplies a preview callable.
    if (m_host.preview)
        main->addAction(
            action(QStringLiteral("previewAction"), QStringLiteral("预览"), [this] { preview(); }));
    main->addAction(
        action(QStringLiteral("pageSetupAction"), QStringLiteral("页面设置"), [this] { editPageSetup(); }));
    main->addSeparator();
    QAction *undo = m_doc.undoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_doc.undoStack().createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redoAction"));
    // Redo answers both Ctrl+Y and the platform's standard redo keys.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    main->addAction(undo);
    main->addAction(redo);
    main->addSeparator();
    main->addAction(action(QStringLiteral("copyAction"), QStringLiteral("复制"), [this] {
        const QString clip = m_doc.copySelection();
        // With nothing selected, the clipboard keeps its previous content.
        if (!clip.isEmpty())
            QGuiApplication::clipboard()->setText(clip);
    }));
    main->addAction(action(QStringLiteral("pasteAction"), QStringLiteral("粘贴"), [this] {
        // A paste the document rejects becomes a warning; focus goes back to the canvas so that
        // keyboard moves act on the page again.
        reportFailure(m_doc.paste(QGuiApplication::clipboard()->text()));
        m_canvas->setFocus();
    }));
    main->addAction(
        action(QStringLiteral("deleteAction"), QStringLiteral("删除"), [this] { m_doc.deleteSelection(); }));
    main->addSeparator();
    addObjectTools(main);
    main->addSeparator();
    main->addWidget(new QLabel(QStringLiteral(" 缩放 "), this));
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    for (int percent : {50, 75, 90, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this] { m_canvas->setZoom(m_zoom->currentData().toDouble()); });
    main->addWidget(m_zoom);
    return main;
}

// One checkable tool per kind of object: the armed tool places its object at the next click on the
// page, and at most one is armed.
void ReportDesignerWindow::addObjectTools(QToolBar *bar)
{
    const std::pair<ReportObject::Kind, const char *> kinds[] = {
        {ReportObject::Kind::Text, "addTextAction"},
        {ReportObject::Kind::Picture, "addPictureAction"},
        {ReportObject::Kind::Barcode, "addBarcodeAction"},
        {ReportObject::Kind::Line, "addLineAction"},
        {ReportObject::Kind::Rect, "addRectAction"}};
    for (const auto &[kind, name] : kinds) {
        // The slot is empty because the toggled connection below does the work of each tool.
        QAction *tool = action(QString::fromLatin1(name),
                               QStringLiteral("+") + ReportDesignDocument::kindCaption(kind), [] {});
        tool->setCheckable(true);
        tool->setToolTip(
            QStringLiteral("增加%1：再在页面上点一下放置").arg(ReportDesignDocument::kindCaption(kind)));
        // Checking a tool unchecks the others. Each unchecked tool reports toggled(false), but at
        // that moment this tool is already checked, so the branch below does not disarm the canvas
        // before armTool(kind) runs.
        connect(tool, &QAction::toggled, this, [this, tool, kind](bool on) {
            if (on) {
                for (QAction *other : m_tools)
                    if (other != tool)
                        other->setChecked(false);
                m_canvas->armTool(kind);
                m_canvas->setFocus();
            } else if (!std::any_of(m_tools.cbegin(), m_tools.cend(),
                                    [](QAction *a) { return a->isChecked(); })) {
                m_canvas->armTool(std::nullopt);
            }
        });
        m_tools << tool;
        bar->addAction(tool);
    }
    // Once the canvas has placed the object, every tool is unchecked; the last handler finds none
    // checked and disarms the canvas.
    connect(m_canvas, &DesignCanvas::toolUsed, this, [this] {
        for (QAction *tool : m_tools)
            tool->setChecked(false);
    });
}

// Alignment, sizes, grid.
QToolBar *ReportDesignerWindow::buildArrangeToolBar()
{
    auto *arrange = new QToolBar(this);
    arrange->setObjectName(QStringLiteral("arrangeToolBar"));
    arrange->setToolButtonStyle(Qt::ToolButtonTextOnly);
    using A = ReportDesignDocument::Align;
    const std::tuple<A, const char *, const char *> aligns[] = {
        {A::Left, "alignLeftAction", "左对齐"},         {A::Right, "alignRightAction", "右对齐"},
        {A::Top, "alignTopAction", "顶端对齐"},         {A::Bottom, "alignBottomAction", "底端对齐"},
        {A::HCenter, "alignHCenterAction", "左右居中"}, {A::VCenter, "alignVCenterAction", "上下居中"}};
    for (const auto &[how, name, text] : aligns)
        arrange->addAction(
            action(QString::fromLatin1(name), QString::fromUtf8(text), [this, how] { m_doc.align(how); }));
    arrange->addSeparator();
    using S = ReportDesignDocument::SameSize;
    const std::tuple<S, const char *, const char *> sizes[] = {{S::Width, "sameWidthAction", "同宽"},
                                                               {S::Height, "sameHeightAction", "同高"},
                                                               {S::Both, "sameSizeAction", "同大小"}};
    for (const auto &[how, name, text] : sizes)
        arrange->addAction(action(QString::fromLatin1(name), QString::fromUtf8(text),
                                  [this, how] { m_doc.makeSameSize(how); }));
    arrange->addSeparator();
    // Checkable with an empty slot: the toggled connection below passes the state to the document.
    QAction *snap = action(QStringLiteral("snapAction"), QStringLiteral("对齐网格"), [] {});
    snap->setCheckable(true);
    // The state and the grid value are set before their connections, so building the toolbar
    // writes nothing back to the document.
    snap->setChecked(m_doc.snapToGrid());
    connect(snap, &QAction::toggled, this, [this](bool on) { m_doc.setSnapToGrid(on); });
    arrange->addAction(snap);
    // Grid steps run from 0.1 to 20 mm in 0.5 mm steps, shown with one decimal.
    auto *grid = spin(this, QStringLiteral("gridBox"), 0.1, 20, 0.5, 1);
    grid->setSuffix(QStringLiteral(" 毫米"));
    grid->setValue(m_doc.gridSize());
    connect(grid, &QDoubleSpinBox::valueChanged, this, [this](double v) { m_doc.setGridSize(v); });
    arrange->addWidget(new QLabel(QStringLiteral(" 网格 "), this));
    arrange->addWidget(grid);
    arrange->addSeparator();
    arrange->addWidget(new QLabel(
        QStringLiteral(" 方向键移动 0.1 毫米，Shift+方向键 1 毫米，Ctrl+方向键改变大小，Tab 换下一个对象 "),
        this));
    return arrange;
}

QWidget *ReportDesignerWindow::buildPropertyPanel()
{
    m_properties = new DesignPropertyPanel(m_doc, m_messenger, m_host.fields, m_host.functions, this);
    auto *propertyScroll = new QScrollArea(this);
    propertyScroll->setWidget(m_properties);
    // The panel follows the width of its box and scrolls only vertically when its form is taller
    // than the window.
    propertyScroll->setWidgetResizable(true);
    propertyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *propertyBox = new QGroupBox(QStringLiteral("对象属性"), this);
    auto *propertyLayout = new QVBoxLayout(propertyBox);
    propertyLayout->setContentsMargins(2, 2, 2, 2);
    propertyLayout->addWidget(propertyScroll);
    propertyBox->setMinimumWidth(290);
    // A request from the canvas to edit an object's text goes straight to the property panel.
    connect(m_canvas, &DesignCanvas::editTextRequested, m_properties, &DesignPropertyPanel::focusText);
    return propertyBox;
}

// The bands above the background form.
QWidget *ReportDesignerWindow::buildSidePanel()
{
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildBandPanel(), 1);
    leftLayout->addWidget(buildBackgroundPanel());
    left->setMinimumWidth(200);
    left->setMaximumWidth(260);
    return left;
}

void ReportDesignerWindow::layOut(QToolBar *main, QToolBar *arrange, QWidget *left, QWidget *properties)
{
    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_scroll);
    splitter->addWidget(properties);
    // Only the canvas column, index 1, takes extra space when the window is resized.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 800, 300});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_cursor = new QLabel(this);
    m_cursor->setObjectName(QStringLiteral("cursorLabel"));
    auto *statusRow = new QHBoxLayout;
    // The status text takes the free width, and the cursor position stays at the right.
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_cursor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(main);
    layout->addWidget(arrange);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
}

// The panels, title and status line follow the document; a change also reaches the safety copy a
// moment later, once a drag has ended.
void ReportDesignerWindow::connectDocument()
{
    // The timer is single-shot and start() restarts it, so a burst of changes causes one write 1.5
    // seconds after the last of them.
    m_autosaveTimer.setSingleShot(true);
    m_autosaveTimer.setInterval(1500);
    connect(&m_autosaveTimer, &QTimer::timeout, this, [this] {
        // Only a modified document is written; a failed write is shown in the status line rather
        // than in a dialog that would interrupt editing.
        if (m_autosave && m_doc.isModified())
            if (Status s = m_autosave->write(m_doc.layout()); !s)
                m_status->setText(systemerror::shown(s.error()).text);
    });
    connect(&m_doc, &ReportDesignDocument::changed, this, [this] {
        refreshBands();
        refreshBackground();
        refreshTitle();
        // A negative point means that no cursor position is given, and refreshStatus then leaves
        // the cursor label as it is.
        refreshStatus(QPointF(-1, -1));
        if (m_autosave && !m_doc.isDragging())
            m_autosaveTimer.start();
    });
    connect(&m_doc, &ReportDesignDocument::selectionChanged, this, [this] {
        // The status line is cleared here because refreshStatus returns early without a current
        // object and would leave the old object's text.
        if (m_doc.selection().isEmpty())
            m_status->clear();
        refreshBands();
        refreshStatus(QPointF(-1, -1));
    });
    connect(m_canvas, &DesignCanvas::cursorMoved, this, &ReportDesignerWindow::refreshStatus);
}

QAction *ReportDesignerWindow::action(const QString &name, const QString &text,
                                      const std::function<void()> &slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    // Adding the action to the dialog keeps its shortcut active wherever focus is in the window.
    addAction(a);
    return a;
}

QPushButton *ReportDesignerWindow::button(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    // In a dialog an auto-default button would take Enter pressed in a spin box; with it off,
    // Enter cannot set off a band deletion or a move.
    b->setAutoDefault(false);
    return b;
}

QWidget *ReportDesignerWindow::buildBandPanel()
{
    auto *box = new QGroupBox(QStringLiteral("区域"), this);
    m_bands = new QListWidget(box);
    m_bands->setObjectName(QStringLiteral("bandList"));
    connect(m_bands, &QListWidget::currentRowChanged, this, [this](int row) {
        // refreshBands sets the current row itself; the guard stops that from coming back here,
        // and a row of -1 comes from an empty or cleared list.
        if (m_refreshing || row < 0)
            return;
        m_doc.setCurrentBand(row);
        // If the current object belongs to another band, the selection is cleared so the property
        // panel does not show an object outside the chosen band.
        if (m_doc.current().isValid() && m_doc.current().band != row)
            m_doc.select({});
        refreshBands();
        m_canvas->update();
    });

    QPushButton *add = button(QStringLiteral("addBandButton"), QStringLiteral("增加"));
    auto *menu = new QMenu(add);
    for (ReportBand::Type type : {ReportBand::Type::Title, ReportBand::Type::PageHeader,
                                  ReportBand::Type::Header, ReportBand::Type::Data, ReportBand::Type::Footer,
                                  ReportBand::Type::Summary, ReportBand::Type::PageFooter})
        menu->addAction(ReportDesignDocument::bandCaption(type), this, [this, type] { addBand(type); });
    add->setMenu(menu);
    QPushButton *remove = button(QStringLiteral("removeBandButton"), QStringLiteral("删除"));
    QPushButton *up = button(QStringLiteral("bandUpButton"), QStringLiteral("上移"));
    QPushButton *down = button(QStringLiteral("bandDownButton"), QStringLiteral("下移"));
    connect(remove, &QPushButton::clicked, this, &ReportDesignerWindow::removeBand);
    // The document moves the current band by one place, -1 upwards and 1 downwards.
    connect(up, &QPushButton::clicked, this, [this] { m_doc.moveBand(m_doc.currentBand(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { m_doc.moveBand(m_doc.currentBand(), 1); });
    auto *buttons = new QGridLayout;
    buttons->addWidget(add, 0, 0);
    buttons->addWidget(remove, 0, 1);
    buttons->addWidget(up, 1, 0);
    buttons->addWidget(down, 1, 1);

    // Band heights run from 0 to 1000 mm in 0.5 mm steps.
    m_bandHeight = spin(box, QStringLiteral("bandHeightBox"), 0, 1000, 0.5, 1);
    m_bandHeight->setSuffix(QStringLiteral(" 毫米"));
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!m_refreshing)
            reportFailure(m_doc.setBandHeight(m_doc.currentBand(), v));
    });
    m_dataset = new QComboBox(box);
    m_dataset->setObjectName(QStringLiteral("datasetBox"));
    m_dataset->setEditable(true);
    m_dataset->addItems(m_host.datasets);
    // The list offers the host's datasets, but the box is editable, so another name can be typed.
    connect(m_dataset, &QComboBox::activated, this, [this] {
        if (!m_refreshing)
            reportFailure(m_doc.setBandDataset(m_doc.currentBand(), m_dataset->currentText()));
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("高度"), m_bandHeight);
    form->addRow(QStringLiteral("数据集"), m_dataset);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_bands, 1);
    layout->addLayout(buttons);
    layout->addLayout(form);
    return box;
}

QWidget *ReportDesignerWindow::buildBackgroundPanel()
{
    auto *box = new QGroupBox(QStringLiteral("背景图片（只显示，不打印）"), this);
    QPushButton *load = button(QStringLiteral("loadBackgroundButton"), QStringLiteral("载入…"));
    QPushButton *clear = button(QStringLiteral("clearBackgroundButton"), QStringLiteral("清除"));
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("选择扫描的单据图片"), QString(),
            QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff)"));
        if (!path.isEmpty())
            (void)loadBackground(path);
    });
    // A null image removes the background, and refreshBackground then disables the position and
    // scale fields.
    connect(clear, &QPushButton::clicked, this, [this] { m_doc.setBackground(QImage()); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(clear);

    m_backgroundX = spin(box, QStringLiteral("backgroundXBox"), -500, 500, 0.5, 2);
    m_backgroundY = spin(box, QStringLiteral("backgroundYBox"), -500, 500, 0.5, 2);
    // The scale runs from 0.1 to 5 in steps of 0.005 with three decimals, for the fine fitting a
    // scanned form needs.
    m_backgroundScale = spin(box, QStringLiteral("backgroundScaleBox"), 0.1, 5, 0.005, 3);
    for (QDoubleSpinBox *b : {m_backgroundX, m_backgroundY})
        b->setSuffix(QStringLiteral(" 毫米"));
    // Both spin boxes share this handler, which always reads both, so a change to either sends the
    // full offset.
    auto offset = [this] {
        if (!m_refreshing)
            m_doc.setBackgroundOffset(QPointF(m_backgroundX->value(), m_backgroundY->value()));
    };
    connect(m_backgroundX, &QDoubleSpinBox::valueChanged, this, offset);
    connect(m_backgroundY, &QDoubleSpinBox::valueChanged, this, offset);
    connect(m_backgroundScale, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!m_refreshing)
            reportFailure(m_doc.setBackgroundScale(v));
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("右移"), m_backgroundX);
    form->addRow(QStringLiteral("下移"), m_backgroundY);
    form->addRow(QStringLiteral("缩放"), m_backgroundScale);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addLayout(form);
    return box;
}

void ReportDesignerWindow::offerAutosave()
{
    const std::optional<ReportTemplate> kept = m_autosave->read();
    // No safety copy exists, so there is nothing to offer.
    if (!kept)
        return;
    // A copy equal to the template being opened holds nothing new; it is deleted without asking.
    if (*kept == m_doc.layout()) {
        m_autosave->discard();
        return;
    }
    if (m_messenger.ask(
            QStringLiteral("提示信息"),
            QStringLiteral("报表格式“%1”上次的修改没有保存（设计窗口没有正常关闭）。\n是否恢复这些修改？")
                .arg(m_host.title))) {
        // The kept template replaces the opened one through the document, so the window follows it
        // through the document's signals.
        m_doc.replaceTemplate(*kept, QStringLiteral("恢复上次的修改"));
        m_status->setText(QStringLiteral("已恢复上次没有保存的修改，请检查后保存。"));
    } else {
        // Declining deletes the copy so that it is not offered again.
        m_autosave->discard();
    }
}

bool ReportDesignerWindow::save()
{
    // A template that fails the document's check is not given to the host at all.
    const Result<QByteArray> bytes = m_doc.checkedBytes();
    if (!bytes) {
        m_messenger.warn(bytes.error());
        return false;
    }
    if (!m_host.save) {
        m_messenger.warn(QStringLiteral("这个报表格式不能保存。"));
        return false;
    }
    // The host gets both the checked bytes and the layout; a failure it reports leaves the
    // document marked modified and the safety copy in place.
    if (Status s = m_host.save(bytes.value(), m_doc.layout()); !s) {
        m_messenger.warn(s.error());
        return false;
    }
    // After a stored save, a pending autosave write is stopped and the copy deleted, so a later
    // opening offers nothing.
    m_doc.markSaved();
    m_autosaveTimer.stop();
    if (m_autosave)
        m_autosave->discard();
    m_status->setText(QStringLiteral("报表格式“%1”已保存。").arg(m_host.title));
    return true;
}

void ReportDesignerWindow::preview()
{
    if (!m_host.preview)
        return;
    const Result<RenderedDocument> doc = m_host.preview(m_doc.layout());
    if (!doc) {
        m_messenger.warn(doc.error());
        return;
    }
    // The preview opens modally over the designer and ends when it is closed.
    ReportPreview view(doc.value(), m_messenger, this);
    view.exec();
}

void ReportDesignerWindow::editPageSetup()
{
    PageSetupDialog dialog(m_doc.layout().page, this);
    // The same dialog is shown again with the user's values after the document refuses them, until
    // the document accepts a setup or the dialog is cancelled.
    while (dialog.exec() == QDialog::Accepted) {
        const Status s = m_doc.setPage(dialog.pageSetup());
        if (s)
            return;
        m_messenger.warn(s.error());
    }
}

bool ReportDesignerWindow::loadBackground(const QString &path)
{
    QImageReader reader(path);
    // The reader applies the file's orientation tag, so a photographed form shows upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        m_messenger.warn(QStringLiteral("无法读取图片 %1：%2").arg(path, reader.errorString()));
        return false;
    }
    // For example, a 3508 × 2480 scan becomes about 2400 × 1697, keeping its proportions, while a
    // 2000 × 1400 scan stays as it is.
    if (std::max(image.width(), image.height()) > MaxBackgroundPixels)
        image = image.scaled(MaxBackgroundPixels, MaxBackgroundPixels, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // RGB32 stores the background without an alpha channel.
    m_doc.setBackground(image.convertToFormat(QImage::Format_RGB32));
    return true;
}

void ReportDesignerWindow::setZoom(double zoom)
{
    // A listed zoom goes through the box so the box shows it, and 1.25 selects the 125% item; an
    // unlisted one such as 1.1 goes straight to the canvas and the box keeps its old text.
    const int index = m_zoom->findData(zoom);
    if (index >= 0)
        m_zoom->setCurrentIndex(index);
    else
        m_canvas->setZoom(zoom);
}

void ReportDesignerWindow::showEvent(QShowEvent *event)
{
    SettlingDialog::showEvent(event);
    // The fit-to-width zoom is chosen only at the first show, so hiding and showing again keeps
    // the user's zoom.
    if (m_zoomChosen)
        return;
    m_zoomChosen = true;
    // The whole width of the page in view: the largest zoom of the list that fits, 50% at least.
    QTimer::singleShot(0, this, [this] {
        const double fit = m_canvas->fitWidthZoom(m_scroll->viewport()->width());
        int best = 0;
        for (int i = 0; i < m_zoom->count(); ++i)
            if (m_zoom->itemData(i).toDouble() <= fit)
                best = i;
        m_zoom->setCurrentIndex(best);
    });
}

bool ReportDesignerWindow::settlePending()
{
    // The timer is stopped first, so no autosave write happens while the user decides.
    m_autosaveTimer.stop();
    if (!m_doc.isModified()) {
        if (m_autosave)
            m_autosave->discard();
        return true;
    }
    if (m_messenger.ask(QStringLiteral("信息"),
                        QStringLiteral("报表格式“%1”已修改，是否保存？").arg(m_host.title)))
        return save();
    // Declining drops the changes, and the safety copy goes with them.
    if (m_autosave)
        m_autosave->discard();
    return true;
}

void ReportDesignerWindow::refreshBands()
{
    // Every widget write below happens with m_refreshing set, so the band handlers ignore the
    // signals it causes.
    m_refreshing = true;
    const ReportTemplate &tpl = m_doc.layout();
    // Surplus rows are removed and existing items relabelled, so the list is not emptied and
    // rebuilt on every change.
    while (m_bands->count() > tpl.bands.size())
        delete m_bands->takeItem(m_bands->count() - 1);
    for (int i = 0; i < tpl.bands.size(); ++i) {
        const ReportBand &band = tpl.bands.at(i);
        QString text =
            QStringLiteral("%1  %2 毫米").arg(ReportDesignDocument::bandCaption(band.type)).arg(band.height);
        if (!band.dataset.isEmpty())
            text += QStringLiteral("  (%1)").arg(band.dataset);
        if (i < m_bands->count())
            m_bands->item(i)->setText(text);
        else
            m_bands->addItem(text);
    }
    const int band = m_doc.currentBand();
    // A current band of -1 clears the list selection, and the height field is then disabled and
    // shows 0.
    m_bands->setCurrentRow(band);
    m_bandHeight->setEnabled(band >= 0);
    m_bandHeight->setValue(band >= 0 ? tpl.bands.at(band).height : 0);
    // Only a data band takes a dataset, so the box is disabled and emptied for every other band
    // type.
    const bool data = band >= 0 && tpl.bands.at(band).type == ReportBand::Type::Data;
    m_dataset->setEnabled(data);
    m_dataset->setCurrentText(data ? tpl.bands.at(band).dataset : QString());
    m_refreshing = false;
}

void ReportDesignerWindow::refreshBackground()
{
    m_refreshing = true;
    const ReportTemplate &tpl = m_doc.layout();
    const bool has = !tpl.background.isNull();
    // Without a background image the fields are disabled but still show the stored offset and
    // scale.
    for (QDoubleSpinBox *b : {m_backgroundX, m_backgroundY, m_backgroundScale})
        b->setEnabled(has);
    m_backgroundX->setValue(tpl.backgroundOffset.x());
    m_backgroundY->setValue(tpl.backgroundOffset.y());
    m_backgroundScale->setValue(tpl.backgroundScale);
    m_refreshing = false;
}

void ReportDesignerWindow::refreshTitle()
{
    setWindowTitle(QStringLiteral("报表设计 - %1%2")
                       .arg(m_host.title, m_doc.isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesignerWindow::refreshStatus(QPointF mm)
{
    // The cursor label changes only for a real position; the calls with (-1, -1) update just the
    // object line.
    if (mm.x() >= 0)
        m_cursor->setText(QStringLiteral("%1, %2 毫米").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
    // The status line describes the current object only, with its kind, name, position and size to
    // two decimals.
    const ReportObject *o = m_doc.object(m_doc.current());
    if (!o)
        return;
    QString text = QStringLiteral("%1 %2：左 %3  上 %4  宽 %5  高 %6 毫米")
                       .arg(ReportDesignDocument::kindCaption(o->kind), o->name)
                       .arg(o->rect.x(), 0, 'f', 2)
                       .arg(o->rect.y(), 0, 'f', 2)
                       .arg(o->rect.width(), 0, 'f', 2)
                       .arg(o->rect.height(), 0, 'f', 2);
    // With several objects selected, the total count is appended.
    if (m_doc.selection().size() > 1)
        text += QStringLiteral("（共选中 %1 个）").arg(m_doc.selection().size());
    m_status->setText(text);
}

void ReportDesignerWindow::addBand(ReportBand::Type type)
{
    QString dataset;
    if (type == ReportBand::Type::Data) {
        bool ok = false;
        // The dataset dialog offers the host's datasets starting at the first, and the name can
        // also be typed; cancelling adds no band.
        dataset = QInputDialog::getItem(this, QStringLiteral("数据区域"), QStringLiteral("数据集："),
                                        m_host.datasets, 0, true, &ok);
        if (!ok)
            return;
    }
    // A data band starts 8 mm high and every other band 20 mm.
    const double height = type == ReportBand::Type::Data ? 8 : 20;
    // The new band goes below the current one; with no current band (-1) it becomes the first.
    reportFailure(m_doc.addBand(type, height, dataset, m_doc.currentBand() + 1));
}

void ReportDesignerWindow::removeBand()
{
    const int band = m_doc.currentBand();
    if (band < 0)
        return;
    const ReportBand &b = m_doc.layout().bands.at(band);
    // Confirmation is asked only when the band holds objects, and the question gives their count;
    // an empty band is removed at once.
    if (!b.objects.isEmpty() &&
        !m_messenger.ask(QStringLiteral("提示信息"), QStringLiteral("删除区域“%1”和其中的 %2 个对象吗？")
                                                         .arg(ReportDesignDocument::bandCaption(b.type))
                                                         .arg(b.objects.size())))
        return;
    m_doc.removeBand(band);
}

void ReportDesignerWindow::reportFailure(const Status &status)
{
    // A successful status is passed over in silence; only a failure becomes a warning.
    if (!status)
        m_messenger.warn(status.error());
}
