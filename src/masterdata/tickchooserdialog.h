#pragma once

#include "masterdata/tickchooser.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QLineEdit;
class QPushButton;
class SqlRowModel;

// The customer chooser (TxzkhForm, "选择客户") and the supplier chooser (TxzgysForm, "选择供应商") of
// the products window: tick customers (suppliers), "确定&T" gives each a price row for the product.
// Ticks found at the first showing were left by an earlier run or a crash and are cleared, so they
// never create price rows unseen. "关闭&X" clears the ticks in the customer chooser and keeps them
// in the supplier chooser.
class TickChooserDialog : public QDialog
{
    Q_OBJECT
public:
    TickChooserDialog(AppContext &ctx, TickChooser::Kind kind, QWidget *parent = nullptr);

    // The product the price rows are for.
    void setProductCode(const QString &code) { m_productCode = code; }
    const QString &productCode() const { return m_productCode; }

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }
    QPushButton *toggleButton() const { return m_toggle; }

    Status reload();
    void toggleAll();
    void confirm();
    void closeChooser();

Q_SIGNALS:
    // Price rows were added for the product.
    void pricesAdded(const QString &productCode);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    AppContext &m_ctx;
    TickChooser m_chooser;
    QString m_productCode;
    bool m_shownBefore = false;
    QLineEdit *m_searchEdit;
    QPushButton *m_toggle;
    DataGrid *m_grid;
    SqlRowModel *m_model;
};
