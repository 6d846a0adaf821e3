#pragma once

#include "masterdata/supplierservice.h"
#include "platform/core/status.h"
#include "platform/ui/settlingdialog.h"

#include <QDialog>
#include <QList>
#include <QVariantList>

class AppContext;
class DataGrid;
class QLineEdit;
class SqlRowModel;

// The supplier window (TgysForm, "供应商资料"): suppliers with their search, adding, editing,
// deleting and the export. Rows are written as the grid is left and by "保存&S".
class SupplierWindow : public SettlingDialog
{
    Q_OBJECT
public:
    explicit SupplierWindow(AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }

    Status reload();
    void addSupplier();
    void editSuppliers();
    Status saveSuppliers();
    void deleteSupplier();
    // The sheet as exported: "供应商资料" in row 1 column 3, the titles in row 2, suppliers from row 3.
    QList<QVariantList> exportTable();
    void exportSuppliers();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool settlePending() override;

    AppContext &m_ctx;
    SupplierService m_service;
    QLineEdit *m_searchEdit;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
