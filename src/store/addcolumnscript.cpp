#include "store/addcolumnscript.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace addcolumnscript
{

QString forDatabase(const QSqlDatabase &db, const QString &script)
{
    if (!db.driverName().startsWith(QLatin1String("QSQLITE")))
        return script;
    static const QRegularExpression adding(
        QStringLiteral(
            "^\\s*ALTER\\s+TABLE\\s+(\\S+)\\s+ADD\\s+COLUMN\\s+IF\\s+NOT\\s+EXISTS\\s+(\\S+)(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines = script.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Only a whole line can match, so a statement spread over several lines passes through
        // unchanged.
        const auto m = adding.match(line);
        if (!m.hasMatch())
            continue;
        bool present = false;
        QSqlQuery q(db);
        // Table names come from our own scripts, never from the user.
        if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(m.captured(1))))
            while (q.next())
                present = present || q.value(1).toString().compare(m.captured(2), Qt::CaseInsensitive) == 0;
        // captured(3) keeps the rest of the line, such as the type and default, in the rewritten
        // statement.
        line = present ? QString()
                       : QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3")
                             .arg(m.captured(1), m.captured(2), m.captured(3));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace addcolumnscript
