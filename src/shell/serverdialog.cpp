/*
 * Lets the login window's user pick between the local file and a server address, starting from the
 * current choice. The constructor builds the two radio buttons and the form, and loads the current
 * choice into them. updateEnabled keeps the server fields usable only while the server button is
 * checked. choice turns the widgets into a DatabaseChoice or a failure, and accept runs it first,
 * so the dialog closes only on a choice that passed those checks.
 */
#include "shell/serverdialog.h"

#include "platform/core/messenger.h"
#include "platform/ui/fullwidthdigits.h"
#include "store/appcontext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

ServerDialog::ServerDialog(AppContext &ctx, const DatabaseChoice &current, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("serverForm"));
    setWindowTitle(QStringLiteral("选择数据库"));

    m_fileButton = new QRadioButton(QStringLiteral("本机文件（单机使用）"), this);
    m_fileButton->setObjectName(QStringLiteral("fileradio"));
    m_serverButton = new QRadioButton(QStringLiteral("数据库服务器（多人同时使用）"), this);
    m_serverButton->setObjectName(QStringLiteral("serverradio"));

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("useredit"));
    m_hostEdit = new QLineEdit(this);
    m_hostEdit->setObjectName(QStringLiteral("hostedit"));
    m_hostEdit->setPlaceholderText(QStringLiteral("服务器的名称或 IP 地址"));
    m_portBox = new QSpinBox(this);
    m_portBox->setObjectName(QStringLiteral("portedit"));
    ui::readFullWidthDigits(m_portBox);
    // The range covers every TCP port, and 5432 is PostgreSQL's usual port; it stays when the
    // current choice has no server.
    m_portBox->setRange(1, 65535);
    m_portBox->setValue(5432);
    m_databaseEdit = new QLineEdit(this);
    m_databaseEdit->setObjectName(QStringLiteral("dbedit"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), m_userEdit);
    form->addRow(QStringLiteral("主机："), m_hostEdit);
    form->addRow(QStringLiteral("端口："), m_portBox);
    form->addRow(QStringLiteral("数据库名："), m_databaseEdit);
    form->setContentsMargins(24, 0, 0, 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fileButton);
    layout->addWidget(m_serverButton);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);

    // A stored server fills the fields and replaces the 5432 default. Otherwise the file button is
    // checked and the fields stay empty.
    if (current.server) {
        m_serverButton->setChecked(true);
        m_userEdit->setText(current.server->user);
        m_hostEdit->setText(current.server->host);
        m_portBox->setValue(current.server->port);
        m_databaseEdit->setText(current.server->database);
    } else {
        m_fileButton->setChecked(true);
    }
    // Called once by hand because the toggled connection below is made later. Without this call, a
    // file choice would open with the server fields enabled.
    updateEnabled();

    // Only the server button needs a connection: the two radio buttons share a parent, so checking
    // one unchecks the other, and either switch toggles the server button.
    connect(m_serverButton, &QRadioButton::toggled, this, &ServerDialog::updateEnabled);
    // This connects to the overriding accept, so the OK button runs the checks. Cancel goes
    // straight to reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ServerDialog::updateEnabled()
{
    for (QWidget *w : {static_cast<QWidget *>(m_userEdit), static_cast<QWidget *>(m_hostEdit),
                       static_cast<QWidget *>(m_portBox), static_cast<QWidget *>(m_databaseEdit)})
        w->setEnabled(m_serverButton->isChecked());
}

Result<DatabaseChoice> ServerDialog::choice() const
{
    DatabaseChoice out;
    // A file choice returns a DatabaseChoice without a server, whatever text the boxes still hold.
    if (!m_serverButton->isChecked())
        return out;
    if (m_userEdit->text().trimmed().isEmpty())
        return Status::failure(QStringLiteral("请输入连接服务器的用户名。"));
    if (m_databaseEdit->text().trimmed().isEmpty())
        return Status::failure(QStringLiteral("请输入数据库名。"));
    ServerAddress address;
    address.user = m_userEdit->text().trimmed();
    address.host = m_hostEdit->text().trimmed();
    address.port = m_portBox->value();
    address.database = m_databaseEdit->text().trimmed();
    // Read back through the address form, so that what is remembered starts the program again.
    auto read = ServerAddress::parse(address.url());
    // The address read back from its own url() is the one stored; if it does not read, parse's
    // status is returned and shown as the reason.
    if (!read)
        return read.status();
    out.server = read.value();
    return out;
}

void ServerDialog::accept()
{
    // On failure the warning shows the reason and the dialog stays open for correction.
    if (auto c = choice(); !c) {
        m_ctx.messenger().warn(c.error());
        return;
    }
    QDialog::accept();
}
