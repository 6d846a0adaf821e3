#pragma once

#include "shell/databasechoice.h"
#include <optional>

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AppContext;
class QCheckBox;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;
class AccountsDialog;
class AuditLogWindow;
class BackupDialog;
class RestoreDialog;
class RestoreWatch;
class AboutDialog;
class HelpWindow;
class FirstStartGuide;
class CaptionSettingsDialog;
class CompanySettingsDialog;
class OptionListDialog;
class SystemSettingsDialog;
class CustomerListWindow;
class CustomerPanel;
class CustomerPriceListWindow;
class SupplierWindow;
class ChequeWindow;
class EntryPage;
class ProductsWindow;
class StockInWindow;
class QProgressBar;
class NotePrinter;
class ReportNotePrinter;
class RecordsPage;
class StatisticsWindow;
class ProfitWindow;
class CustomerAccountsWindow;
class StockAlarmWindow;
class PurchaseReconciliationWindow;

// The main window: button bar, customer panel, the entry, records and report tabs.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the login window; false when the user left without logging in.
    bool login();
    // The program's start: the login alone, then the maximized window and its session. False
    // when nobody logged in (the window was never shown).
    bool start();
    // After start() gave false: the database the user chose in the login window, to connect to
    // and start again; none when the user quit.
    const std::optional<DatabaseChoice> &reconnectTo() const { return m_reconnectTo; }
    // After the window closed: the day folder the backup at close goes to; empty when none is due
    // (never started, or a server).
    QString backupFolderAtClose() const { return m_backupDue ? m_backupFolder : QString(); }
    // Everything that follows a successful login: tree, dates, number, lists, switches. The
    // customer tree and the records tab's list come in after it returns (see isStarting()).
    void startSession();
    // The start's customer tree, first customer or newest notes are still on their way.
    bool isStarting() const { return m_starting; }
    // What happens each time the window becomes active again.
    void activate();
    // The first-start guide, for a manager while the company has no name yet; true when shown.
    bool offerFirstStartGuide();
    FirstStartGuide *firstStartGuide() const;

    QMenu *helpMenu() const { return m_helpMenu; }
    EntryPage *entryPage() const { return m_entry; }
    RecordsPage *recordsPage() const { return m_records; }
    CustomerPanel *customerPanel() const { return m_panel; }
    // The printer the preview and direct-print buttons use (the format dialog and report engine).
    void setNotePrinter(NotePrinter *printer) { m_printer = printer; }
    ReportNotePrinter *reportPrinter() const { return m_reportPrinter.get(); }

    enum class IssueMode { Preview, Direct, Later };
    // The three save buttons of the entry tab.
    void issueNote(IssueMode mode);
    // Shows the next note number on the entry tab.
    void showNextNumber();
    // The same without moving the focus, for a settings window in front; false when it failed.
    bool refreshNoteNumber();
    // The user guide window of 帮助.
    void showHelp();

    // The settings windows' openers (rights checked where they are reserved for managers).
    void openCaptionSettings();
    void openCompanySettings();
    void openSystemSettings(const QString &refusal);
    void openOptionLists();
    // The stored screen captions on the entry and records tabs.
    void applyCaptions();
    // The picture behind the report tabs; an empty name takes it away.
    void applyBackground(const QString &path);

    // The master-data windows: the customer list (rights checked by the opener), the customer price
    // list (modal) and the suppliers.
    void openCustomerList();
    void openCustomerPrices();
    void openSuppliers();

Q_SIGNALS:
    // A note was stored (or refused) by one of the save buttons; lists that show notes refresh.
    void noteIssued();

protected:
    void changeEvent(QEvent *event) override;
    // Closing settles what is being typed and leaves the backup at close to be made once the
    // window is gone (see backupFolderAtClose()).
    void closeEvent(QCloseEvent *event) override;

private:
    std::optional<DatabaseChoice> m_reconnectTo;
    QWidget *buildButtonBar();
    QWidget *buildEntryTab();
    QWidget *buildRecordsTab();
    QWidget *buildHiddenTab();
    QWidget *buildReportsTab();
    void buildHelpMenu();
    void applySettings();
    // The company's name before the program's, once the settings record has one.
    void showCompanyInTitle(const QString &company);
    // The products window, made at its first use and kept.
    ProductsWindow *productsWindow();
    void prepareBackupFolder();
    // Another computer restored a backup onto the server: say so and read everything again.
    void checkRestoredElsewhere();

    void openUsers();
    void openAuditLog();
    void openBackup();
    void openRestore();
    // Writes what is still being typed on the entry tab; false when it could not be written (the
    // refusal has been shown).
    [[nodiscard]] bool savePendingEdits();
    // Every tab reads its data again, after the database was exchanged.
    void reloadData();
    // The products window as each opener shows it: maintenance ("xg"), or picking for the code field.
    // TickForCustomer: ticked products go to the named customer's product list; PickForOrder hands
    // the picked product to `orderPick`.
    enum class ProductsOpener { Maintain, MaintainNoTicks, PickForNote, TickForCustomer, PickForOrder };
    void openProducts(ProductsOpener opener, const QString &search = {}, const QString &tickCustomer = {},
                      const std::function<bool(const QVariantMap &)> &orderPick = {});
    void openCustomerOrders();
    // "导入客户订单": a customer's order sheet into the entry tab's working lines.
    void importCustomerOrder(const QString &path);
    void showProgress(int done, int total);
    void openStatistics(const QString &type);
    // The non-modal windows of the report tab, by the name of their caption.
    void openReportWindow(const QString &caption);
    void popupHelp();

    AppContext &m_ctx;
    bool m_started = false;
    bool m_starting = false;
    bool m_backupDue = false;
    std::unique_ptr<RestoreWatch> m_restoreWatch;
    QTabWidget *m_pages = nullptr;
    QWidget *m_customerPanel = nullptr;
    CustomerPanel *m_panel = nullptr;
    EntryPage *m_entry = nullptr;
    RecordsPage *m_records = nullptr;
    std::unique_ptr<ReportNotePrinter> m_reportPrinter;
    NotePrinter *m_printer = nullptr;
    QMenu *m_helpMenu = nullptr;
    QCheckBox *m_showCustomers = nullptr;
    QString m_backupFolder;
    QPointer<AccountsDialog> m_users;
    QPointer<AuditLogWindow> m_auditLog;
    QPointer<BackupDialog> m_backupDialog;
    QPointer<RestoreDialog> m_restoreDialog;
    QPointer<AboutDialog> m_about;
    QPointer<HelpWindow> m_help;
    QPointer<FirstStartGuide> m_guide;
    QPointer<CaptionSettingsDialog> m_captionSettings;
    QPointer<CompanySettingsDialog> m_companySettings;
    QPointer<SystemSettingsDialog> m_systemSettings;
    QPointer<OptionListDialog> m_optionLists;
    QPointer<ProductsWindow> m_products;
    QPointer<CustomerListWindow> m_customerList;
    QPointer<CustomerPriceListWindow> m_customerPrices;
    QPointer<SupplierWindow> m_suppliers;
    QPointer<ChequeWindow> m_cheques;
    QPointer<StockInWindow> m_stockIn;
    QPointer<StockInWindow> m_purchaseOrders;
    QPointer<StatisticsWindow> m_statistics;
    QPointer<ProfitWindow> m_profit;
    QPointer<CustomerAccountsWindow> m_accounts;
    QPointer<StockAlarmWindow> m_stockAlarm;
    QPointer<PurchaseReconciliationWindow> m_purchases;
    QProgressBar *m_progress = nullptr;
};
