/*
 * Reads and writes the gs table of carton formulas. all() streams every row, in 编号 order, into
 * CartonFormula values. save() writes a whole list in one transaction, inserting the rows whose id
 * is 0 and updating the rest, and remove() deletes one row by 编号. The insert and update texts use
 * the same named parameters, built from CartonFormula::CellCount, so bindsOf() serves both.
 */
#include "entry/formulatableservice.h"

#include "entry/cartonformularepository.h"
#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QStringList>

namespace
{

// Parameter name of cell n: n = 3 gives ":a3".
QString cellParam(int n)
{
    return QStringLiteral(":a%1").arg(n);
}

// Binds the category as :lb and each cell n as :a<n>. A cell that is null or has empty text is
// bound as a null QVariant, so an emptied cell is stored as NULL rather than as an empty string;
// every other cell is bound as its text.
sql::Binds bindsOf(const CartonFormula &f)
{
    sql::Binds b{{QStringLiteral(":lb"), f.category}};
    for (int n = 1; n <= CartonFormula::CellCount; ++n) {
        const QVariant &v = f.cell(n);
        b.insert(cellParam(n), v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toString()));
    }
    return b;
}

} // namespace

Result<QList<CartonFormula>> FormulaTableService::all() const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, QStringLiteral("SELECT * FROM gs ORDER BY 编号")); !s)
        return s;
    QList<CartonFormula> out;
    while (q.next())
        out.append(CartonFormulaRepository::fromRecord(q.record()));
    return out;
}

Status FormulaTableService::save(QList<CartonFormula> &rows)
{
    QStringList columns{QStringLiteral("纸箱类别")}, params{QStringLiteral(":lb")},
        sets{QStringLiteral("纸箱类别 = :lb")};
    for (int n = 1; n <= CartonFormula::CellCount; ++n) {
        columns << CartonFormula::cellName(n);
        params << cellParam(n);
        sets << CartonFormula::cellName(n) + QStringLiteral(" = ") + cellParam(n);
    }
    // The dialect wraps the insert in its RETURNING form for 编号, and insertedId() later reads the
    // new 编号 from the executed query.
    const SqlDialect dialect = SqlDialect::of(m_db);
    const QString insert =
        dialect.returning(QStringLiteral("INSERT INTO gs (%1) VALUES (%2)")
                              .arg(columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                          QStringLiteral("编号"));
    const QString update =
        QStringLiteral("UPDATE gs SET %1 WHERE 编号 = :id").arg(sets.join(QLatin1Char(',')));

    // The new ids are copied into rows only after the commit succeeds, so after any failure the
    // caller's new rows still have id 0 and a later save inserts them again.
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(QStringLiteral("保存计算公式"));
    QList<int> newIds;
    for (const CartonFormula &f : rows) {
        QSqlQuery q(m_db);
        sql::Binds b = bindsOf(f);
        if (f.id != 0)
            b.insert(QStringLiteral(":id"), f.id);
        if (Status s = sql::exec(q, f.id == 0 ? insert : update, b); !s)
            return Status::failure(
                QStringLiteral("计算公式没有保存（纸箱类别“%1”）：%2").arg(f.category, s.error()));
        // newIds runs parallel to rows: index i holds the 编号 the database gave an inserted row, or
        // the row's own id for an update.
        newIds.append(f.id == 0 ? dialect.insertedId(q).toInt() : f.id);
    }
    if (!tx.commit())
        return tx.failure(QStringLiteral("保存计算公式"));
    for (int i = 0; i < rows.size(); ++i)
        rows[i].id = newIds[i];
    return Status::success();
}

Status FormulaTableService::remove(int id)
{
    return sql::run(m_db, QStringLiteral("DELETE FROM gs WHERE 编号 = :id"), {{QStringLiteral(":id"), id}});
}
