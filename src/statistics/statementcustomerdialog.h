#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Which customers get a statement in a batch: every customer with notes in the range, ticked at
// first. The ticks live in this dialog only; another clerk ticking at the same time has a list
// of their own.
class StatementCustomerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StatementCustomerDialog(const QStringList &customers, QWidget *parent = nullptr);

    // The ticked customers in list order, found by the search or not.
    QStringList tickedCustomers() const;

    // 全选/全不选: ticks or clears the customers the search shows (all of them without a search).
    void tickShown(bool ticked);

private:
    void filter(const QString &text);
    void updateCount();

    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_count;
    QPushButton *m_ok;
};
