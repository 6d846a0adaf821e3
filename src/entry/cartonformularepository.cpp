/*
 * Looks up the gs formula row of a carton category and turns a database record into a
 * CartonFormula, keeping every A-cell either as text or as an empty (null) cell.
 */
#include "entry/cartonformularepository.h"

#include "platform/sql/sqldialect.h"

#include "store/sqlutil.h"

#include <QSqlQuery>

Result<std::optional<CartonFormula>> CartonFormulaRepository::forCategory(const QString &category) const
{
    // An empty category asks nothing of the database and gives no formula rather than an error.
    if (category.isEmpty())
        return std::optional<CartonFormula>();
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, QStringLiteral("SELECT * FROM gs WHERE 纸箱类别 = :zxlb ORDER BY 编号"),
                             {{QStringLiteral(":zxlb"), category}});
        !s)
        return s;
    if (!q.next())
        return std::optional<CartonFormula>();
    return std::optional<CartonFormula>(fromRecord(q.record()));
}

CartonFormula CartonFormulaRepository::fromRecord(const QSqlRecord &record)
{
    CartonFormula f;
    f.id = record.value(QStringLiteral("编号")).toInt();
    f.category = record.value(QStringLiteral("纸箱类别")).toString();
    for (int n = 1; n <= CartonFormula::CellCount; ++n) {
        const QVariant v = record.value(CartonFormula::cellName(n));
        // A non-null value is kept as its text, so a numeric 10000 becomes the string "10000" and
        // later parsing decides whether it is a number; a null stays a null QVariant, the empty
        // cell.
        f.setCell(n, v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    return f;
}
