#include "masterdata/newrowsimport.h"

#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace newrowsimport
{

QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(":f%1").arg(i);
    return list.join(QStringLiteral(", "));
}

Result<Outcome> insert(QSqlDatabase db, const Statements &st, const QList<QVariantList> &rows,
                       const Progress &progress)
{
    Transaction tx(db);
    if (!tx.active())
        return rolledBack(st.what, Status::failure(tx.error()));
    QSqlQuery exists(db);
    QSqlQuery insert(db);
    if (!exists.prepare(st.exists))
        return rolledBack(st.what, Status::failure(sql::failure(st.what, exists.lastError().text())));
    if (!insert.prepare(st.insert))
        return rolledBack(st.what, Status::failure(sql::failure(st.what, insert.lastError().text())));
    Outcome outcome;
    const int total = int(rows.size());
    for (int r = 0; r < total; ++r) {
        const QVariantList &row = rows.at(r);
        exists.bindValue(QStringLiteral(":key"), row.at(st.keyIndex));
        if (!exists.exec())
            return rolledBack(st.what, Status::failure(sql::failure(st.what, exists.lastError().text())));
        const bool found = exists.next();
        exists.finish();
        if (found) {
            ++outcome.skipped;
        } else {
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(QStringLiteral(":f%1").arg(i), row.at(i));
            if (!insert.exec())
                return rolledBack(st.what,
                                  Status::failure(sql::failure(QStringLiteral("第%1行").arg(r + st.firstRow),
                                                               insert.lastError().text())));
            ++outcome.added;
        }
        if (progress)
            progress(r + 1, total);
    }
    if (!tx.commit())
        return rolledBack(st.what, Status::failure(tx.error()));
    return outcome;
}

} // namespace newrowsimport
