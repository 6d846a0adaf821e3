#pragma once

#include "store/serveraddress.h"

#include <QString>

// Why a connection to the database server failed, told in Chinese with what to do about it. The
// server's own text follows under 详细信息, for whoever looks after the server.
namespace serverfailure
{

enum class Kind {
    WrongPassword,    // the server refused the password given
    NoPassword,       // the server wants a password and none was given
    UnknownDatabase,  // no database of that name on the server
    UnknownUser,      // no database user of that name on the server
    Unreachable,      // no server answered at that address
    Refused,          // the server's access rules (pg_hba.conf) turn this computer or user away
    NoRightToConnect, // the user may not connect to that database
    NoRightToCreate,  // the database is empty and the user may not make tables in it
    NoRightToRead,    // the tables are there but the user may not use them
    Other,
};

// What libpq or the server said, sorted. Server texts are read in their English wording, the one
// a server with lc_messages = C (the default of a new cluster in the C or English locale) gives.
Kind kindOf(const QString &serverText);

// The message for a failure of `kind` on `address`: what went wrong, what to do, then the server's
// text under 详细信息. `tableOwner` names the owner of the tables for NoRightToRead.
QString message(Kind kind, const ServerAddress &address, const QString &serverText,
                const QString &tableOwner = QString());

// The message's part before 详细信息 and the part after it (empty when there is none).
struct Split {
    QString text;
    QString details;
};
Split split(const QString &message);

// libpq's password file when it exists but may be read by others: libpq then ignores it. Empty
// when there is none or it is private.
QString unsafePasswordFile();

} // namespace serverfailure
