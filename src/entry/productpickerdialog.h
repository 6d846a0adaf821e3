#pragma once

#include "entry/productpicker.h"
#include "platform/core/status.h"

#include <QDialog>
#include <functional>

class AppContext;
class DataGrid;
class QLineEdit;
class QPushButton;
class SqlRowModel;

// "选择送货产品": ticks products of the scratch list and adds them to the customer's lines.
class ProductPickerDialog : public QDialog
{
    Q_OBJECT
public:
    struct Customer {
        int psid = 0;
        QString name;
    };
    // The customer the entry tab shows at the moment it is asked.
    using CustomerSource = std::function<Customer()>;

    explicit ProductPickerDialog(AppContext &ctx, QWidget *parent = nullptr);

    // The window stays open while the tree selection may change: "确定&T" adds the products to
    // the customer this source names then, not to the one the list was opened for.
    void setCustomerSource(CustomerSource source) { m_customerSource = std::move(source); }

    // Refills the list for the customer and shows the window (not modal).
    Status open(int psid, const QString &customerName);
    Status search(const QString &text);
    // "全选" / "反选".
    Status toggleAll();
    // "确定&T".
    Status confirm();

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }

Q_SIGNALS:
    void linesAdded(int count);

private:
    Status writeTicks();

    AppContext &m_ctx;
    WorkingListHold m_hold;
    ProductPicker m_picker;
    CustomerSource m_customerSource;
    int m_psid = 0;
    QString m_customer; // whose prices the list holds
    QLineEdit *m_search;
    QPushButton *m_all;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
