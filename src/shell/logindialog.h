#pragma once

#include "shell/databasechoice.h"
#include "store/account.h"
#include "store/loginservice.h"

#include <QDialog>

class AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// The login window: choose or type an account, type its password.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(AppContext &ctx, QWidget *parent = nullptr);

    // Reads the accounts again; the first one becomes the current account.
    void reload();
    // The account that logged in (its name as typed in the name box).
    const Account &loggedIn() const { return m_loggedIn; }

    // exec() ends with this when the user chose another database under "服务器…": the program
    // connects to it and logs in there.
    static constexpr int Reconnect = 2;
    const DatabaseChoice &chosenDatabase() const { return m_chosen; }
    void chooseDatabase();

private:
    void chooseAccount(int index);
    void tryLogin();
    // A manager account without a password gets one before it may work; false when the user gave
    // up or it could not be stored.
    bool giveFirstPassword(const UserRow &account);

    AppContext &m_ctx;
    LoginService m_service;
    QList<UserRow> m_accounts;
    int m_current = -1;
    Account m_loggedIn;
    DatabaseChoice m_chosen;

    QComboBox *m_list;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QPushButton *m_login;
};
