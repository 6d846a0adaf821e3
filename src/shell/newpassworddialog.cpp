/*
 * Asks for a password for an account that has none, using two masked fields and the account name
 * in the explanation. accept() closes the dialog only when the first field is not blank and both
 * fields match. Otherwise it shows a warning through the context's messenger and leaves the dialog
 * open. password() then gives the first field's text.
 */
#include "shell/newpassworddialog.h"

#include "platform/core/messenger.h"
#include "store/appcontext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewPasswordDialog::NewPasswordDialog(AppContext &ctx, const QString &account, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("newPasswordForm"));
    setWindowTitle(QStringLiteral("设置密码"));
    auto *why = new QLabel(QStringLiteral("用户“%1”还没有密码，任何人都能以它登录。\n请先为它设置密码，"
                                          "以后登录时输入这个密码。")
                               .arg(account),
                           this);
    why->setWordWrap(true);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("newpass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_again = new QLineEdit(this);
    m_again->setObjectName(QStringLiteral("newpass2"));
    m_again->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), m_password);
    form->addRow(QStringLiteral("再输入一次："), m_again);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okbtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(why);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(340);
    // Ok goes to the overridden accept() so the checks run before closing; Cancel bypasses them.
    connect(buttons, &QDialogButtonBox::accepted, this, &NewPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString NewPasswordDialog::password() const
{
    // Only meaningful once the dialog was accepted; before that the text may be blank or
    // unconfirmed.
    return m_password->text();
}

void NewPasswordDialog::accept()
{
    // Only-space input is refused, but an accepted password keeps its spaces, e.g. " ab " is
    // returned as " ab ".
    if (m_password->text().trimmed().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("新密码不能为空，也不能只有空格。"));
        m_password->setFocus();
        return;
    }
    if (m_again->text() != m_password->text()) {
        m_ctx.messenger().warn(QStringLiteral("两次输入的密码不一样，请重新输入。"));
        // Only the repeat field is cleared, so the user retypes just the confirmation.
        m_again->clear();
        m_again->setFocus();
        return;
    }
    QDialog::accept();
}
