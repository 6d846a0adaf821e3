#pragma once

#include "support/testdb.h"

#include <QString>

// The test clerk's ticks on shared rows, where the services keep them (xzbj under the session).
namespace clerkmarks
{

// Ticks, for the clerk of `t`, the rows of `table` that `where` finds; `key` names the key column.
inline bool mark(TestDb &t, const QString &table, const QString &key,
                 const QString &where = QStringLiteral("1 = 1"))
{
    return t.exec(
        QStringLiteral("INSERT INTO xzbj (会话, 表名, 键, 建立时间) SELECT :s, :t, CAST(%1 AS TEXT), "
                       "'2024-03-05 10:00:00' FROM %2 WHERE %3")
            .arg(key, table, where),
        {{QStringLiteral(":s"), t.ctx().session}, {QStringLiteral(":t"), table}});
}

inline bool markNotes(TestDb &t, const QString &where = QStringLiteral("1 = 1"))
{
    return mark(t, QStringLiteral("shd"), QStringLiteral("送货单号"), where);
}

// How many rows of `table` the clerk of `t` ticked.
inline int count(TestDb &t, const QString &table)
{
    return t
        .value(QStringLiteral("SELECT COUNT(*) FROM xzbj WHERE 会话 = :s AND 表名 = :t"),
               {{QStringLiteral(":s"), t.ctx().session}, {QStringLiteral(":t"), table}})
        .toInt();
}

} // namespace clerkmarks
