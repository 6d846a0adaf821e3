#include "maintenance/sqlitecopy.h"

#include "platform/core/filesync.h"
#include "platform/core/systemerror.h"
#include "platform/sql/nativehandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace sqlitecopy
{

namespace
{

// How long a copy waits, in all, for another program's write to finish.
constexpr int BusyWaitMs = 10000;
constexpr int ChunkBytes = 65536;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The cause of a failed SQLite call, in words a clerk can act on, with SQLite's own text after it.
QString cause(int rc, sqlite3 *handle)
{
    QString words;
    switch (rc & 0xff) {
    case SQLITE_FULL:
        words = QStringLiteral("磁盘空间不足");
        break;
    case SQLITE_CANTOPEN:
        words = QStringLiteral("无法建立或打开文件");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        words = QStringLiteral("没有写入权限");
        break;
    case SQLITE_IOERR:
        words = QStringLiteral("读写磁盘出错");
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        words = QStringLiteral("文件已损坏或不是数据库文件");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        words = QStringLiteral("数据库正被其他程序锁定");
        break;
    default:
        words = QStringLiteral("数据库操作失败");
    }
    const char *detail = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    return words + systemerror::aside(QString::fromUtf8(detail));
}

// Every first column of a statement's rows; a failure names its cause.
Result<QStringList> column(sqlite3 *handle, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = cause(rc, handle);
        sqlite3_finalize(stmt);
        return Status::failure(why);
    }
    QStringList out;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        out << (text ? QString::fromUtf8(text) : QString());
    }
    const QString why = rc == SQLITE_DONE ? QString() : cause(rc, handle);
    sqlite3_finalize(stmt);
    if (!why.isEmpty())
        return Status::failure(why);
    return out;
}

// `pragma` is integrity_check (every index against its table, minutes for a large file) or
// quick_check (pages, records and constraints without the index comparison, a fraction of that).
Status checkOk(sqlite3 *handle, const char *pragma)
{
    const auto rows = column(handle, pragma);
    if (!rows)
        return Status::failure(QStringLiteral("完整性检查不能进行：") + rows.error());
    if (rows.value() != QStringList{QStringLiteral("ok")})
        return Status::failure(QStringLiteral("完整性检查没有通过（%1）")
                                   .arg(rows.value().mid(0, 3).join(QStringLiteral("；"))));
    return Status::success();
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Puts `temporary` in the place of `target` in one step, so a reader sees the old file or the new
// one, never a part.
Status renameOver(const QString &temporary, const QString &target)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(temporary), fsPath(target), ec);
    if (ec)
        return Status::failure(
            QStringLiteral("不能用新文件替换“%1”（%2）")
                .arg(shown(target), systemerror::told(QString::fromLocal8Bit(ec.message().c_str()))));
    return Status::success();
}

// A file name beside `target` that nobody else uses, reserved by creating the file empty.
Result<QString> reserveTemporary(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return Status::failure(QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder)));
    QTemporaryFile temporary(QDir(folder).filePath(info.fileName() + QStringLiteral(".XXXXXX.part")));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return Status::failure(
            QStringLiteral("不能在文件夹“%1”中写入文件（%2）")
                .arg(QDir::toNativeSeparators(folder), systemerror::told(temporary.errorString())));
    const QString name = temporary.fileName();
    temporary.close();
    return name;
}

Status syncToDisk(const QString &path)
{
    if (const QString why = filesync::flush(path); !why.isEmpty())
        return Status::failure(
            QStringLiteral("不能把副本“%1”写入磁盘（%2）").arg(shown(path), systemerror::told(why)));
    return Status::success();
}

void removeTemporary(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

sqlite3 *handleOf(const QSqlDatabase &db)
{
    return nativehandle::sqlite(db);
}

ReadOnlyFile::ReadOnlyFile(const QString &path)
{
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        m_error = cause(rc, m_handle);
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
}

ReadOnlyFile::~ReadOnlyFile()
{
    sqlite3_close(m_handle);
}

int schemaVersion(sqlite3 *handle)
{
    const auto has =
        column(handle, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!has || has.value().isEmpty())
        return 0;
    const auto version = column(handle, "SELECT MAX(version) FROM schema_version");
    return version && !version.value().isEmpty() ? version.value().constFirst().toInt() : 0;
}

Result<int> checkOurDatabase(const QString &path, int knownVersion)
{
    const QString name = shown(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return Status::failure(QStringLiteral("找不到文件“%1”。").arg(name));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(
            QStringLiteral("无法读取文件“%1”（%2）。").arg(name, systemerror::told(f.errorString())));
    if (f.read(16) != QByteArray("SQLite format 3\0", 16))
        return Status::failure(QStringLiteral("文件“%1”不是数据库文件，不能用来恢复。").arg(name));
    f.close();

    ReadOnlyFile file(path);
    if (!file.handle())
        return Status::failure(QStringLiteral("无法打开文件“%1”：%2。").arg(name, file.error()));
    if (Status s = checkOk(file.handle(), "PRAGMA integrity_check"); !s)
        return Status::failure(QStringLiteral("文件“%1”已损坏，不能用来恢复：%2。").arg(name, s.error()));

    static const char *const ourTables[] = {"schema_version", "shd",       "shdsp", "cust", "cust_sp", "sp",
                                            "djno",           "usertable", "bktime"};
    const auto tables = column(file.handle(), "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables)
        return Status::failure(QStringLiteral("无法读取文件“%1”：%2。").arg(name, tables.error()));
    for (const char *table : ourTables)
        if (!tables.value().contains(QString::fromLatin1(table)))
            return Status::failure(QStringLiteral("文件“%1”不是本程序的数据库，不能用来恢复。").arg(name));
    const int version = schemaVersion(file.handle());
    if (version < 1)
        return Status::failure(QStringLiteral("文件“%1”不是本程序的数据库，不能用来恢复。").arg(name));
    if (version > knownVersion)
        return Status::failure(
            QStringLiteral(
                "文件“%1”由较新版本的程序建立（数据库版本 %2，本程序只支持到版本 %3），不能用来恢复。")
                .arg(name)
                .arg(version)
                .arg(knownVersion));
    return version;
}

Status copyChecked(sqlite3 *source, const QString &target, int expectedVersion, const Progress &progress,
                   const char *vfs)
{
    if (!source)
        return Status::failure(QStringLiteral("数据库没有打开"));
    const auto reserved = reserveTemporary(target);
    if (!reserved)
        return reserved.status();
    const QString temporary = reserved.value();
    // The copy may be read by whoever may read the original (a temporary file starts private).
    if (const char *from = sqlite3_db_filename(source, "main"); from && *from)
        QFile::setPermissions(temporary, QFileInfo(QFile::decodeName(from)).permissions());

    sqlite3 *dest = nullptr;
    const auto fail = [&](const QString &why) {
        sqlite3_close(dest);
        removeTemporary(temporary);
        return Status::failure(why);
    };
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc != SQLITE_OK)
        return fail(cause(rc, dest));

    // Nobody reads the temporary file before it is checked and renamed, and a copy cut off is
    // thrown away: each step of the copy goes in without a journal and without waiting for the
    // disk, and the whole file is synced once before the rename.
    sqlite3_exec(dest, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        return fail(cause(sqlite3_errcode(dest), dest));
    const auto pageSizeRows = column(source, "PRAGMA page_size");
    const qint64 pageSize = std::max(512, pageSizeRows && !pageSizeRows.value().isEmpty()
                                              ? pageSizeRows.value().constFirst().toInt()
                                              : 4096);
    const auto pageCountRows = column(source, "PRAGMA page_count");
    const qint64 pages = pageCountRows && !pageCountRows.value().isEmpty()
                             ? pageCountRows.value().constFirst().toLongLong()
                             : 0;
    // Steps of 64 KiB, or of a hundredth of a large file: each step takes and leaves the source's
    // lock, which costs more than the copying for tens of thousands of small steps.
    const int pagesPerStep = int(std::max<qint64>(ChunkBytes / pageSize, pages / 100));
    int shown = 0;
    const auto report = [&](int value) {
        if (progress && value > shown)
            progress(shown = value);
    };
    int waited = 0;
    qint64 copiedPages = pages;
    // Between steps the source is not locked: another connection's commit makes the next step start
    // the copy again, so what is copied is always one committed state of the whole file.
    for (;;) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            waited = 0;
            copiedPages = sqlite3_backup_pagecount(backup);
            const qint64 done = copiedPages - sqlite3_backup_remaining(backup);
            report(int(done * pageSize / ChunkBytes));
            if (rc == SQLITE_DONE)
                break;
        } else if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < BusyWaitMs) {
            waited += sqlite3_sleep(20);
        } else {
            break;
        }
    }
    const int stepRc = rc;
    rc = sqlite3_backup_finish(backup);
    if (stepRc != SQLITE_DONE)
        return fail(cause(stepRc, dest));
    if (rc != SQLITE_OK)
        return fail(cause(rc, dest));

    // A copy made by SQLite's own backup holds the source's pages as they are: the quick check
    // finds a page that went wrong on the way; the full check runs when a backup is restored.
    if (Status s = checkOk(dest, "PRAGMA quick_check"); !s)
        return fail(QStringLiteral("写出的副本%1").arg(s.error()));
    if (const int version = schemaVersion(dest); version != expectedVersion)
        return fail(QStringLiteral("写出的副本数据库版本是 %1，应为 %2").arg(version).arg(expectedVersion));
    rc = sqlite3_close(dest);
    dest = nullptr;
    if (rc != SQLITE_OK)
        return fail(cause(rc, nullptr));
    if (Status s = syncToDisk(temporary); !s)
        return fail(s.error());
    const int copied = int(copiedPages * pageSize / ChunkBytes);
    report(copied + 1);
    if (Status s = renameOver(temporary, target); !s)
        return fail(s.error());
    report(copied + 2);
    return Status::success();
}

Status replaceFile(const QString &from, const QString &target)
{
    const auto reserved = reserveTemporary(target);
    if (!reserved)
        return reserved.status();
    const QString temporary = reserved.value();
    QFile::remove(temporary);
    QFile source(from);
    if (!source.copy(temporary)) {
        const QString why = systemerror::told(source.errorString());
        removeTemporary(temporary);
        return Status::failure(QStringLiteral("复制“%1”失败（%2）").arg(shown(from), why));
    }
    if (Status s = renameOver(temporary, target); !s) {
        removeTemporary(temporary);
        return s;
    }
    return Status::success();
}

} // namespace sqlitecopy
