#pragma once

#include "store/account.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "platform/core/messenger.h"

// What windows and services share: the database connection, the logged-in account, the data
// directory, the message boxes and the clock. Built once by main (or by a test) and handed down.
class AppContext
{
public:
    QString connectionName;
    QString dataDir;
    Account account;
    std::function<QDateTime()> clock;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }
    QDateTime now() const;
    QDate today() const { return now().date(); }

    // Every message box goes through this; silent until main or a test sets its own.
    Messenger &messenger() const { return *m_messenger; }
    void setMessenger(Messenger &messenger) { m_messenger = &messenger; }

private:
    Messenger *m_messenger = &SilentMessenger::instance();
};
