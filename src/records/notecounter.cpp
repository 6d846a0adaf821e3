/*
 * Moves the delivery-note counter in djno on by one, counting NULL as 0.
 */
#include "records/notecounter.h"

#include "store/sqlutil.h"

namespace notecounter
{

Status advance(const QSqlDatabase &db)
{
    return sql::run(db, QStringLiteral("UPDATE djno SET 送货单号 = COALESCE(送货单号, 0) + 1"));
}

} // namespace notecounter
