#pragma once

#include "account.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Messenger;

// What windows and services share: the database connection, the logged-in account, the data
// directory, the message boxes and the clock. Built once by main (or by a test) and handed down.
class AppContext
{
public:
    QString connectionName;
    QString dataDir;
    Account account;
    Messenger *messenger = nullptr;
    std::function<QDateTime()> clock;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }
    QDateTime now() const;
    QDate today() const { return now().date(); }
};
