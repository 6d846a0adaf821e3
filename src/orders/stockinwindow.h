#pragma once

#include "orders/stockinservice.h"

#include <QDialog>
#include <memory>

class AppContext;
class DataGrid;
class ProductsWindow;
class QComboBox;
class QHBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SqlRowModel;
class StockInChooser;

// The stock-in window (TJhForm): entering, posting, copying, deleting and printing stock-in notes.
// With the purchase-order book it is the purchase-order window, which has no posting.
class StockInWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StockInWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~StockInWindow() override;

    // Shows today's date and the latest note, as on showing the window.
    void prepare();
    // Loads a note into the entry tab.
    void loadNote(const QString &number);
    QString currentNumber() const { return m_number; }

    // The buttons' actions.
    void addNote();
    void copyNote();
    void deleteNote();
    bool saveNote();
    void postNote();
    void printNote();
    void quickEntry(const QString &text);
    void showChooser();
    void appendLine();
    void deleteLine();
    void searchNotes(const QString &text);

    DataGrid *linesGrid() const { return m_linesGrid; }
    SqlRowModel *lines() const { return m_lines; }
    DataGrid *notesGrid() const { return m_notesGrid; }
    StockInChooser *chooser() const { return m_chooser; }
    ProductsWindow *productsWindow() const { return m_products; }
    StockInService &service() { return m_service; }

protected:
    StockInWindow(AppContext &ctx, const StockInBook &book, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildEntryTab(bool stockIn);
    void buildHeaderPanel(bool stockIn);
    QWidget *buildBrowseTab(bool stockIn);
    QHBoxLayout *buildButtons(bool stockIn);
    // Lines written through the service, amounts shown as cells are left, the chooser.
    void connectLines();
    // Header boxes write the header as they are left.
    void connectHeader();
    // The search, and the lines of the note chosen in the browse tab.
    void connectBrowse();
    void reloadDropDowns();
    void writeHeader();
    void applyPostedState(bool posted);
    void reloadLines();
    // The lines of the note in the browse list's row, with their sums (none for row -1).
    void showBrowseLines(int row);
    // Another clerk wrote notes of this book: the list is read again on the same note.
    void followChanges();
    QString dateText() const;
    void showDate(const QString &text);
    [[nodiscard]] bool writePendingLine();
    void pickProducts(const QString &search, bool newLine);

    AppContext &m_ctx;
    StockInService m_service;
    QString m_number;
    bool m_posted = false;
    bool m_hidePrices = false;

    QTabWidget *m_tabs = nullptr;
    QWidget *m_headerPanel = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QDateEdit *m_dateEdit = nullptr;
    // Typed or picked from the known names: one box each.
    QComboBox *m_supplierBox = nullptr;
    QComboBox *m_warehouseBox = nullptr;
    QLineEdit *m_operatorEdit = nullptr;
    QLineEdit *m_statusEdit = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QPushButton *m_postButton = nullptr;
    SqlRowModel *m_lines = nullptr;
    DataGrid *m_linesGrid = nullptr;
    SqlRowModel *m_notes = nullptr;
    DataGrid *m_notesGrid = nullptr;
    SqlRowModel *m_browseLines = nullptr;
    DataGrid *m_browseLinesGrid = nullptr;
    StockInChooser *m_chooser = nullptr;
    ProductsWindow *m_products = nullptr;
};
