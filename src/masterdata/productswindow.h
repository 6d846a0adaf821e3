#pragma once

#include "masterdata/productpick.h"
#include "masterdata/productservice.h"
#include "masterdata/tickchooser.h"
#include "platform/ui/settlingdialog.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class AppContext;
class DataGrid;
class ProductGridModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SqlRowModel;
class TickChooserDialog;

// The products window (TSpForm): the product list with its smart search, adding, editing, saving
// and deleting products, spreadsheet import and export, the customer and supplier prices of the
// current product, its description and picture. Opened with a pick mode it is also the product
// picker of the note, stock-in and order windows: a double-click hands the product to the opener.
class ProductsWindow : public SettlingDialog
{
    Q_OBJECT
public:
    // Gets the picked product (its values by sp column); true when the window is to close.
    using PickHandler = std::function<bool(const QVariantMap &product)>;
    // Rows done and rows in all while an import runs; (0, 0) when it ends.
    using Progress = std::function<void(int done, int total)>;
    using LabelPrinter = std::function<void(const QVariantMap &product)>;

    explicit ProductsWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~ProductsWindow() override;

    // What the openers set before showing the window. Every opening sets a mode; the maintenance
    // openers set "xg".
    void setPickMode(productpick::Mode mode, PickHandler handler = {});
    productpick::Mode pickMode() const { return m_mode; }
    void setTickColumnVisible(bool on);
    // Opened from a customer's price list: the button "选择客户产品&P" adds the ticked products to
    // that customer's list. Empty: the button is hidden.
    void setTickCustomer(const QString &customerName);
    void setEditable(bool on);
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setLabelPrinter(LabelPrinter printer) { m_labelPrinter = std::move(printer); }

    // The list as on showing: every product by code, or the search text when given.
    Status prepare(const QString &search = {});

    DataGrid *grid() const { return m_grid; }
    ProductGridModel *model() const { return m_model; }
    DataGrid *customerPriceGrid() const { return m_customerGrid; }
    DataGrid *supplierPriceGrid() const { return m_supplierGrid; }
    SqlRowModel *customerPrices() const { return m_customerPrices; }
    SqlRowModel *supplierPrices() const { return m_supplierPrices; }

    // The buttons' actions.
    void addProduct();
    void editProduct();
    Status saveProducts();
    void deleteProduct();
    void deleteAllProducts();
    void importProducts(const QString &path);
    void exportProducts();
    void printLabels();
    void addTickedToCustomer();
    // The customer (supplier) chooser for the current product, shown beside this window.
    TickChooserDialog *showChooser(TickChooser::Kind kind);
    void loadPicture(const QString &path);
    void deletePicture();
    // A double-click on a product row.
    void pickRow(int row);
    // The current product's values, pending edits included.
    QVariantMap productAt(int row) const;

    static QList<class GridColumn> productColumns();

Q_SIGNALS:
    void customerProductsAdded();

protected:
private:
    void buildLayout();
    void search(const QString &text);
    void currentProductChanged();
    void showPicture();
    void addPriceRow(SqlRowModel *prices, DataGrid *grid);
    void deletePriceRow(SqlRowModel *prices, DataGrid *grid, const QString &question);
    bool settlePending() override;

    AppContext &m_ctx;
    ProductService m_service;
    productpick::Mode m_mode = productpick::Mode::Maintain;
    PickHandler m_pickHandler;
    Progress m_progress;
    LabelPrinter m_labelPrinter;
    QString m_tickCustomer;
    int m_shownRow = -1;
    bool m_fillingMemo = false;

    QLabel *m_modeLabel;
    QLineEdit *m_searchEdit;
    DataGrid *m_grid;
    ProductGridModel *m_model;
    QPushButton *m_tickButton;
    QTabWidget *m_tabs;
    DataGrid *m_customerGrid;
    DataGrid *m_supplierGrid;
    SqlRowModel *m_customerPrices;
    SqlRowModel *m_supplierPrices;
    QPlainTextEdit *m_memo;
    QLabel *m_picture;
    QPointer<TickChooserDialog> m_customerChooser;
    QPointer<TickChooserDialog> m_supplierChooser;
};
