/*
 * Turns English system failures into Chinese messages while keeping the original text. cause
 * returns the sentence of the first entry in the ordered list with a phrase that raw contains.
 * told joins that sentence to aside's marked copy of the original. shown later takes each marked
 * original out again as a detail. It also drops a bracket or colon that held only that original,
 * and lists each distinct detail once, so one failure wrapped by several layers shows once under
 * details.
 */
#include "platform/core/systemerror.h"

#include <QStringList>

namespace systemerror
{

namespace
{

// Unicode's interlinear annotation marks: meant for text carried inside text, never typed.
constexpr QChar Open(0xFFF9);
constexpr QChar Close(0xFFFB);

struct Cause {
    QStringList phrases; // any of them, letter case ignored
    QString sentence;
};

// The list is built once, on the first call.
const QList<Cause> &causes()
{
    // The first match wins: "could not write … No space left on device" is a full disk, not a
    // lost connection.
    static const QList<Cause> list = {
        {{QStringLiteral("database or disk is full"), QStringLiteral("No space left on device"),
          QStringLiteral("disk full"), QStringLiteral("disk is full"),
          QStringLiteral("could not extend file")},
         QStringLiteral("磁盘已满，请腾出磁盘空间后再试")},
        {{QStringLiteral("Read-only file system"), QStringLiteral("readonly database"),
          QStringLiteral("read-only database")},
         QStringLiteral("文件或文件夹是只读的，不能写入")},
        {{QStringLiteral("database disk image is malformed"), QStringLiteral("file is not a database"),
          QStringLiteral("file is encrypted or is not a database"), QStringLiteral("database corruption"),
          QStringLiteral("invalid page header")},
         QStringLiteral("数据库文件已损坏")},
        {{QStringLiteral("Is a directory")}, QStringLiteral("这是一个文件夹，不是文件")},
        {{QStringLiteral("database is locked"), QStringLiteral("database table is locked"),
          QStringLiteral("database is busy"), QStringLiteral("could not obtain lock"),
          QStringLiteral("lock timeout")},
         QStringLiteral("数据库正被其他程序占用，请稍后再试")},
        {{QStringLiteral("server closed the connection unexpectedly"),
          QStringLiteral("no connection to the server"), QStringLiteral("terminating connection"),
          QStringLiteral("connection not open"), QStringLiteral("could not receive data from server"),
          QStringLiteral("could not send data to server"), QStringLiteral("SSL SYSCALL error"),
          QStringLiteral("Connection reset by peer"), QStringLiteral("connection to server was lost")},
         QStringLiteral("与服务器的连接断开了，请检查网络后再试")},
        {{QStringLiteral("Connection refused"), QStringLiteral("could not connect to server"),
          QStringLiteral("could not translate host name"), QStringLiteral("No route to host"),
          QStringLiteral("timeout expired"), QStringLiteral("Connection timed out")},
         QStringLiteral("连接不上服务器：服务器没有运行、地址不对或网络不通")},
        // The server's refusal of a table names the object; a file system's does not.
        {{QStringLiteral("permission denied for")}, QStringLiteral("数据库用户没有这项操作的权限")},
        {{QStringLiteral("Permission denied"), QStringLiteral("Operation not permitted"),
          QStringLiteral("Access is denied")},
         QStringLiteral("没有读写这个文件或文件夹的权限")},
        {{QStringLiteral("No such file or directory")}, QStringLiteral("文件或文件夹不存在")},
        {{QStringLiteral("unable to open database file")},
         QStringLiteral("打不开数据库文件：文件夹不存在、没有权限或文件被占用")},
    };
    return list;
}

} // namespace

QString cause(const QString &raw)
{
    for (const Cause &c : causes())
        for (const QString &phrase : c.phrases)
            if (raw.contains(phrase, Qt::CaseInsensitive))
                return c.sentence;
    return {};
}

QString aside(const QString &raw)
{
    const QString t = raw.trimmed();
    // A blank original gives no marks at all, so it adds nothing to the details.
    return t.isEmpty() ? QString() : Open + t + Close;
}

QString told(const QString &raw)
{
    const QString c = cause(raw);
    // With no known cause, the raw text stays unmarked, so it remains in the main text that the
    // message box shows.
    return c.isEmpty() ? raw.trimmed() : c + aside(raw);
}

Shown shown(const QString &message)
{
    QString text;
    QStringList details;
    qsizetype at = 0;
    while (at < message.size()) {
        const qsizetype open = message.indexOf(Open, at);
        const qsizetype close = open < 0 ? -1 : message.indexOf(Close, open + 1);
        // Without a closing mark, any stray opening mark is removed so that it does not show in
        // the text.
        if (close < 0) { // no mark, or a message cut short: keep what it has
            text += message.mid(at);
            text.remove(Open);
            break;
        }
        text += message.mid(at, open - at);
        const QString detail = message.mid(open + 1, close - open - 1);
        // The same original wrapped again by an outer layer is listed only once.
        if (!details.contains(detail))
            details << detail;
        at = close + 1;
        // A bracket or a colon that held only the original text goes with it.
        const QString rest = message.mid(at);
        const QString before = text.trimmed();
        // For example, "保存失败（" followed by a marked original and "）" becomes "保存失败", and the
        // closing bracket is skipped.
        if ((before.endsWith(QChar(0xFF08)) && rest.startsWith(QChar(0xFF09))) ||
            (before.endsWith(QLatin1Char('(')) && rest.startsWith(QLatin1Char(')')))) {
            text = before.chopped(1);
            ++at;
        } else if ((before.endsWith(QChar(0xFF1A)) || before.endsWith(QLatin1Char(':'))) &&
                   (rest.isEmpty() || rest.startsWith(QLatin1Char('\n')))) {
            text = before.chopped(1);
        }
    }
    return {text.trimmed(), details.join(QLatin1Char('\n'))};
}

} // namespace systemerror
