/*
 * Keeps a clerk's ticks on the rows of one table in xzbj, keyed by session, table name and the
 * row's key as text. It also builds the SQL fragments a list's query embeds to filter on ticks or
 * to show a tick column. Binds carry suffixes ("c", "l", "2"), so condition() and column() can sit
 * in the same statement without their placeholders clashing.
 */
#include "store/clerkticks.h"

#include "store/clerkscratch.h"

ClerkTicks::ClerkTicks(QSqlDatabase db, QString session, QString table, QString keyColumn, bool numericKey)
    : m_db(std::move(db)), m_session(std::move(session)), m_table(std::move(table)),
      m_key(std::move(keyColumn)), m_numericKey(numericKey)
{
}

QString ClerkTicks::keyText() const
{
    const QString key = m_table + QLatin1Char('.') + m_key;
    // Keys are stored as text (key.toString()), so a numeric key column is cast to text to compare
    // with them.
    return m_numericKey ? QStringLiteral("CAST(%1 AS TEXT)").arg(key) : key;
}

sql::Binds ClerkTicks::ownBinds(const QString &suffix) const
{
    return {{QStringLiteral(":tks") + suffix, m_session}, {QStringLiteral(":tkt") + suffix, m_table}};
}

QString ClerkTicks::condition(sql::Binds *binds) const
{
    binds->insert(ownBinds(QStringLiteral("c")));
    const QString key = m_table + QLatin1Char('.') + m_key;
    // The key column keeps its index: the few ticked keys are turned into its type, not every row's
    // key into text.
    const QString ticked =
        m_numericKey ? QStringLiteral("CAST(xzbj.键 AS INTEGER)") : QStringLiteral("xzbj.键");
    return QStringLiteral("%1 IN (SELECT %2 FROM xzbj WHERE xzbj.会话 = :tksc AND xzbj.表名 = :tktc)")
        .arg(key, ticked);
}

QString ClerkTicks::column(sql::Binds *binds) const
{
    binds->insert(ownBinds(QStringLiteral("l")));
    // Yields 1 or 0 for each row, comparing the text form of that row's key.
    return QStringLiteral(
               "CASE WHEN EXISTS (SELECT 1 FROM xzbj WHERE xzbj.会话 = :tksl AND xzbj.表名 = :tktl "
               "AND xzbj.键 = %1) THEN 1 ELSE 0 END")
        .arg(keyText());
}

// Unticking deletes the row. Ticking inserts only when the key is absent, so a repeated tick
// leaves a single row; the subquery uses second copies of the same values under the "2" names.
Status ClerkTicks::set(const QVariant &key, bool ticked) const
{
    sql::Binds binds = ownBinds({});
    binds.insert(QStringLiteral(":tkk"), key.toString());
    if (!ticked)
        return sql::run(
            m_db, QStringLiteral("DELETE FROM xzbj WHERE 会话 = :tks AND 表名 = :tkt AND 键 = :tkk"), binds);
    binds.insert(ownBinds(QStringLiteral("2")));
    binds.insert(QStringLiteral(":tkk2"), key.toString());
    binds.insert(QStringLiteral(":tkn"), clerkscratch::stamp());
    return sql::run(
        m_db,
        QStringLiteral("INSERT INTO xzbj (会话, 表名, 键, 建立时间) SELECT :tks, :tkt, :tkk, :tkn "
                       "WHERE NOT EXISTS (SELECT 1 FROM xzbj WHERE 会话 = :tks2 AND 表名 = :tkt2 "
                       "AND 键 = :tkk2)"),
        binds);
}

Status ClerkTicks::setWhere(const QString &where, const sql::Binds &binds, bool ticked) const
{
    // An empty or blank condition means every row of the table: "" becomes "1 = 1".
    const QString found = where.trimmed().isEmpty() ? QStringLiteral("1 = 1") : where;
    sql::Binds all = binds;
    all.insert(ownBinds({}));
    if (!ticked)
        return sql::run(m_db,
                        QStringLiteral("DELETE FROM xzbj WHERE 会话 = :tks AND 表名 = :tkt AND 键 IN "
                                       "(SELECT %1 FROM %2 WHERE %3)")
                            .arg(keyText(), m_table, found),
                        all);
    all.insert(ownBinds(QStringLiteral("2")));
    all.insert(QStringLiteral(":tkn"), clerkscratch::stamp());
    // Keys of matching rows that are already ticked are skipped, so no duplicates are made.
    return sql::run(m_db,
                    QStringLiteral("INSERT INTO xzbj (会话, 表名, 键, 建立时间) SELECT :tks, :tkt, %1, :tkn "
                                   "FROM %2 WHERE (%3) AND NOT EXISTS (SELECT 1 FROM xzbj WHERE "
                                   "xzbj.会话 = :tks2 AND xzbj.表名 = :tkt2 AND xzbj.键 = %1)")
                        .arg(keyText(), m_table, found),
                    all);
}

Status ClerkTicks::clear() const
{
    return sql::run(m_db, QStringLiteral("DELETE FROM xzbj WHERE 会话 = :tks AND 表名 = :tkt"), ownBinds({}));
}

Result<bool> ClerkTicks::isTicked(const QVariant &key) const
{
    sql::Binds binds = ownBinds({});
    binds.insert(QStringLiteral(":tkk"), key.toString());
    auto found = sql::scalar(
        m_db, QStringLiteral("SELECT 1 FROM xzbj WHERE 会话 = :tks AND 表名 = :tkt AND 键 = :tkk"), binds);
    if (!found)
        return found.status();
    // No row gives an invalid QVariant, which means not ticked.
    return found.value().isValid();
}
