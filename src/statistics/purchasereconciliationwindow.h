/*
 * Declares the purchase reconciliation dialog. run queries from the filters, prepareForShow
 * refills the dates and drop-downs, and print and exportTo both run the query before producing
 * output. setPreviewHook replaces the print preview with a callback that receives the built
 * document; setting an empty hook brings the preview back, since print tests the function before
 * calling it.
 */
#pragma once

#include "platform/core/status.h"

#include <QDialog>
#include <functional>

class AppContext;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class SqlListModel;
struct RenderedDocument;

// Stock-in lines of a period, supplier and product, to check purchases against a supplier's bill.
class PurchaseReconciliationWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PurchaseReconciliationWindow(AppContext &ctx, QWidget *parent = nullptr);

    bool run();
    void prepareForShow();
    void print();
    void setPreviewHook(std::function<void(const RenderedDocument &)> hook)
    {
        m_previewHook = std::move(hook);
    }
    DataGrid *grid() const { return m_grid; }
    Status exportTo(const QString &path);

private:
    AppContext &m_ctx;
    QLineEdit *m_fromEdit = nullptr;
    QLineEdit *m_toEdit = nullptr;
    QLineEdit *m_supplierEdit = nullptr;
    QLineEdit *m_productEdit = nullptr;
    QDateEdit *m_fromPicker = nullptr;
    QDateEdit *m_toPicker = nullptr;
    QComboBox *m_supplierList = nullptr;
    QComboBox *m_productList = nullptr;
    DataGrid *m_grid = nullptr;
    SqlListModel *m_model = nullptr;
    std::function<void(const RenderedDocument &)> m_previewHook;
};
