#pragma once

#include "statistics/accountsquery.h"

#include <QDialog>

class AppContext;
class DataGrid;
class SqlRowModel;

// Products whose stock is below the lower or above the upper limit; limits edited in the grid
// are stored in the products table.
class StockAlarmWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StockAlarmWindow(AppContext &ctx, QWidget *parent = nullptr);

    bool show(accounts::StockAlarm which);
    using QDialog::show;
    QString title() const { return m_title; }
    DataGrid *grid() const { return m_grid; }
    SqlRowModel *model() const { return m_model; }
    Status exportTo(const QString &path);

private:
    AppContext &m_ctx;
    DataGrid *m_grid = nullptr;
    SqlRowModel *m_model = nullptr;
    QString m_title;
};
