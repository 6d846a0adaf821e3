/*
 * Recomputes the derived columns of a cust_sp line held as a column-name map. recompute() looks up
 * the formula of the line's 类别. With none it only refreshes 金额 from 平方价, 数量 and 单位数量; with one it
 * passes the dimensions, 售价 and quantities to ComputeCartonLine, with the settings' price decimals
 * and the customer's allowances. recomputeStored() loads one stored line joined to its customer,
 * runs recompute() on it and writes back only the computed columns whose values changed.
 */
#include "entry/linecalculator.h"

#include "platform/sql/sqldialect.h"

#include "entry/cartonformularepository.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace
{

// Looks the column up by a UTF-16 literal name, so a key that is missing from the map reaches
// sql::num as an invalid QVariant.
double number(const QVariantMap &line, const char16_t *column)
{
    return sql::num(line.value(QString::fromUtf16(column)));
}

} // namespace

Status LineCalculator::recompute(QVariantMap &line, const QString &customerName,
                                 const CustomerAllowances &customer) const
{
    auto formula = CartonFormulaRepository(m_db).forCategory(line.value(QStringLiteral("类别")).toString());
    // A failed formula lookup returns before the line is touched.
    if (!formula)
        return formula.status();

    // No formula for this category: 金额 is written only when ComputeLineAmount yields a value, and
    // every other column stays as it was.
    if (!formula.value()) {
        if (auto amount =
                ComputeLineAmount(number(line, u"平方价"), number(line, u"数量"), number(line, u"单位数量")))
            line.insert(QStringLiteral("金额"), *amount);
        return Status::success();
    }

    const CartonLineInput input{number(line, u"长"),   number(line, u"宽"),   number(line, u"高"),
                                number(line, u"售价"), number(line, u"数量"), number(line, u"单位数量")};
    auto values =
        ComputeCartonLine(*formula.value(), input, SettingsRecord::load(m_db).priceDecimals(), customer);
    // A failed computation returns before any insert, so the line keeps all its old values.
    if (!values)
        return values.status();
    line.insert(QStringLiteral("参数1"), values.value().param1);
    line.insert(QStringLiteral("参数2"), values.value().param2);
    line.insert(QStringLiteral("平方价"), values.value().piecePrice);
    // 面积 and 金额 are optional results; when one is absent the line keeps its existing value for
    // that column.
    if (values.value().area)
        line.insert(QStringLiteral("面积"), *values.value().area);
    if (values.value().amount)
        line.insert(QStringLiteral("金额"), *values.value().amount);
    line.insert(QStringLiteral("客户名称"), customerName);
    return Status::success();
}

Status LineCalculator::recomputeStored(int lineId) const
{
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(
            q,
            QStringLiteral("SELECT l.*, c.参数1 AS c_param1, c.参数2 AS c_param2, "
                           "c.客户名称 AS c_name FROM cust_sp l LEFT JOIN cust c ON c.psid = l.psid "
                           "WHERE l.id = :id"),
            {{QStringLiteral(":id"), lineId}});
        !s)
        return s;
    // No row for lineId is reported as a failure, not treated as nothing to do.
    if (!q.next())
        return Status::failure(QStringLiteral("找不到这条送货清单记录。"));
    const QSqlRecord r = q.record();
    QVariantMap line;
    for (int i = 0; i < r.count(); ++i)
        line.insert(r.fieldName(i), r.value(i));
    // The customer's current name from cust wins. When the LEFT JOIN found no customer, c_name is
    // NULL and the name already stored on the line is kept.
    const QString customerName = r.value(QStringLiteral("c_name")).isNull()
                                     ? line.value(QStringLiteral("客户名称")).toString()
                                     : r.value(QStringLiteral("c_name")).toString();
    const CustomerAllowances customer{sql::num(r.value(QStringLiteral("c_param1"))),
                                      sql::num(r.value(QStringLiteral("c_param2")))};
    // A copy taken before recompute, so the changed columns can be found afterwards. The joined
    // c_* columns sit in both copies but are never written.
    const QVariantMap before = line;
    if (Status s = recompute(line, customerName, customer); !s)
        return s;

    static const QStringList computed{QStringLiteral("参数1"),  QStringLiteral("参数2"),
                                      QStringLiteral("平方价"), QStringLiteral("面积"),
                                      QStringLiteral("金额"),   QStringLiteral("客户名称")};
    QStringList sets;
    sql::Binds binds{{QStringLiteral(":id"), lineId}};
    // Each parameter is named by the column's index in computed: a changed 金额 (index 4) is bound
    // as :v4. The names stay unique whatever the column text is.
    for (int i = 0; i < computed.size(); ++i) {
        if (line.value(computed[i]) == before.value(computed[i]))
            continue;
        sets << QStringLiteral("%1 = :v%2").arg(computed[i]).arg(i);
        binds.insert(QStringLiteral(":v%1").arg(i), line.value(computed[i]));
    }
    // Nothing changed, so no UPDATE is issued.
    if (sets.isEmpty())
        return Status::success();
    return sql::run(
        m_db, QStringLiteral("UPDATE cust_sp SET %1 WHERE id = :id").arg(sets.join(QStringLiteral(", "))),
        binds);
}
