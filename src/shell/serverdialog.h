#pragma once

#include "shell/databasechoice.h"

#include <QDialog>

class AppContext;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "服务器…" of the login window: the local file, or a PostgreSQL server's user, host, port and
// database. No password box: the password is asked when connecting and never kept.
class ServerDialog : public QDialog
{
    Q_OBJECT
public:
    ServerDialog(AppContext &ctx, const DatabaseChoice &current, QWidget *parent = nullptr);

    // The choice as filled in; a server address that does not read is refused with its reason.
    Result<DatabaseChoice> choice() const;

    void accept() override;

private:
    void updateEnabled();

    AppContext &m_ctx;
    QRadioButton *m_fileButton, *m_serverButton;
    QLineEdit *m_userEdit, *m_hostEdit, *m_databaseEdit;
    QSpinBox *m_portBox;
};
