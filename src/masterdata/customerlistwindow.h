#pragma once

#include "masterdata/customerservice.h"
#include "platform/core/status.h"
#include "platform/ui/settlingdialog.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QLineEdit;
class QTimer;
class SqlRowModel;

// The customer list (TcustForm, "客户资料"): every customer with its contact details and the
// allowances 参数1/参数2 the carton formulas take. Edits are written row by row as the grid is left
// and by "保存&S"; a changed name goes through the tree's rename.
class CustomerListWindow : public SettlingDialog
{
    Q_OBJECT
public:
    explicit CustomerListWindow(AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }

    // Re-reads the list for the search box's text (all customers when empty).
    Status reload();
    // Runs at once; the search box runs it once its typing pauses.
    void search(const QString &text);
    static constexpr int TypingPauseMs = 300;
    bool searchPending() const;
    void editCustomers();
    Status saveCustomers();
    void exportCustomers();

Q_SIGNALS:
    // A customer's row was written; `name` is its name as stored.
    void customerWritten(int psid, const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool settlePending() override;

    AppContext &m_ctx;
    CustomerService m_service;
    QLineEdit *m_searchEdit;
    QTimer *m_searchTimer;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
