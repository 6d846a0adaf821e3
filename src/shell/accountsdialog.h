#pragma once

#include "store/userservice.h"

#include <QDialog>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Keeping user accounts: a manager keeps all of them, anyone else changes the own name and password.
class AccountsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AccountsDialog(AppContext &ctx, QWidget *parent = nullptr);

    // Lists the accounts the logged-in user may see and shows or hides the manager's fields.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRow(int row);
    void setEditing(bool on);
    void add();
    void edit();
    void save();
    void remove();

    AppContext &m_ctx;
    UserService m_service;
    QList<UserRow> m_rows;
    int m_currentId = -1;
    bool m_passwordTouched = false;
    bool m_adding = false; // "增加" pressed: the fields hold an account not stored yet

    QTableWidget *m_grid;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_title;
    QComboBox *m_right;
    QLabel *m_titleLabel;
    QLabel *m_rightLabel;
    QPushButton *m_add;
    QPushButton *m_delete;
};
