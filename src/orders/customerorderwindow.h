#pragma once

#include "orders/customerorderservice.h"

#include <QDialog>
#include <functional>

class AppContext;
struct RenderedDocument;
class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SqlListModel;
class SqlRowModel;
class QMenu;

// "订单管理": enter a customer order line by line, and browse the orders with what has been
// delivered and what remains. Thin: every rule is in CustomerOrderService.
class CustomerOrderWindow : public QDialog
{
    Q_OBJECT
public:
    // Asks the opener to pick a product in the products window ("ddxz"); the handler gets the
    // product's values. The opener owns the products window.
    using ProductPicker = std::function<void(const std::function<bool(const QVariantMap &)> &handler)>;
    // Asks for a workbook to read; empty when the user cancels.
    using FileChooser = std::function<QString()>;
    // Rows done and rows in all while an import runs; (0, 0) when it ends.
    using Progress = std::function<void(int done, int total)>;
    // Shows a printed order; the window's own preview when none is set.
    using Preview = std::function<void(const RenderedDocument &doc)>;

    explicit CustomerOrderWindow(AppContext &ctx, QWidget *parent = nullptr);

    void setProductPicker(ProductPicker picker) { m_productPicker = std::move(picker); }
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setPreview(Preview preview) { m_preview = std::move(preview); }

    // What showing the window does: option lists, today's date, the browse list.
    Status prepare();
    QString orderNumber() const;
    // Loads a stored order into the entry tab.
    Status openOrder(const QString &number);

    // The bottom buttons.
    void newOrder();
    void copyOrder();
    void editOrder();
    void saveOrder();
    void deleteOrder();
    void approveOrder();
    void withdrawApproval();
    void deleteTickedLines();
    void printOrder();
    void closeWindow();
    void importLines(const QString &path);
    // The code box.
    void quickEntry(const QString &typed);
    // The popup menu of the line grid.
    void addLine();
    void modifyLine();
    void deleteLine();
    void pickProductForCurrentLine();

    // The browse tab.
    Status refreshBrowse();

    QTabWidget *tabs() const { return m_tabs; }
    DataGrid *lineGrid() const { return m_lineGrid; }
    SqlRowModel *lines() const { return m_lines; }
    DataGrid *headerGrid() const { return m_headerGrid; }
    DataGrid *browseLineGrid() const { return m_browseLineGrid; }
    SqlListModel *headers() const { return m_headers; }
    SqlListModel *browseLines() const { return m_browseLines; }

private:
    QWidget *buildEntryTab();
    QWidget *buildBrowseTab();
    QHBoxLayout *buildButtons();
    // The code box, the search and the browse grids.
    void connectSignals();
    CustomerOrderHeader shownHeader() const;
    // Stores the header shown: a new order takes its number now. False when it could not.
    bool writeHeader();
    Status reloadLines();
    Status writePendingLine();
    Status showBrowseLines();
    // The order the buttons act on: the entry tab's, or the browse tab's current one.
    QString actedOrder() const;
    void report(const Status &status);
    void showHeader(const CustomerOrderHeader &header);

    AppContext &m_ctx;
    CustomerOrderService m_service;
    bool m_stored = false; // whether the order shown exists in ddM

    QTabWidget *m_tabs;
    QLineEdit *m_numberEdit;
    QDateEdit *m_dateEdit;
    QComboBox *m_customerBox;
    QComboBox *m_warehouseBox;
    QLineEdit *m_operatorEdit;
    QLineEdit *m_statusEdit;
    QLineEdit *m_codeEdit;
    DataGrid *m_lineGrid;
    SqlRowModel *m_lines;
    QMenu *m_lineMenu;

    QLineEdit *m_searchEdit;
    QCheckBox *m_remainingBox;
    DataGrid *m_headerGrid;
    DataGrid *m_browseLineGrid;
    SqlListModel *m_headers;
    SqlListModel *m_browseLines;

    ProductPicker m_productPicker;
    FileChooser m_fileChooser;
    Progress m_progress;
    Preview m_preview;
};
