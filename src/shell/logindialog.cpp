/*
 * Runs the modal login window. The constructor builds the banner, the account list, the name and
 * password boxes and the buttons, then reload() fills the list from LoginService and preselects
 * the first account. Picking in the list only copies a name into the name box and moves m_current.
 * tryLogin() checks the typed name and password through the service, and a manager account that
 * still has no password must get one through giveFirstPassword() before the dialog accepts. The
 * server button can instead end exec() with Reconnect, with the new DatabaseChoice kept in
 * m_chosen.
 */
#include "shell/logindialog.h"

#include "platform/core/messenger.h"
#include "shell/newpassworddialog.h"
#include "shell/producttitle.h"
#include "shell/serverdialog.h"
#include "store/appcontext.h"
#include "store/rights.h"
#include "store/userservice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

// CustomizeWindowHint with only the title hint leaves the title bar without a close button, so the
// dialog ends through its own buttons, Escape, or a login.
LoginDialog::LoginDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx),
      m_service(ctx.db())
{
    setObjectName(QStringLiteral("TloginForm"));
    setWindowTitle(QStringLiteral("登录"));
    setModal(true);

    // The banner, the database label below the buttons and chooseDatabase() all read this choice;
    // chooseDatabase() compares new picks against it.
    m_chosen = DatabaseChoice::current(ctx);
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setText(QStringLiteral("<div style='font-size:18pt;font-weight:bold'>%1</div>"
                                   "<div>%2 &nbsp; 版本 %3</div>")
                        .arg(productTitle(),
                             m_chosen.server ? QStringLiteral("网络版") : QStringLiteral("单机版"),
                             productVersion()));
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(90);
    banner->setStyleSheet(
        QStringLiteral("QLabel#banner { color: white; background: qlineargradient(x1:0, y1:0, "
                       "x2:1, y2:1, stop:0 #1f5f99, stop:1 #3f8fd2); padding: 12px; }"));

    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("SUID"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("UID"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("upass"));
    m_password->setEchoMode(QLineEdit::Password);

    // The list only picks an account; the name box is what logs in, so each has its own label.
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("选择用户:"), m_list);
    form->addRow(QStringLiteral("用 户:"), m_name);
    form->addRow(QStringLiteral("密 码:"), m_password);

    m_login = new QPushButton(QStringLiteral("&L 登录"), this);
    m_login->setObjectName(QStringLiteral("loginbtn"));
    // None of the three buttons is auto-default, so Enter in a line edit only fires that edit's
    // returnPressed. Enter in the name box then just moves the focus and cannot also press a
    // button.
    m_login->setAutoDefault(false);
    auto *server = new QPushButton(QStringLiteral("服务器…"), this);
    server->setObjectName(QStringLiteral("serverbtn"));
    server->setAutoDefault(false);
    server->setToolTip(QStringLiteral("选择数据库：本机文件或数据库服务器"));
    auto *quit = new QPushButton(QStringLiteral("&X 退出"), this);
    quit->setObjectName(QStringLiteral("exitbtn"));
    quit->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(server);
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(quit);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // This hint stays until another message replaces it; accounts start with an empty password.
    status->showMessage(QStringLiteral("初始密码为空"));
    // Which database this login is for, under the buttons: a server address can be long.
    auto *where = new QLabel(QStringLiteral("数据库：") + m_chosen.shown(), this);
    where->setObjectName(QStringLiteral("dblabel"));
    where->setWordWrap(true);
    where->setStyleSheet(QStringLiteral("color: #505050;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 6);
    body->addLayout(form);
    body->addLayout(buttons);
    body->addWidget(where);
    layout->addLayout(body);
    layout->addWidget(status);
    setMinimumWidth(380);

    // activated fires only on a choice by the user, so reload()'s own setCurrentIndex does not run
    // chooseAccount().
    connect(m_list, &QComboBox::activated, this, &LoginDialog::chooseAccount);
    // Enter in the name box moves on to the password; Enter in the password box logs in, the same
    // as the button.
    connect(m_name, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::tryLogin);
    connect(m_login, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(server, &QPushButton::clicked, this, &LoginDialog::chooseDatabase);

    // The list is filled before the dialog is first shown, so the first account's name is already
    // in the name box.
    reload();
}

void LoginDialog::reload()
{
    // accounts() gives either the list or an error text; on error, the messenger shows that text.
    auto accounts = m_service.accounts();
    // An unreadable list is shown empty, never as the accounts read before.
    m_accounts = accounts ? accounts.value() : QList<UserRow>();
    if (!accounts)
        m_ctx.messenger().warn(accounts.error());
    m_list->clear();
    for (const UserRow &row : m_accounts)
        m_list->addItem(row.name);
    // With no accounts, m_current is -1 and setCurrentIndex(-1) leaves the combo box blank and the
    // name box untouched.
    m_current = m_accounts.isEmpty() ? -1 : 0;
    m_list->setCurrentIndex(m_current);
    // The first account is the current one, so its name is offered in the name box.
    if (m_current >= 0) {
        m_name->setText(m_accounts.at(m_current).name);
        // The name is already filled, so only the password is left to type.
        m_password->setFocus();
    }
}

bool LoginDialog::giveFirstPassword(const UserRow &account)
{
    // The password form is a modal local; if it is cancelled, the warning says a manager must set
    // a password before logging in.
    NewPasswordDialog form(m_ctx, account.name, this);
    if (form.exec() != QDialog::Accepted) {
        m_ctx.messenger().warn(QStringLiteral("管理员用户设置密码后才能登录。"));
        return false;
    }
    // The write goes through a UserService bound to the account's name and is keyed by the row's
    // id; its error text follows the fixed prefix.
    if (Status s = UserService(m_ctx.db(), account.name).setFirstPassword(account.id, form.password()); !s) {
        m_ctx.messenger().warn(QStringLiteral("密码没有保存：") + s.error());
        return false;
    }
    // The cached row is marked, so a second login attempt in this dialog does not ask for the
    // first password again. m_current is the row tryLogin() passed in.
    m_accounts[m_current].hasPassword = true;
    return true;
}

void LoginDialog::chooseDatabase()
{
    // The server form starts from the database in use.
    ServerDialog form(m_ctx, m_chosen, this);
    if (form.exec() != QDialog::Accepted)
        return;
    auto chosen = form.choice();
    // A choice that failed, or one that names the database already in use, keeps the login window
    // open as it was.
    if (!chosen || chosen.value().sameAs(m_chosen))
        return;
    m_chosen = chosen.value();
    // Ending with 2 keeps this apart from Accepted (1) and Rejected (0); MainWindow::login() then
    // reads chosenDatabase().
    done(Reconnect);
}

void LoginDialog::chooseAccount(int index)
{
    // Guards against an index outside the cached rows, such as -1 from an empty list.
    if (index < 0 || index >= m_accounts.size())
        return;
    m_current = index;
    m_name->setText(m_accounts.at(index).name);
    m_password->setFocus();
}

void LoginDialog::tryLogin()
{
    // A blank name never reaches the service; the focus goes back to the name box.
    if (m_name->text().isEmpty()) {
        m_ctx.messenger().warn(LoginService::emptyNameMessage());
        m_name->setFocus();
        return;
    }
    // The id of the account picked in the list, or -1 when the list is empty, goes to check()
    // together with the typed name and password.
    const int id = m_current >= 0 ? m_accounts.at(m_current).id : -1;
    const auto outcome = m_service.check(id, m_name->text(), m_password->text());
    // A failed check (not a refusal) shows the service's error and leaves the focus where it is.
    if (!outcome) {
        m_ctx.messenger().warn(outcome.error());
        return;
    }
    if (outcome.value() != LoginService::Outcome::Success) {
        m_password->setFocus();
        m_ctx.messenger().warn(LoginService::refusedMessage());
        return;
    }
    // The right and the first-password rule come from the row picked in the list.
    const UserRow &account = m_accounts.at(m_current);
    if (account.right == rights::Manager && !account.hasPassword && !giveFirstPassword(account))
        return;
    // The name is stored as typed but trimmed, with the picked row's right; MainWindow::login()
    // copies this into the context.
    m_loggedIn = {m_name->text().trimmed(), account.right};
    accept();
}
