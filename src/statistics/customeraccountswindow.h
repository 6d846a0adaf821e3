#pragma once

#include "platform/core/status.h"
#include "statistics/filterwidgets.h"

#include <QDate>
#include <QDialog>
#include <optional>

class AppContext;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class SqlListModel;

// Per customer what was delivered, received and is still owed, and the same debts by age.
class CustomerAccountsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CustomerAccountsWindow(AppContext &ctx, QWidget *parent = nullptr);

    bool run();
    void prepareForShow();
    // The grid of the page shown (accounts or ageing) with its export title.
    DataGrid *currentGrid() const;
    QString currentTitle() const;
    // The heading of the printout of the page shown.
    filterwidgets::PrintHeading printHeading() const;
    DataGrid *accountsGrid() const { return m_accountsGrid; }
    DataGrid *ageingGrid() const { return m_ageingGrid; }
    Status exportTo(const QString &path);

private:
    // The date the ageing counts up to; none before the first run.
    void showAgeingDate(const std::optional<QDate> &asOf);

    AppContext &m_ctx;
    QLineEdit *m_fromEdit = nullptr;
    QLineEdit *m_toEdit = nullptr;
    QLineEdit *m_customerEdit = nullptr;
    QDateEdit *m_fromPicker = nullptr;
    QDateEdit *m_toPicker = nullptr;
    QComboBox *m_customerList = nullptr;
    QTabWidget *m_pages = nullptr;
    QString m_accountsPeriod; // the dates of the last run, for the printouts
    QString m_ageingAsOf;
    DataGrid *m_accountsGrid = nullptr;
    DataGrid *m_ageingGrid = nullptr;
    QLabel *m_ageingHint = nullptr;
    SqlListModel *m_accounts = nullptr;
    SqlListModel *m_ageing = nullptr;
};
