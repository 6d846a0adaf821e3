/*
 * Turns a PostgreSQL connection error into a Kind and a user message in Chinese. kindOf() matches
 * known English phrases in the server or libpq text. message() puts the headline for that kind
 * first and attaches the server's own words as details through systemerror; split() takes such a
 * message apart again. unsafePasswordFile() checks the permissions of libpq's password file and
 * feeds the NoPassword advice.
 */
#include "store/serverfailure.h"

#include "platform/core/systemerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace serverfailure
{

namespace
{

// Case-insensitive substring test that returns true as soon as one of the phrases appears anywhere
// in the text.
bool hasAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *p : parts)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// An empty host is shown as localhost, so host "" and port 5432 give localhost:5432.
QString where(const ServerAddress &a)
{
    return QStringLiteral("%1:%2").arg(a.host.isEmpty() ? QStringLiteral("localhost") : a.host).arg(a.port);
}

QString headline(Kind kind, const ServerAddress &a, const QString &owner)
{
    switch (kind) {
    case Kind::WrongPassword:
        return QStringLiteral("密码不对：数据库服务器 %1 不接受数据库用户“%2”的这个密码。\n"
                              "请重新输入密码；密码若来自密码文件 ~/.pgpass 或环境变量 PGPASSWORD，"
                              "请改正那里的密码。")
            .arg(where(a), a.user);
    case Kind::NoPassword: {
        QString text = QStringLiteral("数据库服务器 %1 要求数据库用户“%2”的密码，但没有得到密码。\n"
                                      "请在连接时输入密码，或把它写进 libpq 的密码文件 ~/.pgpass"
                                      "（一行：主机:端口:数据库:用户:密码，文件权限必须是 600）。")
                           .arg(where(a), a.user);
        // The chmod hint is added only when the password file exists and others can reach it.
        const QString unsafe = unsafePasswordFile();
        if (!unsafe.isEmpty())
            text += QStringLiteral("\n密码文件 %1 别人也能读取，libpq 因此不用它：请执行 chmod 600 %1。")
                        .arg(unsafe);
        return text;
    }
    case Kind::UnknownDatabase:
        return QStringLiteral("数据库服务器 %1 上没有数据库“%2”。\n"
                              "请检查数据库名（区分大小写）；新的服务器请先在服务器上用 "
                              "trfp --prepare-server 建立数据库。")
            .arg(where(a), a.database);
    case Kind::UnknownUser:
        return QStringLiteral("数据库服务器 %1 上没有数据库用户“%2”。\n"
                              "请检查用户名；新的服务器请先在服务器上用 trfp --prepare-server 建立用户。")
            .arg(where(a), a.user);
    case Kind::Unreachable:
        return QStringLiteral("连接不上数据库服务器 %1。\n"
                              "请检查：服务器是否开机，PostgreSQL 是否在运行，主机名和端口是否正确；"
                              "从其他电脑连接时，服务器的 listen_addresses 要包括它的网络地址，"
                              "防火墙要开放端口 %2。")
            .arg(where(a))
            .arg(a.port);
    case Kind::Refused:
        return QStringLiteral("数据库服务器 %1 拒绝了连接：它的访问规则（pg_hba.conf）不允许数据库用户“%2”"
                              "从这台电脑连接数据库“%3”。\n"
                              "请管理员在服务器的 pg_hba.conf 中加入 trfp --prepare-server 给出的那一行，"
                              "再重新加载 PostgreSQL 的配置。")
            .arg(where(a), a.user, a.database);
    case Kind::NoRightToConnect:
        return QStringLiteral("数据库用户“%1”没有连接数据库“%2”的权限。\n"
                              "请用数据库的所有者（trfp --prepare-server 的 --owner 用户）连接。")
            .arg(a.user, a.database);
    case Kind::NoRightToCreate:
        return QStringLiteral(
                   "数据库“%1”还是空的，但数据库用户“%2”没有在其中建表的权限，程序不能建立它的表。\n"
                   "请用数据库的所有者（trfp --prepare-server 的 --owner 用户）连接。")
            .arg(a.database, a.user);
    case Kind::NoRightToRead:
        return QStringLiteral(
                   "数据库用户“%1”没有使用数据库“%2”中本程序的表的权限（这些表属于用户“%3”）。\n"
                   "每台电脑都请用表的所有者“%3”连接；程序里的用户（管理员、开单员）由程序自己区分。")
            .arg(a.user, a.database, owner);
    // Other falls out of the switch to the general message below, which names the server, database
    // and user.
    case Kind::Other:
        break;
    }
    return QStringLiteral("连接数据库服务器 %1（数据库“%2”，用户“%3”）失败。")
        .arg(where(a), a.database, a.user);
}

} // namespace

Kind kindOf(const QString &text)
{
    // The wording of the reason comes before the wording of the attempt: libpq 14 and later put
    // "connection to server at … failed:" in front of every reason.
    if (hasAny(text, {"password authentication failed"}))
        return Kind::WrongPassword;
    if (hasAny(text, {"no password supplied"}))
        return Kind::NoPassword;
    // Both phrases are needed, because "does not exist" alone also comes with a missing role. The
    // case-sensitive database " prefix tells the two apart.
    if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
        return Kind::UnknownDatabase;
    if (text.contains(QLatin1String("role \"")) && text.contains(QLatin1String("does not exist")))
        return Kind::UnknownUser;
    // pg_hba.conf rejections and peer or ident failures all mean the server's access rules turned
    // this user away.
    if (hasAny(text, {"pg_hba.conf", "Peer authentication failed", "Ident authentication failed"}))
        return Kind::Refused;
    if (hasAny(text, {"permission denied for database"}))
        return Kind::NoRightToConnect;
    // These broad network phrases are checked last, so a reason matched above wins even when the
    // same text also says the connection failed. "No such file or directory" covers a local socket
    // that is not there.
    if (hasAny(text, {"could not connect", "Connection refused", "could not translate host name",
                      "timeout expired", "No route to host", "Network is unreachable",
                      "No such file or directory", "server closed the connection", "Connection timed out"}))
        return Kind::Unreachable;
    // kindOf never chooses NoRightToCreate or NoRightToRead; any text matched by nothing above
    // gives Other.
    return Kind::Other;
}

QString message(Kind kind, const ServerAddress &address, const QString &serverText, const QString &tableOwner)
{
    QString text = headline(kind, address, tableOwner);
    // The server's words go under 详细信息 of the message box, as every system text does.
    return text + systemerror::aside(serverText);
}

Split split(const QString &message)
{
    // Gives back the headline and details as systemerror::shown separates them.
    const systemerror::Shown shown = systemerror::shown(message);
    return {shown.text, shown.details};
}

QString unsafePasswordFile()
{
    // PGPASSFILE overrides the default ~/.pgpass, the same way libpq looks the file up.
    QString file = qEnvironmentVariable("PGPASSFILE");
    if (file.isEmpty())
        file = QDir::home().filePath(QStringLiteral(".pgpass"));
    const QFileInfo info(file);
    if (!info.isFile())
        return QString();
    // Any group or other bit counts, so a file with mode 640 or 604 is reported; only 600 or 400
    // passes.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Returns the absolute path with native separators for the message, or an empty text when the
    // file is safe or missing.
    return (info.permissions() & others) ? QDir::toNativeSeparators(info.absoluteFilePath()) : QString();
}

} // namespace serverfailure
