/*
 * Makes and records backups of the working database. For a local SQLite file, stale temporary
 * copies in the target are removed first, and then a checked copy is made under a guard against
 * overwriting the working file itself. For a server connection, serverdump writes the backup
 * instead. After a successful copy, record writes the time and folder into the first bktime row
 * and adds an audit entry, both in one transaction. backupAtClose copies on a worker thread while
 * holding a lock file; other closers wait for that lock, and a starting program can wait through
 * waitForBackupAtClose.
 */
#include "maintenance/backupservice.h"

#include "maintenance/serverdump.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/database.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <atomic>
#include <memory>

namespace
{
// The same format writes the stored time in record and parses it back in withWeekday.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString ServerFolderKey = QStringLiteral("backup/serverFolder");

// A copy being made rewrites its file all the time, and its last quiet step (the check before the
// rename) takes minutes at most even on a slow stick; an hour untouched is a copy nobody finishes.
constexpr qint64 LeftoverQuietSecs = 3600;

QString shownFolder(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

Status copyFailed(const QString &folder, const QString &why)
{
    return Status::failure(
        QStringLiteral("备份到文件夹“%1”失败：%2。\n原有的备份没有改动。").arg(shownFolder(folder), why));
}

Status notRecorded(const QString &folder, const QString &why)
{
    return Status::failure(
        QStringLiteral("备份文件已经写入文件夹“%1”，但记录备份时间失败：%2").arg(shownFolder(folder), why));
}

// A copy of a large file takes minutes: the lock is never taken for stale by its age, only when
// the program holding it is gone.
void neverStaleByAge(QLockFile &lock)
{
    lock.setStaleLockTime(0);
}
} // namespace

BackupService::BackupService(AppContext &ctx) : m_ctx(ctx) {}

QString BackupService::dayFolder(const QString &dataDir, const QDate &startDay)
{
    // The day folder is <dataDir>/<RootFolderName>/ followed by the start day as yyyyMMdd.
    return QDir(dataDir).filePath(QString::fromUtf8(RootFolderName) + QLatin1Char('/') +
                                  startDay.toString(QStringLiteral("yyyyMMdd")));
}

Status BackupService::prepareFolders(const QString &dayFolder)
{
    const QFileInfo day(dayFolder);
    // The parent is made before the day folder. mkdir makes only one level, so a missing data
    // folder above them makes this fail.
    for (const QString &folder : {day.absolutePath(), day.absoluteFilePath()}) {
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return Status::failure(QStringLiteral("不能建立备份文件夹“%1”，请检查磁盘空间和文件夹权限。")
                                       .arg(shownFolder(folder)));
    }
    return Status::success();
}

int BackupService::removeLeftovers(const QString &folder)
{
    // The names sqlitecopy and serverdump give their temporary files (safety dumps before a
    // restore included), and SQLite's journal beside one; the captured part is the copy's own name.
    static const QRegularExpression ours(
        QStringLiteral("^((?:trfp\\.db|trfp\\.dump(?:\\.before-restore-\\d{14})?)(?:\\.[A-Za-z0-9]{6})?"
                       "\\.part)(?:-journal)?$"));
    const QDir dir(folder);
    QHash<QString, QStringList> files; // copy -> its file and journal
    QHash<QString, QDateTime> lastWritten;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const auto m = ours.match(info.fileName());
        if (!m.hasMatch())
            continue;
        const QString copy = m.captured(1);
        files[copy] << info.absoluteFilePath();
        // A group keeps the newest modification time of its files, so a copy whose journal is
        // still being written is not removed.
        if (!lastWritten.contains(copy) || info.lastModified() > lastWritten.value(copy))
            lastWritten.insert(copy, info.lastModified());
    }
    const QDateTime quietSince = QDateTime::currentDateTime().addSecs(-LeftoverQuietSecs);
    int removed = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (lastWritten.value(it.key()) > quietSince)
            continue;
        for (const QString &file : it.value())
            removed += QFile::remove(file) ? 1 : 0;
    }
    return removed;
}

int BackupService::removeLeftoversAtStart(const QString &dataDir)
{
    // Clears the data folder itself and each day folder one level below the backup root.
    int removed = removeLeftovers(dataDir);
    const QDir root(QDir(dataDir).filePath(QString::fromUtf8(RootFolderName)));
    for (const QString &day : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removed += removeLeftovers(root.filePath(day));
    return removed;
}

QString BackupService::newestBackup(const QString &dataDir)
{
    const QDir root(QDir(dataDir).filePath(QString::fromUtf8(RootFolderName)));
    QString newest;
    QDateTime newestTime;
    for (const QString &day : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo file(QDir(root.filePath(day)).filePath(QString::fromLatin1(Database::FileName)));
        // The newest backup is chosen by the file's modification time, not by the folder's day
        // name.
        if (file.isFile() && (newest.isEmpty() || file.lastModified() > newestTime)) {
            newest = file.absoluteFilePath();
            newestTime = file.lastModified();
        }
    }
    return newest;
}

QString BackupService::serverBackupFolder()
{
    return QSettings().value(ServerFolderKey).toString();
}

void BackupService::rememberServerBackupFolder(const QString &folder)
{
    QSettings settings;
    settings.setValue(ServerFolderKey, QDir(folder).absolutePath());
    settings.sync();
}

int BackupService::progressMaximum(qint64 bytes)
{
    // An empty file still gives 2 steps, since the bar's maximum must stay above zero.
    return int(bytes / 65536) + 2;
}

QString BackupService::workingFile() const
{
    return QDir(m_ctx.dataDir).filePath(QString::fromLatin1(Database::FileName));
}

qint64 BackupService::workingFileSize() const
{
    return QFileInfo(workingFile()).size();
}

Status BackupService::backupTo(const QString &folder, const sqlitecopy::Progress &progress, const char *vfs)
{
    if (folder.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据备份保存路径不能为空!"));
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return Status::failure(QStringLiteral("“%1”是一个文件，不是文件夹。请指定备份要放入的文件夹。")
                                   .arg(shownFolder(folder)));
    // Stale copies are removed before the copy starts; how many were removed does not matter here.
    removeLeftovers(folder);
    if (Database::isServer(m_ctx.connectionName)) {
        if (Status s = serverdump::dump(m_ctx.db(), folder); !s)
            return s;
        // A server dump has no progress of its own, so it reports a single step.
        if (progress)
            progress(1);
    } else {
        const QSqlDatabase db = m_ctx.db();
        sqlite3 *source = db.isOpen() ? sqlitecopy::handleOf(db) : nullptr;
        if (!source)
            return copyFailed(folder, QStringLiteral("数据库没有打开"));
        if (Status s = copyFile(source, folder, Database::version(m_ctx.connectionName), progress, vfs); !s)
            return s;
    }
    // A failure to record is reported differently from a failed copy, because the backup file is
    // already in place.
    if (Status s = record(folder); !s)
        return notRecorded(folder, s.error());
    return Status::success();
}

Status BackupService::copyFile(sqlite3 *source, const QString &folder, int version,
                               const sqlitecopy::Progress &progress, const char *vfs) const
{
    const QString target = QDir(folder).filePath(QString::fromLatin1(Database::FileName));
    // Renaming a copy over the working file itself would leave the program on a deleted file.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(workingFile()).absoluteFilePath() ||
        (QFileInfo::exists(target) &&
         QFileInfo(target).canonicalFilePath() == QFileInfo(workingFile()).canonicalFilePath()))
        return copyFailed(folder, QStringLiteral("这是正在使用的数据库所在的文件夹，请另选一个文件夹"));
    if (Status s = sqlitecopy::copyChecked(source, target, version, progress, vfs); !s)
        return copyFailed(folder, s.error());
    return Status::success();
}

Status BackupService::backupAtClose(const QString &dayFolder, const sqlitecopy::Progress &progress)
{
    // On a server every clerk's close would dump the whole shared database; its backups are made
    // by the backup window or by `--backup` (for instance nightly from the server's own timer).
    if (Database::isServer(m_ctx.connectionName))
        return Status::success();
    if (Status s = prepareFolders(dayFolder); !s)
        return Status::failure(QStringLiteral("自动备份没有完成：") + s.error());
    removeLeftovers(dayFolder);

    // Another program on this file closing at the same moment copies first; a folder the lock
    // cannot be written into only loses the waiting of the next start.
    QLockFile lock(closingLockFile(m_ctx.dataDir));
    neverStaleByAge(lock);
    // tryLock waits up to 100 ms per attempt. The loop keeps waiting only while another holder has
    // the lock; any other lock error ends the wait and the copy goes ahead without the lock.
    while (!lock.tryLock(100) && lock.error() == QLockFile::LockFailedError)
        if (progress)
            progress(0);

    const QString file = workingFile();
    const int version = Database::version(m_ctx.connectionName);
    // Atomic because the worker thread writes it while this thread reads it for the progress
    // callback.
    std::atomic<int> copied{0};
    Status outcome = Status::success();
    // The lambda captures locals by reference; this is sound only because the wait loop below
    // returns only after the thread has finished.
    const std::unique_ptr<QThread> copying(QThread::create([&] {
        // A connection of this thread: the window's own belongs to the window's thread.
        const sqlitecopy::ReadOnlyFile source(file);
        outcome = source.handle()
                      ? copyFile(
                            source.handle(), dayFolder, version, [&](int step) { copied = step; }, nullptr)
                      : copyFailed(dayFolder, source.error());
    }));
    copying->start();
    // Progress is reported every 50 ms while the thread runs, and once more after it ends so the
    // final step is not missed.
    while (!copying->wait(50))
        if (progress)
            progress(copied);
    if (progress)
        progress(copied);
    if (!outcome)
        return outcome;
    // The record is made on this thread's connection after the copy thread has ended; the lock is
    // released when it goes out of scope as the function returns.
    if (Status s = record(dayFolder); !s)
        return notRecorded(dayFolder, s.error());
    return Status::success();
}

QString BackupService::closingLockFile(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("trfp.db.backup.lock"));
}

bool BackupService::backupAtCloseRunning(const QString &dataDir)
{
    QLockFile probe(closingLockFile(dataDir));
    neverStaleByAge(probe);
    // Taking the lock means nobody holds it; the probe lets it go again when it is destroyed.
    if (probe.tryLock(0))
        return false;
    // Only a lock held by another process counts as running, so other lock errors never make a
    // caller wait forever.
    return probe.error() == QLockFile::LockFailedError;
}

bool BackupService::waitForBackupAtClose(const QString &dataDir, const std::function<bool()> &keepWaiting)
{
    while (backupAtCloseRunning(dataDir)) {
        if (!keepWaiting())
            return false;
        // The caller's keepWaiting is asked about every 100 ms; returning false ends the wait with
        // false.
        QThread::msleep(100);
    }
    return true;
}

Status BackupService::record(const QString &folder)
{
    const QString path = QDir::toNativeSeparators(QDir(folder).absolutePath());
    // The native absolute path is both what gets stored and what the audit entry logs.
    return store({m_ctx.now().toString(TimeFormat), path}, path);
}

Status BackupService::keepLastBackup(const LastBackup &last)
{
    // An all-empty record is not written, so an empty table stays empty.
    if (last.time.isEmpty() && last.folder.isEmpty())
        return Status::success();
    return store(last);
}

Status BackupService::store(const LastBackup &last, const QString &loggedFolder)
{
    const sql::Binds binds{{QStringLiteral(":t"), last.time}, {QStringLiteral(":p"), last.folder}};
    Transaction t(m_ctx.db());
    if (!t.active())
        return Status::failure(t.error());
    QSqlQuery q(m_ctx.db());
    // Only the row with the lowest id is updated, which is the row lastBackup reads; if no row was
    // affected, one is inserted.
    if (Status s = sql::exec(q,
                             QStringLiteral("UPDATE bktime SET bk_time = :t, bk_path = :p "
                                            "WHERE id = (SELECT MIN(id) FROM bktime)"),
                             binds);
        !s)
        return s;
    if (q.numRowsAffected() == 0)
        if (Status s = sql::run(
                m_ctx.db(), QStringLiteral("INSERT INTO bktime (bk_time, bk_path) VALUES (:t, :p)"), binds);
            !s)
            return s;
    // Only record passes a folder to log; keepLastBackup stores without an audit entry.
    if (!loggedFolder.isEmpty())
        if (Status s = auditlog::record(m_ctx, auditlog::Kind::Backup, loggedFolder,
                                        QStringLiteral("备份到 %1").arg(loggedFolder));
            !s)
            return s;
    // The commit comes after the audit entry, so the time, the path and the log entry are saved
    // together or not at all.
    if (!t.commit())
        return Status::failure(t.error());
    return Status::success();
}

Result<LastBackup> BackupService::lastBackup() const
{
    const auto rows =
        sql::rows(m_ctx.db(), QStringLiteral("SELECT bk_time, bk_path FROM bktime ORDER BY id LIMIT 1"));
    if (!rows)
        return rows.status();
    LastBackup last;
    // An empty bktime gives a LastBackup with empty time and folder.
    if (!rows.value().isEmpty()) {
        last.time = rows.value().constFirst().value(QStringLiteral("bk_time")).toString();
        last.folder = rows.value().constFirst().value(QStringLiteral("bk_path")).toString();
    }
    return last;
}

QString BackupService::withWeekday(const QString &time)
{
    const QDateTime when = QDateTime::fromString(time, TimeFormat);
    // A string that does not match TimeFormat is returned unchanged; a valid one gets a space and
    // the Chinese short weekday name appended.
    if (!when.isValid())
        return time;
    return time + QLatin1Char(' ') +
           QLocale(QLocale::Chinese, QLocale::China).toString(when, QStringLiteral("ddd"));
}
