#pragma once

#include "store/account.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QUuid>
#include <functional>

#include "platform/core/messenger.h"

class ChangeWatch;

// What windows and services share: the database connection, the logged-in account, the data
// directory, the message boxes and the clock. Built once by main (or by a test) and handed down.
class AppContext
{
public:
    QString connectionName;
    QString dataDir;
    Account account;
    std::function<QDateTime()> clock;
    // This program run among the clerks working on the same data: what a clerk holds (a customer's
    // working lines, scratch rows, ticks) is marked with it. Two contexts in one process are two clerks.
    QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Other programs' writes to the tables behind the open lists; none where nobody watches (a
    // command-line run, most tests), and the lists then read their rows only when asked.
    ChangeWatch *changes = nullptr;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }
    QDateTime now() const;
    QDate today() const { return now().date(); }

    // Every message box goes through this; silent until main or a test sets its own.
    Messenger &messenger() const { return *m_messenger; }
    void setMessenger(Messenger &messenger) { m_messenger = &messenger; }

private:
    Messenger *m_messenger = &SilentMessenger::instance();
};
