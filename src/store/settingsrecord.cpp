/*
 * Loads the first row of 销货单位 by 中文简称 and answers column reads from that copy; a failed query or
 * an empty table leaves the record empty, so isValid() is false and every read gives an empty
 * value.
 */
#include "store/settingsrecord.h"

#include "platform/sql/sqldialect.h"

#include <QSqlQuery>

SettingsRecord SettingsRecord::load(const QSqlDatabase &db)
{
    SettingsRecord out;
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    if (q.exec(QStringLiteral("SELECT * FROM 销货单位 ORDER BY 中文简称")) && q.next())
        out.m_record = q.record();
    return out;
}

QString SettingsRecord::text(const QString &column) const
{
    return m_record.value(column).toString();
}

bool SettingsRecord::flag(const QString &column) const
{
    return m_record.value(column).toInt() != 0;
}

QByteArray SettingsRecord::blob(const QString &column) const
{
    return m_record.value(column).toByteArray();
}
