/*
 * Reads and edits the option lists: categories in zllb and their values in ZLMC, joined on the zid
 * column. Readers return plain string lists and treat a failed query as an empty list. Writers go
 * through TableRowWriter, keyed on zid or id, and return the stored row or a Status.
 * deleteCategory removes the values before the category inside one Transaction, and undoes both
 * through rolledBack on any failure.
 */
#include "store/optionlists.h"

#include "platform/sql/sqldialect.h"

#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace optionlists
{

QStringList values(const QSqlDatabase &db, const QString &category, bool ordered)
{
    QString text =
        QStringLiteral("SELECT DISTINCT ZLMC.名称 FROM zllb INNER JOIN ZLMC ON zllb.zid = ZLMC.ZID "
                       "WHERE zllb.资料类别 = :cat");
    if (ordered)
        text += QStringLiteral(" ORDER BY ZLMC.名称");
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    q.prepare(text);
    q.bindValue(QStringLiteral(":cat"), category);
    QStringList out;
    // A failed prepare or exec is not reported: the caller gets an empty list, just as for a
    // category with no values.
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList pickList(const QSqlDatabase &db, const QString &category)
{
    QStringList out = values(db, category, true);
    // Names made only of blanks are dropped after sorting, so "  " never becomes a pickable empty
    // entry.
    out.removeIf([](const QString &v) { return v.trimmed().isEmpty(); });
    return out;
}

QStringList cartonCategories(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    QStringList out;
    // A formula row whose category was never typed gives no category to pick.
    if (q.exec(QStringLiteral("SELECT DISTINCT 纸箱类别 FROM gs ORDER BY 纸箱类别 DESC")))
        while (q.next())
            if (const QString name = q.value(0).toString(); !name.trimmed().isEmpty())
                out << name;
    return out;
}

Result<QVariantMap> writeCategory(const QSqlDatabase &db, const QVariantMap &fields, bool isNew)
{
    return TableRowWriter(db, QStringLiteral("zllb"), QStringLiteral("zid")).write(fields, isNew);
}

Result<QVariantMap> writeValue(const QSqlDatabase &db, const QVariantMap &fields, bool isNew)
{
    return TableRowWriter(db, QStringLiteral("ZLMC"), QStringLiteral("id")).write(fields, isNew);
}

Status deleteValue(const QSqlDatabase &db, const QVariant &id)
{
    return TableRowWriter(db, QStringLiteral("ZLMC"), QStringLiteral("id")).remove(id);
}

Status deleteCategory(const QSqlDatabase &db, const QVariant &zid)
{
    const QString what = QStringLiteral("删除资料类别");
    Transaction tx(db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    const sql::Binds binds{{QStringLiteral(":zid"), zid}};
    // Values go first and the category second, both bound to the same :zid. If either delete fails
    // the transaction is rolled back, so neither table loses rows alone.
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM ZLMC WHERE ZID = :zid"), binds); !s)
        return rolledBack(what, s);
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM zllb WHERE zid = :zid"), binds); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return Status::success();
}

} // namespace optionlists
