/*
 * Declares the customer-order picker window, which is driven through load, search, confirm and
 * deleteTicked. It keeps the customer set by load with its own WorkingListHold and OrderPicker,
 * and the order whose lines the lower grid shows. showLines and writeTicks are private steps
 * behind those calls.
 */
#pragma once

#include "entry/orderpicker.h"
#include "platform/core/status.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QLineEdit;
class SqlListModel;
class SqlRowModel;

// "选择客户订单产品": the customer's open orders above, the current order's lines below; ticked
// lines become working lines.
class OrderPickerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OrderPickerDialog(AppContext &ctx, QWidget *parent = nullptr);

    Status load(int psid, const QString &customerName);
    Status search(const QString &text);
    QString currentOrder() const;
    // "&T确定".
    Status confirm();
    // "&D删除所选产品".
    void deleteTicked();

    // The grids and the line model are exposed so callers can reach the dialog's widgets directly.
    DataGrid *orderGrid() const { return m_orderGrid; }
    DataGrid *lineGrid() const { return m_lineGrid; }
    SqlRowModel *lineModel() const { return m_lines; }

private:
    Status showLines();
    Status writeTicks();

    AppContext &m_ctx;
    WorkingListHold m_hold;
    OrderPicker m_picker;
    int m_psid = 0;
    QString m_customer;
    QString m_shownOrder;
    QLineEdit *m_search;
    DataGrid *m_orderGrid;
    DataGrid *m_lineGrid;
    SqlListModel *m_orders;
    SqlRowModel *m_lines;
};
