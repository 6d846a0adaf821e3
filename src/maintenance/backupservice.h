#pragma once

#include "maintenance/sqlitecopy.h"
#include "platform/core/status.h"

#include <QDate>
#include <QString>
#include <functional>

class AppContext;

// The last backup as recorded in `bktime`; empty texts when none was made.
struct LastBackup {
    QString time;   // "yyyy-MM-dd HH:mm:ss"
    QString folder; // the folder written to, without the file name
};

// Backups of the working database: the day folder for the backup at close, manual backups into a
// chosen folder, and the record of the last one. Each backup is a checked copy made while the
// database is open; a failed one keeps the previous backup and the record as they were.
class BackupService
{
public:
    static constexpr const char *RootFolderName = "数据备份";

    explicit BackupService(AppContext &ctx);

    // The folder of the backups made at close of a run started on `startDay`.
    static QString dayFolder(const QString &dataDir, const QDate &startDay);
    // Makes the backup root and the day folder in it, one level at a time.
    static Status prepareFolders(const QString &dayFolder);
    // Removes what copies cut off by a power failure or a killed program left in `folder`: the
    // temporary files this program writes a backup or restore into (trfp.db.XXXXXX.part,
    // trfp.dump.XXXXXX.part) and their journals, once nothing has written them for an hour; the copy
    // another clerk's program is making right now keeps its file fresh. Gives how many went.
    static int removeLeftovers(const QString &folder);
    // The same at start, in the data folder (restores) and in every day folder of `dataDir`.
    static int removeLeftoversAtStart(const QString &dataDir);
    // The most recently written backup file in the day folders under `dataDir`; empty when none.
    static QString newestBackup(const QString &dataDir);
    // The folder this computer's backups of a server go to, as last chosen here (QSettings); empty
    // when none was chosen yet. A server has no day folder: the data is not on this computer.
    static QString serverBackupFolder();
    static void rememberServerBackupFolder(const QString &folder);
    // The progress bar's last value for a file of `bytes`: one step per 64 KiB, and two more.
    static int progressMaximum(qint64 bytes);

    QString workingFile() const;
    qint64 workingFileSize() const;

    // Copies the working database to `folder`/trfp.db and records the time and folder. The folder
    // must exist. `vfs` names the SQLite file layer the copy is written through (null: the normal one).
    Status backupTo(const QString &folder, const sqlitecopy::Progress &progress = {},
                    const char *vfs = nullptr);
    // The backup at close, made once the window is gone: the day folder is made again when it went
    // missing, the copy runs on a thread and a connection of its own, and `progress` is called on
    // the calling thread about every 50 ms until it is done (to draw a bar and let events run).
    // Meanwhile the data folder's lock file tells a program started on it to wait.
    Status backupAtClose(const QString &dayFolder, const sqlitecopy::Progress &progress = {});
    static QString closingLockFile(const QString &dataDir);
    // Whether a backup at close holds `dataDir` now (this program's or another's).
    static bool backupAtCloseRunning(const QString &dataDir);
    // Waits until no backup at close holds `dataDir`, asking `keepWaiting` about every 100 ms
    // whether to go on; false when it gave up first.
    static bool waitForBackupAtClose(const QString &dataDir, const std::function<bool()> &keepWaiting);

    Result<LastBackup> lastBackup() const;
    // Writes `last` back as the record of the last backup: a restore brings in the backup's own
    // record, which would make the backup just restored look newer than it is. Nothing when empty.
    Status keepLastBackup(const LastBackup &last);
    // Weekday-stamped text of a recorded time ("2024-03-05 10:00:00 周二"); the text itself when it
    // is not a time this program wrote.
    static QString withWeekday(const QString &time);

private:
    // The checked copy of the file on `source` into `folder`, read on whatever thread calls it.
    Status copyFile(sqlite3 *source, const QString &folder, int version, const sqlitecopy::Progress &progress,
                    const char *vfs) const;
    Status record(const QString &folder);
    // With `loggedFolder`, the backup into it is written to the operation log as well.
    Status store(const LastBackup &last, const QString &loggedFolder = {});

    AppContext &m_ctx;
};
