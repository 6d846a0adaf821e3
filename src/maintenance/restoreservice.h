#pragma once

#include "maintenance/sqlitecopy.h"
#include "platform/core/status.h"

#include <QString>

class AppContext;

// Puts a backup in the place of the working database. The chosen file is checked before anything
// changes; the current file is kept beside it as a safety copy; the connection is closed for the
// exchange and opened again after it (which upgrades an older backup). When the restored file
// cannot be opened, the safety copy is put back.
class RestoreService
{
public:
    explicit RestoreService(AppContext &ctx);

    // The safety copy's name for a restore at `ctx.now()`: trfp.db.before-restore-yyyyMMddHHmmss.
    QString safetyCopyPath() const;
    // Where a restore on a server keeps its safety dump; without one, beside the backup restored.
    // A file's safety copy stays beside the file.
    void setServerSafetyFolder(const QString &folder) { m_serverSafetyFolder = folder; }

    // Restores from `backupFile`; gives the safety copy's path. The recorded last backup stays as
    // it was before the restore. After this call the connection has been closed and opened again
    // (unless the file was refused first), so every open query must be read again.
    Result<QString> restoreFrom(const QString &backupFile, const sqlitecopy::Progress &progress = {});

private:
    // The same for a database on a server, from a pg_dump backup; the safety copy is a dump too.
    Result<QString> restoreOnServer(const QString &backupFile, const sqlitecopy::Progress &progress);
    Status logRestore(const QString &backupFile, const QString &safety) const;

    AppContext &m_ctx;
    QString m_serverSafetyFolder;
};
