/*
 * Runs PostgreSQL's pg_dump and pg_restore as child processes to write, inspect and put back
 * backups of a server database. Each public call builds the tool's arguments from the connection
 * (host, port, user, and a quoted dbname) and passes them to run, which finds the tool through
 * findTool, hands over the password as PGPASSWORD and collects standard output and the exit code.
 * dump checks the folder and leaves the writing to dumpTo, which fills a uniquely named partial
 * file and replaces the old backup only after pg_dump succeeded. check reads an archive without
 * touching any server, while restore applies one in a single transaction.
 */
#include "maintenance/serverdump.h"

#include "platform/core/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>

namespace serverdump
{

namespace
{

// Absolute path with the platform's own separators, so messages name the file the same way however
// the caller gave it.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Where the connection is, as the tools' options; the password goes into the environment.
QStringList connectionArgs(const QSqlDatabase &db)
{
    // An empty host, a port of 0 or below, or an empty user adds no option, so the tool keeps its
    // own default for that part.
    QStringList args;
    if (!db.hostName().isEmpty())
        args << QStringLiteral("--host=") + db.hostName();
    if (db.port() > 0)
        args << QStringLiteral("--port=") + QString::number(db.port());
    if (!db.userName().isEmpty())
        args << QStringLiteral("--username=") + db.userName();
    // With --no-password a missing or wrong PGPASSWORD makes the tool fail at once instead of
    // waiting for a prompt that nobody can answer.
    args << QStringLiteral("--no-password");
    return args;
}

// The database for the tools' --dbname, which takes a name holding "=" (or starting like a URL) for
// a whole connection string: given as a connection string of its own, the name is only ever a name.
QString databaseArg(const QSqlDatabase &db)
{
    QString name = db.databaseName();
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: the name a'b becomes --dbname=dbname='a\'b'.
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("--dbname=dbname='%1'").arg(name);
}

// exitCode stays -1 when the tool could not start or did not exit normally; any other nonzero code
// also fills error.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString error; // why the tool did not run or failed
};

Run run(const QString &tool, const QStringList &args, const QString &password)
{
    Run r;
    auto path = findTool(tool);
    if (!path) {
        r.error = path.error();
        return r;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty password leaves the environment as inherited, including any PGPASSWORD already set
    // there.
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(path.value(), args);
    if (!p.waitForStarted()) {
        r.error = QStringLiteral("不能运行 %1：%2").arg(tool, systemerror::told(p.errorString()));
        return r;
    }
    // Closing standard input lets the tool see end of input instead of waiting on it.
    p.closeWriteChannel();
    // A timeout of -1 waits as long as the tool runs, so a large dump blocks the caller until it
    // ends.
    p.waitForFinished(-1);
    r.out = p.readAllStandardOutput();
    // A crash counts as exit code -1, so it is reported like any other failure, with standard
    // error as the reason.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (r.exitCode != 0)
        r.error = QStringLiteral("%1 失败：%2")
                      .arg(tool, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return r;
}

} // namespace

// Searches PATH first and only then the versioned folders under /usr/lib/postgresql, newest first.
Result<QString> findTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // Debian keeps the versioned tools beside the server; /usr/bin holds wrappers of them.
        QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The sort is numeric and descending: "15" comes before "9.6", whereas plain text order
        // would try 9.6 first. A folder name that is not a number reads as 0 and is tried last.
        std::sort(versions.begin(), versions.end(),
                  [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
        for (const QString &v : versions) {
            found =
                QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v)});
            if (!found.isEmpty())
                break;
        }
    }
    if (found.isEmpty())
        return Status::failure(
            QStringLiteral("找不到 PostgreSQL 的备份工具 %1，不能备份或恢复服务器上的数据。\n"
                           "请在这台电脑上安装 PostgreSQL 客户端工具（Debian 软件包 "
                           "postgresql-client），再重试。")
                .arg(name));
    return found;
}

Status dump(const QSqlDatabase &db, const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据备份保存路径不能为空!"));
    const QDir dir(folder);
    if (!dir.exists())
        return Status::failure(QStringLiteral("备份文件夹“%1”不存在。").arg(shown(folder)));
    return dumpTo(db, dir.filePath(QString::fromLatin1(FileName)));
}

Status dumpTo(const QSqlDatabase &db, const QString &target)
{
    // A name of its own: another clerk may be dumping into the same folder at this moment.
    QTemporaryFile reserved(target + QStringLiteral(".XXXXXX.part"));
    // The file must outlive this object: pg_dump writes into it and it is renamed afterwards.
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return Status::failure(QStringLiteral("不能在文件夹“%1”中写入文件（%2）。")
                                   .arg(shown(QFileInfo(target).absolutePath()), reserved.errorString()));
    const QString partial = reserved.fileName();
    // The empty file keeps its unique name reserved; it is closed so pg_dump can open and write it
    // itself.
    reserved.close();
    const Run r = run(QStringLiteral("pg_dump"),
                      connectionArgs(db) << QStringLiteral("--format=custom") << QStringLiteral("--no-owner")
                                         << QStringLiteral("--file=") + partial << databaseArg(db),
                      db.password());
    // On failure only the partial file is removed, so an earlier backup under the target name
    // remains.
    if (!r.error.isEmpty()) {
        QFile::remove(partial);
        return Status::failure(QStringLiteral("备份服务器上的数据库失败，原来的备份保持原样。\n") + r.error);
    }
    // The previous backup goes only once the new one is whole.
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(partial);
        return Status::failure(QStringLiteral("不能替换原来的备份“%1”。").arg(shown(target)));
    }
    if (!QFile::rename(partial, target))
        return Status::failure(QStringLiteral("不能写入备份文件“%1”。").arg(shown(target)));
    return Status::success();
}

Result<int> check(const QString &file, int knownVersion)
{
    if (file.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据保存路径不能为空!"));
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("备份文件“%1”不存在。").arg(shown(file)));
    const QString notOurs =
        QStringLiteral("文件“%1”不是本程序服务器数据库的备份，不能用它来恢复。").arg(shown(file));
    // Looking for the tool first gives the message about installing it instead of the "not a
    // backup of this program" answer that a failed run would produce.
    if (auto tool = findTool(QStringLiteral("pg_restore")); !tool)
        return tool.status();
    // --list only reads the archive's table of contents, so no connection options or password are
    // needed.
    const Run list = run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, {});
    if (!list.error.isEmpty())
        return Status::failure(notOurs);
    const QString contents = QString::fromUtf8(list.out);
    // Each of the four tables needs its own TABLE DATA entry. The space after the name stops a
    // longer name from matching, so an entry for shdsp does not count as one for shd.
    for (const char *table : {"schema_version", "shd", "shdsp", "usertable"})
        if (!contents.contains(
                QRegularExpression(QStringLiteral("TABLE DATA \\S+ %1 ").arg(QLatin1String(table)))))
            return Status::failure(notOurs);

    // The recorded version is the one row of schema_version, read from the backup as SQL text.
    const Run data = run(QStringLiteral("pg_restore"),
                         {QStringLiteral("--data-only"), QStringLiteral("--table=schema_version"),
                          QStringLiteral("--file=-"), file},
                         {});
    if (!data.error.isEmpty())
        return Status::failure(notOurs);
    // Matches the COPY header of the dumped SQL and the first data line after it, which holds the
    // version number.
    static const QRegularExpression copied(
        QStringLiteral("COPY \\S*schema_version \\(version\\) FROM stdin;\\n(\\d+)\\n"));
    const auto m = copied.match(QString::fromUtf8(data.out));
    // Without a match the version reads as 0, so the check below refuses the file.
    const int version = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (version < 1)
        return Status::failure(notOurs);
    if (version > knownVersion)
        return Status::failure(
            QStringLiteral("备份“%1”由较新版本的程序建立（数据库版本 %2，本程序只支持到版本 %3），"
                           "请使用新版本的程序恢复。")
                .arg(shown(file))
                .arg(version)
                .arg(knownVersion));
    return version;
}

Status restore(const QSqlDatabase &db, const QString &file)
{
    // --clean with --if-exists drops each object before making it again, with no error when it is
    // absent. --single-transaction together with --exit-on-error makes the first error roll back
    // everything.
    const Run r =
        run(QStringLiteral("pg_restore"),
            connectionArgs(db) << QStringLiteral("--clean") << QStringLiteral("--if-exists")
                               << QStringLiteral("--no-owner") << QStringLiteral("--single-transaction")
                               << QStringLiteral("--exit-on-error") << databaseArg(db) << file,
            db.password());
    if (!r.error.isEmpty())
        return Status::failure(
            QStringLiteral("从“%1”恢复失败，服务器上的数据没有改动。\n%2").arg(shown(file), r.error));
    return Status::success();
}

} // namespace serverdump
