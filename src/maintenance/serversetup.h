#pragma once

#include "platform/core/status.h"
#include "store/serveraddress.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Makes a PostgreSQL server ready for the program, run once by the server's administrator: the
// database user every clerk's program connects as, the database it owns and the trigram
// extension in it (owned by that user too, so that a restore by that user may drop and make it
// again). Everything already there is kept, so a second run repairs what the first left undone.
namespace serversetup
{

struct Outcome {
    QStringList steps;       // what was done or found, one line each, for the administrator
    QString configFile;      // the server's postgresql.conf
    QString hbaFile;         // the server's pg_hba.conf
    QString listenAddresses; // as the server has it now
};

// Asks the administrator for the new database user's password; none when they gave up.
using PasswordAsker = std::function<std::optional<QString>()>;

// `admin` is the database to prepare as reached by a superuser (postgresql://postgres@…/factory);
// `owner` the database user to create for the clerks' programs.
Result<Outcome> prepare(const ServerAddress &admin, const QString &owner, const PasswordAsker &askPassword);

// The lines to add to the server's configuration so that the computers on `networks` (CIDR, such
// as 192.168.1.0/24) reach `database` as `owner` with a password.
QStringList configurationLines(const Outcome &outcome, const QString &database, const QString &owner,
                               const QStringList &networks);

// The IPv4 networks of this computer's network cards (loopback left out), as CIDR.
QStringList localNetworks();

} // namespace serversetup
