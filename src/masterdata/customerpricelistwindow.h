#pragma once

#include "masterdata/customerpriceservice.h"
#include "masterdata/customertreeservice.h"
#include "platform/core/status.h"
#include "platform/ui/settlingdialog.h"

#include <QDialog>
#include <functional>

class AppContext;
class CustomerTreeWidget;
class DataGrid;
class QLineEdit;
class QTreeWidgetItem;
class SqlRowModel;

// The customer product price list (TaddcustForm, "客户商品价格"): a customer tree of its own and,
// for the selected customer, its product list khsp with prices. Products are added through the
// products window in its tick mode.
class CustomerPriceListWindow : public SettlingDialog
{
    Q_OBJECT
public:
    // Shows the products window for adding ticked products to the named customer's list.
    using ProductsOpener = std::function<void(const QString &customerName)>;

    explicit CustomerPriceListWindow(AppContext &ctx, QWidget *parent = nullptr);

    void setProductsOpener(ProductsOpener opener) { m_openProducts = std::move(opener); }

    CustomerTreeWidget *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }
    // The customer selected in the tree (the first leaf on showing); empty when the tree is.
    const QString &chosenCustomer() const { return m_customerName; }

    // What showing the window does: the tree afresh, its first leaf chosen, that customer's list.
    Status prepare();
    void clickCustomer(QTreeWidgetItem *item);
    void searchCustomer(const QString &text);
    void addProducts();
    void editRows();
    Status saveRows();
    void deleteRow();
    Status dropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Status list(const QString &where, const QString &value);
    bool settlePending() override;

    AppContext &m_ctx;
    CustomerTreeService m_treeService;
    CustomerPriceService m_service;
    ProductsOpener m_openProducts;
    QString m_customerName;
    QLineEdit *m_searchEdit;
    CustomerTreeWidget *m_tree;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
