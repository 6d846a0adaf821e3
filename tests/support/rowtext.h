#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// The rows of `sql` as one text, read row by row so that both databases answer alike: the values of
// a row joined by `columnSep`, the rows by `rowSep`, in the query's order. A real number is written
// as SQLite writes it as text (5.0, 0.8436, 200.65), an empty value as NULL. A failing statement
// gives a text that names it, which no expected value matches.
inline QString rowText(const QSqlDatabase &db, const QString &sql,
                       const QString &columnSep = QStringLiteral("|"),
                       const QString &rowSep = QStringLiteral(","))
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return QStringLiteral("failed: ") + sql + QStringLiteral(": ") + q.lastError().text();
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) {
                row << QStringLiteral("NULL");
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                QString text = QString::number(v.toDouble(), 'g', 15);
                if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
                    !text.contains(QLatin1Char('n')))
                    text += QStringLiteral(".0");
                row << text;
            } else {
                row << v.toString();
            }
        }
        rows << row.join(columnSep);
    }
    return rows.join(rowSep);
}
