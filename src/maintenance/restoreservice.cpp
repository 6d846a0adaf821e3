#include "maintenance/restoreservice.h"

#include "maintenance/backupservice.h"
#include "maintenance/serverdump.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
} // namespace

RestoreService::RestoreService(AppContext &ctx) : m_ctx(ctx) {}

QString RestoreService::safetyCopyPath() const
{
    return QDir(m_ctx.dataDir)
        .filePath(QString::fromLatin1(Database::FileName) + QStringLiteral(".before-restore-") +
                  m_ctx.now().toString(QStringLiteral("yyyyMMddHHmmss")));
}

Result<QString> RestoreService::restoreFrom(const QString &backupFile, const sqlitecopy::Progress &progress)
{
    const QString working = BackupService(m_ctx).workingFile();
    const auto refused = [](const QString &why) {
        return Status::failure(why + QStringLiteral("\n当前的数据没有改动。"));
    };
    if (backupFile.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据保存路径不能为空!"));
    if (Database::isServer(m_ctx.connectionName))
        return restoreOnServer(backupFile, progress);
    if (QFileInfo(backupFile).canonicalFilePath() == QFileInfo(working).canonicalFilePath())
        return refused(
            QStringLiteral("所选文件“%1”就是正在使用的数据库文件，不能用它来恢复。").arg(shown(backupFile)));
    const auto version = sqlitecopy::checkOurDatabase(backupFile, Database::knownVersion());
    if (!version)
        return refused(version.error());

    // The last backup stays the last backup: the restored file carries its own older record.
    LastBackup last;
    if (m_ctx.db().isOpen())
        if (auto r = BackupService(m_ctx).lastBackup(); r)
            last = r.value();

    const QString safety = safetyCopyPath();
    // The connection stays (windows' queries keep a valid driver to clear); only its file is closed.
    Database::suspend(m_ctx.connectionName);
    const auto reopen = [&]() -> Status {
        return QSqlDatabase::contains(m_ctx.connectionName) ? Database::resume(m_ctx.connectionName)
                                                            : Database::open(working, m_ctx.connectionName);
    };
    const auto abandon = [&](const QString &why) -> Status {
        QFile::remove(safety);
        const Status s = reopen();
        return Status::failure(why + QStringLiteral("\n当前的数据没有改动。") +
                               (s ? QString() : QLatin1Char('\n') + s.error()));
    };
    // A journal left by an unfinished write belongs to the working file; under a replaced file it
    // would be played back into the wrong data.
    for (const char *suffix : {"-journal", "-wal"})
        if (QFileInfo::exists(working + QLatin1String(suffix)))
            return abandon(QStringLiteral("数据库文件还有没有完成的写入（%1），请重新启动程序后再恢复。")
                               .arg(shown(working + QLatin1String(suffix))));
    if (QFileInfo::exists(working))
        if (!QFile::copy(working, safety))
            return abandon(
                QStringLiteral("不能保存当前数据的安全副本“%1”，请检查磁盘空间。").arg(shown(safety)));

    Status copied = Status::success();
    {
        sqlitecopy::ReadOnlyFile source(backupFile);
        copied = source.handle()
                     ? sqlitecopy::copyChecked(source.handle(), working, version.value(), progress)
                     : Status::failure(source.error());
    }
    if (!copied)
        return abandon(QStringLiteral("从“%1”恢复失败：%2。").arg(shown(backupFile), copied.error()));

    if (Status opened = reopen(); !opened) {
        const QString why = QStringLiteral("恢复的数据库无法打开：%1").arg(opened.error());
        if (Status back = sqlitecopy::replaceFile(safety, working); !back)
            return Status::failure(why +
                                   QStringLiteral("\n放回原来的数据也失败了：%1\n原来的数据保存在“%2”。")
                                       .arg(back.error(), shown(safety)));
        const Status again = reopen();
        return Status::failure(why + QStringLiteral("\n已经放回原来的数据。") +
                               (again ? QString() : QLatin1Char('\n') + again.error()));
    }
    if (Status s = BackupService(m_ctx).keepLastBackup(last); !s)
        return Status::failure(QStringLiteral("数据已经恢复，但写回上次备份的记录失败：") + s.error());
    if (Status s = logRestore(backupFile, safety); !s)
        return s;
    return safety;
}

// The restored data gets the row: the log that was replaced no longer exists.
Status RestoreService::logRestore(const QString &backupFile, const QString &safety) const
{
    if (Status s = auditlog::record(
            m_ctx, auditlog::Kind::Restore, shown(backupFile),
            QStringLiteral("从 %1 恢复；恢复前的数据保存在 %2").arg(shown(backupFile), shown(safety)));
        !s)
        return Status::failure(QStringLiteral("数据已经恢复，但记下这次恢复失败：") + s.error());
    return Status::success();
}

Result<QString> RestoreService::restoreOnServer(const QString &backupFile,
                                                const sqlitecopy::Progress &progress)
{
    const auto refused = [](const QString &why) {
        return Status::failure(why + QStringLiteral("\n当前的数据没有改动。"));
    };
    const auto version = serverdump::check(backupFile, Database::knownVersion());
    if (!version)
        return refused(version.error());
    LastBackup last;
    if (auto r = BackupService(m_ctx).lastBackup(); r)
        last = r.value();
    if (progress)
        progress(1);

    // What the server holds now is dumped first, so that a restore of the wrong backup can be
    // undone by restoring this one.
    // Not in the data folder: on a server that is wherever the program happens to run.
    const QString safetyFolder =
        m_serverSafetyFolder.isEmpty() ? QFileInfo(backupFile).absolutePath() : m_serverSafetyFolder;
    const QString safety =
        QDir(safetyFolder)
            .filePath(QString::fromLatin1(serverdump::FileName) + QStringLiteral(".before-restore-") +
                      m_ctx.now().toString(QStringLiteral("yyyyMMddHHmmss")));
    if (Status s = serverdump::dumpTo(m_ctx.db(), safety); !s)
        return refused(QStringLiteral("不能保存当前数据的安全副本“%1”：%2").arg(shown(safety), s.error()));
    if (Status s = serverdump::restore(m_ctx.db(), backupFile); !s)
        return s;
    // A fresh session on the restored tables, which also upgrades a backup of an older program.
    Database::suspend(m_ctx.connectionName);
    if (Status s = Database::resume(m_ctx.connectionName); !s)
        return Status::failure(
            QStringLiteral("数据已经恢复，但重新连接数据库失败：%1\n恢复前的数据保存在“%2”。")
                .arg(s.error(), shown(safety)));
    if (progress)
        progress(2);
    if (Status s = BackupService(m_ctx).keepLastBackup(last); !s)
        return Status::failure(QStringLiteral("数据已经恢复，但写回上次备份的记录失败：") + s.error());
    if (Status s = logRestore(backupFile, safety); !s)
        return s;
    return safety;
}
