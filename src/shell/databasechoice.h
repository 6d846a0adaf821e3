#pragma once

#include "platform/core/status.h"
#include "store/serveraddress.h"

#include <QString>
#include <functional>
#include <optional>

class AppContext;
class QSettings;

// Which database the program works on: the file in the data folder, or a database on a server.
// Remembered per user (QSettings) for the next start, without the password.
struct DatabaseChoice {
    std::optional<ServerAddress> server; // none: the file in the data folder

    static DatabaseChoice remembered(QSettings &settings);
    // What the context's connection is on now.
    static DatabaseChoice current(const AppContext &ctx);
    bool sameAs(const DatabaseChoice &other) const;
    void remember(QSettings &settings) const;
    // For the login window and the status bar: the server's address or "本机文件".
    QString shown() const;
};

// Asks the user for the password of a server address, saying so when the one given before was
// wrong; none when the user gave up.
using PasswordAsker = std::function<std::optional<QString>(const QString &address, bool wrongBefore)>;

// Opens the chosen database as the context's connection. A server that wants a password libpq
// could not find (password file, PGPASSWORD) gets it from `askPassword`, again after a wrong one,
// until the user gives up. The password lives only in the connection.
Status connectDatabase(AppContext &ctx, DatabaseChoice choice, const PasswordAsker &askPassword);

// Whether a file that could not be opened with `error` may be offered a restore from a backup at
// start: only a damaged file, and only while no other program has it in hand. A file that another
// clerk's long import held past the wait is live data, never to be copied over.
bool restoreMayBeOffered(const AppContext &ctx, const QString &error);
