/*
 * Declares the profit dialog: run loads the grid from the filter edits, prepareForShow readies
 * captions, dates and drop-downs before a showing, and exportTo writes the grid to a file. grid()
 * hands out the grid, which stays a child of the dialog.
 */
#pragma once

#include "platform/core/status.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class SqlListModel;

// Every delivered line with the profit made on it against the product's purchase price.
class ProfitWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ProfitWindow(AppContext &ctx, QWidget *parent = nullptr);

    bool run();
    void prepareForShow();
    DataGrid *grid() const { return m_grid; }
    Status exportTo(const QString &path);

private:
    AppContext &m_ctx;
    QLineEdit *m_fromEdit = nullptr;
    QLineEdit *m_toEdit = nullptr;
    QLineEdit *m_customerEdit = nullptr;
    QLineEdit *m_plateEdit = nullptr;
    QLineEdit *m_statusEdit = nullptr;
    QLineEdit *m_salespersonEdit = nullptr;
    QDateEdit *m_fromPicker = nullptr;
    QDateEdit *m_toPicker = nullptr;
    QComboBox *m_lists[4] = {};
    DataGrid *m_grid = nullptr;
    SqlListModel *m_model = nullptr;
};
