#include "store/serveraddress.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace
{

QString decoded(const QString &part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

} // namespace

Result<ServerAddress> ServerAddress::parse(const QString &url)
{
    // Groups: 1 is the user part before @; 2 is the host, either a bracketed IPv6 literal or text
    // up to /, : or ?; 3 is the optional port digits; 4 is the database path; 5 is the query text.
    static const QRegularExpression form(QStringLiteral(
        "^postgres(?:ql)?://(?:([^@/]*)@)?(\\[[^\\]]*\\]|[^/:?]*)(?::(\\d*))?/([^?]*)(?:\\?(.*))?$"));
    const QString text = url.trimmed();
    const auto m = form.match(text);
    const auto wrong = [&](const QString &why) {
        return Status::failure(
            QStringLiteral("服务器地址“%1”不正确：%2\n格式为 postgresql://用户名@主机:端口/数据库名。")
                .arg(text, why));
    };
    if (!m.hasMatch())
        return wrong(QStringLiteral("无法识别。"));
    ServerAddress a;
    QString userInfo = m.captured(1);
    // A colon in the user part means a password was written, and the address is refused rather
    // than the password dropped.
    if (userInfo.contains(QLatin1Char(':')))
        return wrong(QStringLiteral("密码不能写在地址里（它会留在命令行和设置中），连接时程序会询问密码。"));
    a.user = decoded(userInfo);
    a.host = decoded(m.captured(2));
    if (a.host.startsWith(QLatin1Char('[')) && a.host.endsWith(QLatin1Char(']')))
        a.host = a.host.mid(1, a.host.size() - 2);
    // The port as written in the address or as its ?port= parameter: a number from 1 to 65535.
    const auto portOf = [](const QString &written) {
        bool ok = false;
        const int port = written.toInt(&ok);
        // toInt fails on an empty or non-numeric text, so "" or "abc" gives 0, as does 70000; 0
        // then marks a wrong port.
        return ok && port > 0 && port <= 65535 ? port : 0;
    };
    // An address without a port keeps the default 5432.
    if (!m.captured(3).isEmpty()) {
        a.port = portOf(m.captured(3));
        if (a.port == 0)
            return wrong(QStringLiteral("端口号 %1 不对。").arg(m.captured(3)));
    }
    a.database = decoded(m.captured(4));
    const QUrlQuery query(m.captured(5));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            a.host = value;
        } else if (key == QLatin1String("port")) {
            a.port = portOf(value);
            if (a.port == 0)
                return wrong(QStringLiteral("端口号 %1 不对。").arg(value));
        } else if (key == QLatin1String("user")) {
            a.user = value;
        } else if (key == QLatin1String("password")) {
            return wrong(
                QStringLiteral("密码不能写在地址里（它会留在命令行和设置中），连接时程序会询问密码。"));
        } else {
            return wrong(QStringLiteral("不认识的参数“%1”。").arg(key));
        }
    }
    if (a.database.isEmpty())
        return wrong(QStringLiteral("缺少数据库名。"));
    if (a.user.isEmpty())
        return wrong(QStringLiteral("缺少用户名。"));
    return a;
}

QString ServerAddress::url() const
{
    const auto enc = [](const QString &s) { return QString::fromUtf8(QUrl::toPercentEncoding(s)); };
    const bool socketFolder = host.startsWith(QLatin1Char('/'));
    QString out = QStringLiteral("postgresql://%1@%2:%3/%4")
                      .arg(enc(user), socketFolder ? QString() : host)
                      .arg(port)
                      .arg(enc(database));
    if (socketFolder)
        out += QStringLiteral("?host=") + enc(host);
    return out;
}

QString ServerAddress::shown() const
{
    return QStringLiteral("%1@%2:%3/%4")
        .arg(user, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port)
        .arg(database);
}
