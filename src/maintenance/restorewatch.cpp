#include "maintenance/restorewatch.h"

#include "platform/sql/sqldialect.h"

#include <QSqlQuery>

qint64 RestoreWatch::stamp() const
{
    if (!m_db.isOpen() || !SqlDialect::of(m_db).isServer())
        return 0;
    QSqlQuery q(m_db);
    // A failed read (the connection gone) or a restore still under way is no news yet: the next
    // action reports the connection, the next check the finished restore.
    if (q.exec(QStringLiteral("SELECT to_regclass('schema_version')::oid::bigint")) && q.next() &&
        !q.value(0).isNull())
        return q.value(0).toLongLong();
    return m_seen;
}

void RestoreWatch::settle()
{
    m_seen = stamp();
}

bool RestoreWatch::restoredSince()
{
    const qint64 now = stamp();
    if (now == m_seen)
        return false;
    m_seen = now;
    return true;
}
