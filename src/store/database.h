#pragma once

#include "platform/core/status.h"
#include "store/serveraddress.h"

#include <QString>

// Opens the database file (or server database), creates it with its seed when it is new, upgrades an older
// file step by step and refuses a file it cannot use (not a database, damaged, locked, newer).
class Database
{
public:
    static constexpr const char *FileName = "trfp.db";

    // Highest schema version this program knows.
    static int knownVersion();

    // Opens (and creates or upgrades) `path` as connection `connectionName`. Refused when a
    // connection of that name is already open. On failure the connection this call added is
    // removed again and the message names the file.
    static Status open(const QString &path, const QString &connectionName);
    // Connects to the PostgreSQL database at `address` as connection `connectionName`, creating
    // its tables and seed when it has none and upgrading an older one, like a file.
    static Status open(const ServerAddress &address, const QString &connectionName);
    // The failure of open(address) was a missing or wrong password: ask the user and try again.
    static bool needsPassword(const QString &error);
    // ... and a password was given, but not the right one.
    static bool wrongPassword(const QString &error);
    // The failure of open(path) was a damaged file, not a file another program held.
    static bool isDamaged(const QString &error);
    // Another program has the file in a transaction now (it cannot be locked for this one alone):
    // nothing may be copied over it.
    static bool inUseElsewhere(const QString &path);
    // The connection is to a database server, not a file.
    static bool isServer(const QString &connectionName);
    static void close(const QString &connectionName);
    // Closes the file of an open connection but keeps the connection, so that the queries made on
    // it stay safe to clear; resume() opens the file again with the checks and upgrade of open().
    // Meant for exchanging the file underneath (a restore).
    static void suspend(const QString &connectionName);
    static Status resume(const QString &connectionName);

    // Version recorded in an open database; 0 for a file without our schema.
    static int version(const QString &connectionName);
};
