#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// Asked at the first login of a manager account that has no password yet: on a server anyone who
// reaches the database could otherwise work as 管理员. The new password is typed twice.
class NewPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    NewPasswordDialog(AppContext &ctx, const QString &account, QWidget *parent = nullptr);

    QString password() const;
    void accept() override;

private:
    AppContext &m_ctx;
    QLineEdit *m_password;
    QLineEdit *m_again;
};
