#pragma once

#include "platform/core/status.h"

#include <QString>

// Where a PostgreSQL database lives, as written on the command line and kept in the settings:
// postgresql://USER@HOST:PORT/DBNAME. The host may be a socket folder (percent-encoded, or given as
// ?host=/run/postgresql). The password is never part of the address: libpq takes it from its
// password file or PGPASSWORD, or the window that asked the user sets it for this connection only.
struct ServerAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QString password; // only in memory, never written anywhere

    static Result<ServerAddress> parse(const QString &url);
    // The address without the password, for the settings and the command line.
    QString url() const;
    // For messages: 用户@主机:端口/数据库.
    QString shown() const;
};
