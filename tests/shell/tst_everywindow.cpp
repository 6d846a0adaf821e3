/*
 * A data-driven Qt Test opens each application window listed in windows(), on a fresh TestDb,
 * through a factory that also runs whatever set-up that window needs before showing. One test
 * collects captions whose Alt letters clash among the visible, enabled widgets, page by page
 * through every tab widget. The other checks that the frame fits the available screen and that
 * each visible grid shows its last column or can scroll to it. main sets up the offscreen platform
 * with a single 1366 × 728 screen before QApplication is built, which is why the file has its own
 * main instead of QTEST_MAIN.
 */
#include "cheques/chequewindow.h"
#include "entry/formuladialog.h"
#include "entry/newcustomerdialog.h"
#include "entry/orderpickerdialog.h"
#include "entry/productpickerdialog.h"
#include "issue/labeldialog.h"
#include "issue/printformatdialog.h"
#include "maintenance/backupdialog.h"
#include "maintenance/restoredialog.h"
#include "masterdata/customerlistwindow.h"
#include "masterdata/customerpricelistwindow.h"
#include "masterdata/productswindow.h"
#include "masterdata/supplierwindow.h"
#include "masterdata/tickchooserdialog.h"
#include "orders/customerorderwindow.h"
#include "orders/purchaseorderwindow.h"
#include "orders/stockinwindow.h"
#include "platform/report/reportdesignerwindow.h"
#include "platform/report/reportpreview.h"
#include "records/batchstatusdialog.h"
#include "records/notemodifydialog.h"
#include "settings/captionsettingsdialog.h"
#include "settings/companysettingsdialog.h"
#include "settings/optionlistdialog.h"
#include "settings/systemsettingsdialog.h"
#include "shell/aboutdialog.h"
#include "shell/accountsdialog.h"
#include "shell/helpwindow.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "statistics/customeraccountswindow.h"
#include "statistics/profitwindow.h"
#include "statistics/purchasereconciliationwindow.h"
#include "statistics/statisticsquery.h"
#include "statistics/statisticswindow.h"
#include "statistics/stockalarmwindow.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QtTest>
#include <functional>
#include <memory>

namespace
{

// 1366 × 768 with a task bar of 40 pixels along the bottom.
const QSize Room(1366, 728);

using Factory = std::function<std::unique_ptr<QWidget>(TestDb &)>;

// Builds W from the test context plus any extra arguments and returns it as a plain QWidget
// pointer, so every factory fits the Factory type.
template <typename W, typename... Args> std::unique_ptr<QWidget> make(TestDb &t, Args &&...args)
{
    return std::make_unique<W>(t.ctx(), std::forward<Args>(args)...);
}

// One row of the window table: the row tag shown in test output and the factory that builds the
// window.
struct Window {
    const char *name;
    Factory factory;
};

// A function-local static, so the table is built once on first use; its order gives the index that
// each data row passes to both tests.
const QList<Window> &windows()
{
    static const QList<Window> list{
        {"main window",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = make<MainWindow>(t);
             // The session is started before returning, so the window is checked as it looks after
             // start-up.
             static_cast<MainWindow *>(w.get())->startSession();
             return w;
         }},
        {"login", [](TestDb &t) { return make<LoginDialog>(t); }},
        {"accounts", [](TestDb &t) { return make<AccountsDialog>(t); }},
        {"help", [](TestDb &) -> std::unique_ptr<QWidget> { return std::make_unique<HelpWindow>(); }},
        {"about", [](TestDb &) -> std::unique_ptr<QWidget> { return std::make_unique<AboutDialog>(); }},
        {"new customer",
         [](TestDb &) -> std::unique_ptr<QWidget> { return std::make_unique<NewCustomerDialog>(); }},
        {"formulas", [](TestDb &t) { return make<FormulaDialog>(t); }},
        {"order picker", [](TestDb &t) { return make<OrderPickerDialog>(t); }},
        {"product picker", [](TestDb &t) { return make<ProductPickerDialog>(t); }},
        {"labels", [](TestDb &t) { return make<LabelDialog>(t); }},
        {"print formats, print",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<PrintFormatDialog>(t.ctx());
             // The same dialog is listed twice, once per mode, because each mode can show
             // different captions and layout.
             w->setMode(PrintFormatDialog::Mode::Print);
             return w;
         }},
        {"print formats, manage",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<PrintFormatDialog>(t.ctx());
             w->setMode(PrintFormatDialog::Mode::Manage);
             return w;
         }},
        {"print preview",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             return std::make_unique<ReportPreview>(RenderedDocument{}, t.messages());
         }},
        {"report designer",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             return std::make_unique<ReportDesignerWindow>(ReportTemplate{}, DesignerHost{}, t.messages());
         }},
        {"note modify", [](TestDb &t) { return make<NoteModifyDialog>(t); }},
        {"batch status", [](TestDb &t) { return make<BatchStatusDialog>(t); }},
        {"products",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             // prepare and reload results are discarded, so the window is checked whether loading
             // succeeded or not.
             auto w = std::make_unique<ProductsWindow>(t.ctx());
             (void)w->prepare();
             return w;
         }},
        {"products, pick for a note",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<ProductsWindow>(t.ctx());
             // Pick mode with a callback that accepts every row.
             w->setPickMode(productpick::Mode::WorkingLine, [](const QVariantMap &) { return true; });
             (void)w->prepare();
             return w;
         }},
        {"products, ticks for a customer",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<ProductsWindow>(t.ctx());
             // Ticks for a named customer, with editing on, so the editable layout is measured.
             w->setTickCustomer(QStringLiteral("甲公司"));
             w->setEditable(true);
             (void)w->prepare();
             return w;
         }},
        {"customer list",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<CustomerListWindow>(t.ctx());
             (void)w->reload();
             return w;
         }},
        {"customer prices",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<CustomerPriceListWindow>(t.ctx());
             (void)w->prepare();
             return w;
         }},
        {"suppliers",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<SupplierWindow>(t.ctx());
             (void)w->reload();
             return w;
         }},
        {"choose customers",
         [](TestDb &t) { return make<TickChooserDialog>(t, TickChooser::Kind::Customers); }},
        {"choose suppliers",
         [](TestDb &t) { return make<TickChooserDialog>(t, TickChooser::Kind::Suppliers); }},
        {"customer orders",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<CustomerOrderWindow>(t.ctx());
             (void)w->prepare();
             return w;
         }},
        {"purchase orders",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<PurchaseOrderWindow>(t.ctx());
             w->prepare();
             return w;
         }},
        {"stock-in",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<StockInWindow>(t.ctx());
             w->prepare();
             return w;
         }},
        {"statement",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<StatisticsWindow>(t.ctx());
             w->setKind(statistics::Kind::Statement);
             // Set-up, then a report run, so the grids hold columns when they are measured.
             w->prepareForShow();
             (void)w->runReport();
             return w;
         }},
        {"statistics by vehicle and month",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<StatisticsWindow>(t.ctx());
             // kindFromText returns an optional that is dereferenced directly, so the text must
             // name a known kind.
             w->setKind(*statistics::kindFromText(QStringLiteral("送货统计报表(车牌、月份)")));
             w->prepareForShow();
             (void)w->runReport();
             return w;
         }},
        {"profit",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<ProfitWindow>(t.ctx());
             w->prepareForShow();
             (void)w->run();
             return w;
         }},
        {"customer accounts",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<CustomerAccountsWindow>(t.ctx());
             w->prepareForShow();
             (void)w->run();
             return w;
         }},
        {"stock alarm", [](TestDb &t) { return make<StockAlarmWindow>(t); }},
        {"purchase reconciliation",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             auto w = std::make_unique<PurchaseReconciliationWindow>(t.ctx());
             w->prepareForShow();
             (void)w->run();
             return w;
         }},
        {"cheques", [](TestDb &t) { return make<ChequeWindow>(t); }},
        {"captions", [](TestDb &t) { return make<CaptionSettingsDialog>(t); }},
        {"company settings", [](TestDb &t) { return make<CompanySettingsDialog>(t); }},
        {"system settings",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             // An empty DesignerOpener is enough, since no template is opened here.
             return std::make_unique<SystemSettingsDialog>(t.ctx(), SystemSettingsDialog::DesignerOpener{});
         }},
        {"option lists", [](TestDb &t) { return make<OptionListDialog>(t); }},
        {"backup",
         [](TestDb &t) -> std::unique_ptr<QWidget> {
             // The backup dialog is given the test directory as well as the context.
             return std::make_unique<BackupDialog>(t.ctx(), t.dir());
         }},
        {"restore", [](TestDb &t) { return make<RestoreDialog>(t); }},
    };
    return list;
}

// The Alt letter a caption gives its widget, 0 when it has none.
QChar altLetter(const QString &caption)
{
    // QKeySequence::mnemonic gives Alt plus the letter after an ampersand in the caption, or an
    // empty sequence when there is none.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (key.isEmpty())
        return {};
    // The key code of an ASCII letter is its upper-case code; toUpper makes letters of any case
    // compare equal.
    return QChar(key[0].key()).toUpper();
}

// Every caption of `window` that answers an Alt letter while it is shown as it is now, by letter.
QMultiMap<QChar, QString> liveLetters(QWidget *window)
{
    QMultiMap<QChar, QString> letters;
    // Hidden widgets, judged relative to the window, and disabled ones answer no Alt letter, so
    // they are skipped.
    auto note = [&](QWidget *w, const QString &caption) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            return;
        if (const QChar c = altLetter(caption); !c.isNull())
            letters.insert(c, caption);
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        note(b, b->text());
    // A label's mnemonic acts only through its buddy, so labels without one are left out.
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy())
            note(l, l->text());
    // Only a checkable group box title acts on its Alt letter.
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (g->isCheckable())
            note(g, g->title());
    // Each visible tab caption is noted against its tab bar.
    for (QTabBar *bar : window->findChildren<QTabBar *>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                note(bar, bar->tabText(i));
    return letters;
}

QStringList clashes(QWidget *window, const QString &where)
{
    QStringList found;
    const QMultiMap<QChar, QString> letters = liveLetters(window);
    // Each letter held by two or more captions gives one line, such as "as opened: Alt+S → &Save /
    // &Search".
    for (const QChar c : letters.uniqueKeys())
        if (letters.count(c) > 1)
            found << QStringLiteral("%1: Alt+%2 → %3")
                         .arg(where, c, QStringList(letters.values(c)).join(" / "));
    return found;
}

} // namespace

class TestEveryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void altLettersAreUniquePerWindow_data();
    void altLettersAreUniquePerWindow();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
};

// One data row per window, tagged with its name and carrying its index in windows().
static void windowRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < windows().size(); ++i)
        QTest::newRow(windows()[i].name) << i;
}

void TestEveryWindow::altLettersAreUniquePerWindow_data()
{
    windowRows();
}

// One Alt letter, one button: a letter shared by two captions only moves the focus between them.
// Each page of a tab widget shows its own buttons, so every page is looked at in turn.
void TestEveryWindow::altLettersAreUniquePerWindow()
{
    QFETCH(int, index);
    TestDb t;
    std::unique_ptr<QWidget> window = windows()[index].factory(t);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QStringList found = clashes(window.get(), QStringLiteral("as opened"));
    // Each visible page is made current in turn, so buttons on hidden pages become visible and are
    // checked; the old index is put back so later tab widgets are seen in their opening state.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window.get()))
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            found << clashes(window.get(), tabs->tabText(i));
        }
        tabs->setCurrentIndex(was);
    }
    // A clash seen on several pages of one tab widget is reported once.
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

void TestEveryWindow::windowsFitTheScreen_data()
{
    windowRows();
}

// On a 1366 × 768 laptop every window opens on the screen, and every grid's last column is in
// view or a scroll bar away.
void TestEveryWindow::windowsFitTheScreen()
{
    QFETCH(int, index);
    // Guards that the screen set up in main took effect, since both size checks depend on it.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), Room);
    TestDb t;
    std::unique_ptr<QWidget> window = windows()[index].factory(t);
    // The main window is shown maximized, the way it is used; every other window opens at its own
    // size.
    if (auto *main = qobject_cast<MainWindow *>(window.get()))
        main->showMaximized();
    else
        window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect room = window->screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so the whole window must fit the available
    // area.
    QVERIFY2(window->frameGeometry().width() <= room.width() &&
                 window->frameGeometry().height() <= room.height(),
             qPrintable(QStringLiteral("%1 × %2")
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));

    for (QTableView *view : window->findChildren<QTableView *>()) {
        if (!view->isVisibleTo(window.get()) || !view->model())
            continue;
        const QString what = view->objectName();
        // The grid itself lies inside the window.
        const QRect inWindow(view->mapTo(window.get(), QPoint(0, 0)), view->size());
        QVERIFY2(window->rect().contains(inWindow), qPrintable(what));
        const QHeaderView *header = view->horizontalHeader();
        int last = -1;
        // Walks the visual order from the right and keeps the logical index of the first column
        // that is not hidden; last stays -1 when every column is hidden, and the grid is then
        // skipped.
        for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                last = header->logicalIndex(visual);
        if (last < 0)
            continue;
        // For example, a last section starting at 900 and 120 wide ends at 1020, past a viewport
        // 1000 wide, so the check then needs a horizontal scroll bar with a maximum above 0.
        const bool inView =
            header->sectionViewportPosition(last) + header->sectionSize(last) <= view->viewport()->width();
        const bool scrolls = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                             view->horizontalScrollBar()->maximum() > 0;
        QVERIFY2(inView || scrolls, qPrintable(what + QStringLiteral(": last column ") +
                                               view->model()->headerData(last, Qt::Horizontal).toString()));
    }
}

// Writes the screen description before QApplication exists, because the platform plugin reads it
// only while the application starts.
int main(int argc, char **argv)
{
    // The offscreen platform's one screen is made the size of a small laptop's.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/screen-XXXXXX.json"));
    // Without the configuration file the screen could not be set, so the run stops with status 1.
    if (!config.open())
        return 1;
    config.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(Room.width())
                     .arg(Room.height())
                     .toUtf8());
    config.close();
    // Selects the offscreen platform with the file as its configuration; config stays alive until
    // main returns, so the file exists while the platform reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestEveryWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_everywindow.moc"
