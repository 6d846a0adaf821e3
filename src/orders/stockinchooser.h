#pragma once

#include <QDialog>

class AppContext;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlRowModel;
class StockInService;

// The product chooser of stock-in notes and purchase orders (TxzjhcpForm): the products without
// supplier prices and those priced for the document's supplier, ticked and copied into its lines.
class StockInChooser : public QDialog
{
    Q_OBJECT
public:
    StockInChooser(AppContext &ctx, StockInService &service, QWidget *parent = nullptr);

    // Rebuilds the list for the document `number` of `supplier`; false when that failed (said).
    bool prepare(const QString &number, const QString &supplier);

    void search(const QString &text);
    void toggleTicks();
    void confirm();

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }

Q_SIGNALS:
    void linesAdded();

private:
    AppContext &m_ctx;
    StockInService &m_service;
    QString m_number;
    QLabel *m_mode;
    QLineEdit *m_search;
    DataGrid *m_grid;
    SqlRowModel *m_model;
    QPushButton *m_toggle;
};
