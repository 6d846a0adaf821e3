#pragma once

#include "platform/core/status.h"
#include "store/sqlutil.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The ticks one clerk sets on rows of a table every clerk shares (order lines, notes, ...). They
// live in xzbj under the clerk's session, never in the shared row, so that one clerk's batch never
// takes another's ticks and clearing one's ticks leaves the others'.
class ClerkTicks
{
public:
    // `keyColumn` identifies a row of `table`; `numericKey` when it holds integers.
    ClerkTicks(QSqlDatabase db, QString session, QString table, QString keyColumn, bool numericKey);

    Status set(const QVariant &key, bool ticked) const;
    // Ticks or unticks every row of the table that `where` finds (a condition on the table, its
    // marks bound in `binds`; empty for every row).
    Status setWhere(const QString &where, const sql::Binds &binds, bool ticked) const;
    // Unticks every row this clerk ticked in the table.
    Status clear() const;
    Result<bool> isTicked(const QVariant &key) const;

    // A condition on the table for the rows this clerk ticked; its values go into `binds`.
    QString condition(sql::Binds *binds) const;
    // 1 for a row this clerk ticked, else 0: the 选择 a list shows.
    QString column(sql::Binds *binds) const;

    const QString &session() const { return m_session; }

private:
    QString keyText() const;
    sql::Binds ownBinds(const QString &suffix) const;

    QSqlDatabase m_db;
    QString m_session;
    QString m_table;
    QString m_key;
    bool m_numericKey;
};
