/*
 * Before a note is reprinted, turns its first print into a stock move. prepare opens a transaction
 * on the context's database, runs takeFirstPrint and commits only when that call actually moved
 * the note. takeFirstPrint changes the status from 未打印 to 已打印, takes the note's stored lines out
 * of stock and writes an audit entry, stopping at the first failure.
 */
#include "records/reprintservice.h"

#include "records/notestamp.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/notestock.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

ReprintService::ReprintService(const AppContext &ctx) : m_ctx(ctx) {}

Result<bool> ReprintService::prepare(const QString &noteNo)
{
    // An empty number is answered false, not as an error: there is nothing to move.
    if (noteNo.isEmpty())
        return false;
    const QString what = QStringLiteral("打印送货单");
    Transaction t(m_ctx.db());
    if (!t.active())
        return t.failure(what);
    const Result<bool> moved = takeFirstPrint(noteNo);
    if (!moved)
        return rolledBack(what, moved.status());
    // Nothing moved because the note was already printed or not found, so the transaction is left
    // without a commit and the print goes ahead unchanged.
    if (!moved.value())
        return false;
    if (!t.commit())
        return t.failure(what);
    return true;
}

Result<bool> ReprintService::takeFirstPrint(const QString &noteNo)
{
    const QSqlDatabase db = m_ctx.db();
    // The status moves first and only from "未打印": a second reprint finds nothing to change and
    // so cannot take the stock twice.
    QVariantMap binds = notestamp::binds(m_ctx);
    binds.insert({{QStringLiteral(":done"), QStringLiteral("已打印")},
                  {QStringLiteral(":wdy"), QStringLiteral("未打印")},
                  {QStringLiteral(":sno"), noteNo}});
    QSqlQuery mark(db);
    if (Status s =
            sql::exec(mark,
                      QStringLiteral("UPDATE shd SET 状态 = :done, %1 WHERE 送货单号 = :sno AND 状态 = :wdy")
                          .arg(notestamp::setTerms()),
                      binds);
        !s)
        return s;
    // Zero rows means the note was not 未打印 or does not exist; this is a plain false rather than a
    // failure, and no stock is taken.
    if (mark.numRowsAffected() != 1)
        return false;
    if (Status s = notestock::takeStored(db, noteNo); !s)
        return s;
    if (Status s = auditlog::record(m_ctx, auditlog::Kind::NoteStatus, noteNo,
                                    QStringLiteral("状态: 未打印 → 已打印；首次打印出库"));
        !s)
        return s;
    return true;
}
