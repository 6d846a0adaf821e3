#pragma once

#include "records/auditlogservice.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class SqlListModel;

// "操作日志": the operation log with its filters, exportable like every list. Opened by managers
// from the main window, and by anyone from the records tab on one note's history, which then stays
// on that note unless a manager widens it.
class AuditLogWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AuditLogWindow(AppContext &ctx, QWidget *parent = nullptr);

    // The whole log of the last month.
    void showLog();
    // Every row of one note, whenever it was written.
    void showHistory(const QString &noteNo);

    AuditLogFilter filter() const;
    Status reload();

private:
    // The last month, every user, document and kind; reads nothing.
    void resetFilters();
    void exportRows();

    AppContext &m_ctx;
    AuditLogService m_service;
    SqlListModel *m_model;
    DataGrid *m_grid;
    QCheckBox *m_dateCheck;
    QDateEdit *m_fromDate;
    QDateEdit *m_toDate;
    QComboBox *m_userBox;
    QLineEdit *m_documentEdit;
    QComboBox *m_kindBox;
};
