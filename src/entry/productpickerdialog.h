#pragma once

#include "productpicker.h"
#include "status.h"

#include <QDialog>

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
    explicit ProductPickerDialog(AppContext &ctx, QWidget *parent = nullptr);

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
    ProductPicker m_picker;
    int m_psid = 0;
    QString m_customer;
    QLineEdit *m_search;
    QPushButton *m_all;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
