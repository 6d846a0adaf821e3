/*
 * Changes the status of stored delivery notes (header rows in shd, lines in shdsp) in three ways:
 * one note from a menu command, a scanned barcode, or a batch over the clerk's marked notes. Each
 * UPDATE here appends notestamp's SET terms, so a form holding the note can tell it was written.
 * Each write runs in a transaction together with its audit-log rows. apply() compares fields
 * before and after the change, while the batch path logs every marked row before changing it,
 * using the SELECT templates below. Rights are checked before any question and again in apply().
 * Deletion is limited to "未打印" notes, and that is checked again inside the transaction.
 */
#include "records/notestatusservice.h"

#include "records/notestamp.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/rights.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace
{

// The only status from which a note may be deleted, both singly and in a batch.
const QString Unprinted = QStringLiteral("未打印");
const QString NotUnprintedRefusal = QStringLiteral("送货单不是未打印状态，不能删除送货单!");

// The log rows of notes changed or deleted together, read before the change: number and details.
const QString StatusChangedNotes = QStringLiteral("SELECT 送货单号 AS doc, '状态: ' || COALESCE(状态, '') || "
                                                  "' → ' || :zt AS details FROM shd");
// Besides the status, this logs 已收金额 moving to 总金额, which matches the paid UPDATE that copies 总金额
// into 已收金额. Each template ends at "FROM shd", the caller appends the WHERE clause, and :zt must
// be bound.
const QString PaidNotes =
    QStringLiteral(
        "SELECT 送货单号 AS doc, '状态: ' || COALESCE(状态, '') || ' → ' || :zt || '；已收金额: ' ||"
        " COALESCE(%1, '') || ' → ' || COALESCE(%2, '') AS details FROM shd")
        .arg(auditlog::numberTextSql(QStringLiteral("已收金额")),
             auditlog::numberTextSql(QStringLiteral("总金额")));
// The row is about to vanish, so the log keeps its customer, total and status. deleteNote()
// appends a note-number condition and runBatch() appends the marks plus "状态 = :wdy".
const QString DeletedNotes =
    QStringLiteral("SELECT 送货单号 AS doc, '客户: ' || COALESCE(客户名称, '') || '；总金额: ' ||"
                   " COALESCE(%1, '') || '；状态: ' || COALESCE(状态, '') AS details FROM shd")
        .arg(auditlog::numberTextSql(QStringLiteral("总金额")));

// This is the same text format as the stamp's 修改时间, used for 签回时间.
QString timestamp(const AppContext &ctx)
{
    return ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Holds the status a batch item writes, the right it needs, and the texts to show. BatchDelete has
// no status because it deletes instead, and the Anyone items have no refusal because allowed()
// never refuses them.
struct BatchRule {
    QString status;
    enum Right { Anyone, Manager, ManagerOrFinance } right;
    QString success;
    QString refusal;
};

// Keyed by the batch radio index. An index outside the cases gives an empty rule, but runBatch()
// checks the range before it gets here.
BatchRule batchRule(int item)
{
    switch (item) {
    case NoteStatusService::BatchUnprinted:
        return {QStringLiteral("未打印"), BatchRule::Manager, QStringLiteral("所选送货单已设置为未打印！"),
                QStringLiteral("管理权限用户才能将送货单改为未打印状态,!")};
    case NoteStatusService::BatchPrinted:
        return {QStringLiteral("已打印"), BatchRule::Manager, QStringLiteral("所选送货单已设置为已打印！"),
                QStringLiteral("管理权限用户才能将送货单改为已打印状态,!")};
    case NoteStatusService::BatchSignedBack:
        return {
            QStringLiteral("已签回"), BatchRule::Anyone, QStringLiteral("所选送货单已设置为已签回！"), {}};
    case NoteStatusService::BatchPaid:
        return {QStringLiteral("已收款"), BatchRule::ManagerOrFinance,
                QStringLiteral("所选送货单已设置为已收款！"),
                QStringLiteral("管理、财务权限用户才能将送货单改为已收款状态,!")};
    case NoteStatusService::BatchVoid:
        return {QStringLiteral("已作废"), BatchRule::Manager, QStringLiteral("所选送货单已设置为已作废！"),
                QStringLiteral("管理权限用户才能将送货单改为已作废状态,!")};
    case NoteStatusService::BatchPosted:
        return {QStringLiteral("已过账"), BatchRule::ManagerOrFinance,
                QStringLiteral("所选送货单已设置为已过账！"),
                QStringLiteral("管理、财务权限用户才能将送货单改为已过账状态,!")};
    case NoteStatusService::BatchOutsourced:
        return {
            QStringLiteral("外发单"), BatchRule::Anyone, QStringLiteral("所选送货单已设置为外发单！"), {}};
    case NoteStatusService::BatchDelete:
        return {{}, BatchRule::Anyone, QStringLiteral("所选未打印送货单已删除！"), {}};
    }
    return {};
}

bool allowed(BatchRule::Right right, const Account &account)
{
    switch (right) {
    case BatchRule::Anyone:
        return true;
    case BatchRule::Manager:
        return rights::isManager(account);
    case BatchRule::ManagerOrFinance:
        return rights::isManagerOrFinance(account);
    }
    // Reached only for a value outside the enum, which is then refused.
    return false;
}

} // namespace

// The marks object is built once, from the context's session, so every mark call acts on that
// clerk's own ticks.
NoteStatusService::NoteStatusService(const AppContext &ctx) : m_ctx(ctx), m_marks(marksOf(ctx)) {}

ClerkTicks NoteStatusService::marksOf(const AppContext &ctx)
{
    return ClerkTicks(ctx.db(), ctx.session, QStringLiteral("shd"), QStringLiteral("送货单号"), false);
}

QString NoteStatusService::markColumn(const AppContext &ctx, QVariantMap *binds)
{
    return marksOf(ctx).column(binds);
}

// Unprinted, Printed and Void need a manager. Paid and Posted need a manager or finance.
// SignedBack, Outsourced and Delete need no right; Delete is instead limited by the note's status.
Status NoteStatusService::requireRight(Command command) const
{
    const Account &account = m_ctx.account;
    switch (command) {
    case Command::Unprinted:
        if (!rights::isManager(account))
            return Status::failure(QStringLiteral("管理权限才能将送货单改为未打印状态,!"));
        break;
    case Command::Printed:
        if (!rights::isManager(account))
            return Status::failure(QStringLiteral("管理权限才能将送货单改为已打印状态,!"));
        break;
    case Command::Paid:
        if (!rights::isManagerOrFinance(account))
            return Status::failure(QStringLiteral("管理或财务权限才能将送货单改为已收款状态,!"));
        break;
    case Command::Posted:
        if (!rights::isManagerOrFinance(account))
            return Status::failure(QStringLiteral("管理或财务权限才能将送货单改为已过账状态,!"));
        break;
    case Command::Void:
        if (!rights::isManager(account))
            return Status::failure(QStringLiteral("管理权限用户才能将送货单改为已作废状态,!"));
        break;
    case Command::SignedBack:
    case Command::Outsourced:
    case Command::Delete:
        break;
    }
    return Status::success();
}

Result<QVariant> NoteStatusService::storedStatus(const QString &noteNo) const
{
    return sql::scalar(m_ctx.db(), QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :sno"),
                       {{QStringLiteral(":sno"), noteNo}});
}

// The checks run in order: an empty note number passes without a question, then the right is
// checked, then the stored status is read for Delete only. For example, Delete on an "已打印" note
// fails with NotUnprintedRefusal before the user is asked anything. No other command asks a
// question.
Result<Question> NoteStatusService::confirmationFor(const QString &noteNo, Command command) const
{
    if (noteNo.isEmpty())
        return Question();
    if (Status s = requireRight(command); !s)
        return s;
    if (command != Command::Delete)
        return Question();
    auto status = storedStatus(noteNo);
    if (!status)
        return status.status();
    // An invalid status means no row was found.
    if (!status.value().isValid())
        return Question(); // gone already: apply() finds nothing to delete
    if (status.value().toString() != Unprinted)
        return Status::failure(NotUnprintedRefusal);
    return Question{QStringLiteral("提示信息"), QStringLiteral("您是否真的要删除这笔送货单记录吗?")};
}

Status NoteStatusService::apply(const QString &noteNo, Command command)
{
    if (noteNo.isEmpty())
        return Status::success();
    if (Status s = requireRight(command); !s)
        return s;
    // deleteNote() opens its own transaction and reads the status again.
    if (command == Command::Delete)
        return deleteNote(noteNo);
    // The change and its log row are one transaction; the row says what the note held before.
    const QString what = QStringLiteral("改变送货单状态");
    Transaction t(m_ctx.db());
    if (!t.active())
        return t.failure(what);
    const Result<QVariantMap> before = loggedFields(noteNo);
    if (!before)
        return rolledBack(what, before.status());
    // The note is gone, so nothing is written and the result is success.
    if (before.value().isEmpty())
        return Status::success();
    if (Status s = changeStatus(noteNo, command); !s)
        return rolledBack(what, s);
    const Result<QVariantMap> after = loggedFields(noteNo);
    if (!after)
        return rolledBack(what, after.status());
    // Voiding gets its own log kind. auditlog::changes() words the difference between the two
    // field maps read around the write.
    const auto kind = command == Command::Void ? auditlog::Kind::NoteVoided : auditlog::Kind::NoteStatus;
    if (Status s = auditlog::record(m_ctx, kind, noteNo, auditlog::changes(before.value(), after.value()));
        !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Result<QVariantMap> NoteStatusService::loggedFields(const QString &noteNo) const
{
    // These four columns are the ones any command can change, so the before/after comparison sees
    // every effect.
    auto row =
        sql::rows(m_ctx.db(),
                  QStringLiteral("SELECT 状态, 已收金额, 欠款金额, 签回人员 FROM shd WHERE 送货单号 = :sno"),
                  {{QStringLiteral(":sno"), noteNo}});
    if (!row)
        return row.status();
    return row.value().isEmpty() ? QVariantMap() : row.value().first();
}

Status NoteStatusService::changeStatus(const QString &noteNo, Command command)
{
    const QSqlDatabase db = m_ctx.db();
    // Adds the stamp binds to each statement's own binds, to match the setTerms() placed in its
    // SQL.
    const auto stamped = [this](QVariantMap binds) {
        binds.insert(notestamp::binds(m_ctx));
        return binds;
    };

    auto setStatus = [&](const QString &status) {
        return sql::run(
            db,
            QStringLiteral("UPDATE shd SET 状态 = :zt, %1 WHERE 送货单号 = :sno").arg(notestamp::setTerms()),
            stamped({{QStringLiteral(":zt"), status}, {QStringLiteral(":sno"), noteNo}}));
    };

    switch (command) {
    case Command::Unprinted:
        return setStatus(QStringLiteral("未打印"));
    case Command::Printed:
        return setStatus(QStringLiteral("已打印"));
    case Command::SignedBack:
        return sql::run(db,
                        QStringLiteral("UPDATE shd SET 签回人员 = :qhry, 签回时间 = :qhsj, 状态 = :zt, %1 "
                                       "WHERE 送货单号 = :sno")
                            .arg(notestamp::setTerms()),
                        stamped({{QStringLiteral(":qhry"), m_ctx.account.name},
                                 {QStringLiteral(":qhsj"), timestamp(m_ctx)},
                                 {QStringLiteral(":zt"), QStringLiteral("已签回")},
                                 {QStringLiteral(":sno"), noteNo}}));
    case Command::Paid:
        // For example, total 500 with 200 received and 300 owed becomes 500 received and 欠款金额
        // NULL.
        return sql::run(
            db,
            QStringLiteral("UPDATE shd SET 状态 = :zt, 已收金额 = 总金额, 欠款金额 = NULL, %1 "
                           "WHERE 送货单号 = :sno")
                .arg(notestamp::setTerms()),
            stamped({{QStringLiteral(":zt"), QStringLiteral("已收款")}, {QStringLiteral(":sno"), noteNo}}));
    case Command::Posted:
        return setStatus(QStringLiteral("已过账"));
    case Command::Void:
        return setStatus(QStringLiteral("已作废"));
    case Command::Outsourced:
        return setStatus(QStringLiteral("外发单"));
    // Never reached through apply(), which sends Delete to deleteNote() first.
    case Command::Delete:
        break;
    }
    return Status::success();
}

// A blank scan returns empty text, not a failure. The status checks refuse 已作废, 已签回, 已收款 and 已过账;
// any other status, such as 未打印, 已打印 or 外发单, goes on to the write.
Result<QString> NoteStatusService::signBackScanned(const QString &scanned)
{
    const QString noteNo = scanned.trimmed();
    if (noteNo.isEmpty())
        return QString();
    const QSqlDatabase db = m_ctx.db();
    auto row = sql::rows(db, QStringLiteral("SELECT 状态, 签回人员, 签回时间 FROM shd WHERE 送货单号 = :sno"),
                         {{QStringLiteral(":sno"), noteNo}});
    if (!row)
        return row.status();
    if (row.value().isEmpty())
        return Status::failure(QStringLiteral("送货单 %1 不存在！").arg(noteNo));
    const QVariantMap &note = row.value().first();
    const QString status = sql::field(note, QStringLiteral("状态")).toString();
    const QString signedBack = QStringLiteral("已签回");
    if (status == QStringLiteral("已作废"))
        return Status::failure(QStringLiteral("送货单 %1 已作废，不能签回！").arg(noteNo));
    if (status == signedBack)
        return Status::failure(QStringLiteral("送货单 %1 已签回（%2 %3）！")
                                   .arg(noteNo, sql::field(note, QStringLiteral("签回人员")).toString(),
                                        sql::field(note, QStringLiteral("签回时间")).toString()));
    if (status == QStringLiteral("已收款") || status == QStringLiteral("已过账"))
        return Status::failure(QStringLiteral("送货单 %1 已是%2状态，不必签回！").arg(noteNo, status));

    // The status read above is part of the condition: when another clerk scans the same note in
    // between, only one of the two marks it and the other is told it was signed back already.
    QVariantMap binds{{QStringLiteral(":qhry"), m_ctx.account.name},
                      {QStringLiteral(":qhsj"), timestamp(m_ctx)},
                      {QStringLiteral(":zt"), signedBack},
                      {QStringLiteral(":sno"), noteNo},
                      {QStringLiteral(":old"), status}};
    binds.insert(notestamp::binds(m_ctx));
    const QString what = QStringLiteral("扫码签回");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    QSqlQuery q(db);
    if (Status s =
            sql::exec(q,
                      QStringLiteral("UPDATE shd SET 签回人员 = :qhry, 签回时间 = :qhsj, 状态 = :zt, %1 "
                                     "WHERE 送货单号 = :sno AND 状态 = :old")
                          .arg(notestamp::setTerms()),
                      binds);
        !s)
        return s;
    // Zero rows means the status is no longer the one read above, or the row is gone.
    if (q.numRowsAffected() != 1)
        return Status::failure(QStringLiteral("送货单 %1 已被他人改过状态，请刷新后再扫！").arg(noteNo));
    // The log line comes from the status read earlier, for example "状态: 已打印 → 已签回".
    if (Status s = auditlog::record(m_ctx, auditlog::Kind::NoteStatus, noteNo,
                                    QStringLiteral("状态: %1 → %2").arg(status, signedBack));
        !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return QStringLiteral("送货单 %1 已签回。").arg(noteNo);
}

Status NoteStatusService::deleteNote(const QString &noteNo)
{
    const QSqlDatabase db = m_ctx.db();
    const QString what = QStringLiteral("删除送货单");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    // The status is read again inside the transaction: the note may have been printed since the
    // question was asked.
    auto status = storedStatus(noteNo);
    if (!status)
        return rolledBack(what, status.status());
    // The note is already gone, which counts as success, as it does in confirmationFor().
    if (!status.value().isValid())
        return Status::success();
    if (status.value().toString() != Unprinted)
        return Status::failure(NotUnprintedRefusal);
    const QVariantMap no{{QStringLiteral(":sno"), noteNo}};
    // The note is logged first, while the row still exists, and then its lines in shdsp are
    // removed before the header.
    if (Status s = auditlog::recordEach(db, auditlog::actorOf(m_ctx), auditlog::Kind::NoteDeleted,
                                        DeletedNotes + QStringLiteral(" WHERE 送货单号 = :sno"), no);
        !s)
        return rolledBack(what, s);
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM shdsp WHERE 送货单号 = :sno"), no); !s)
        return rolledBack(what, s);
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM shd WHERE 送货单号 = :sno"), no); !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

// `where` may already carry the failure from building the condition; otherwise its text and binds
// go straight to the marks table.
Status NoteStatusService::setMarks(const Result<BoundSql> &where, bool mark)
{
    if (!where)
        return where.status();
    return m_marks.setWhere(where.value().text, where.value().binds, mark);
}

Status NoteStatusService::markAll(const RecordsFilter &filter)
{
    const RecordsQuery q = RecordsQuery::forDatabase(m_ctx.db());
    return setMarks(q.condition(filter, RecordsQuery::Scope::MarkAll, true), true);
}

Status NoteStatusService::unmarkAll(const QString &smartText)
{
    const RecordsQuery q = RecordsQuery::forDatabase(m_ctx.db());
    RecordsFilter filter;
    filter.smart = smartText;
    // Only the smart text is set, so no date range or other filter narrows which notes are
    // unmarked.
    return setMarks(q.condition(filter, RecordsQuery::Scope::MarkAll, false), false);
}

Status NoteStatusService::batchMark(const RecordsFilter &filter, bool mark)
{
    const RecordsQuery q = RecordsQuery::forDatabase(m_ctx.db());
    return setMarks(q.condition(filter, RecordsQuery::Scope::BatchForm, true), mark);
}

Status NoteStatusService::clearMarks()
{
    return m_marks.clear();
}

Status NoteStatusService::setMark(const QString &noteNo, bool mark)
{
    if (noteNo.isEmpty())
        return Status::success();
    return m_marks.set(noteNo, mark);
}

Result<QString> NoteStatusService::runBatch(int item)
{
    // Any index out of range, including -1 for nothing chosen, clears the marks and returns empty
    // text.
    if (item < BatchUnprinted || item > BatchDelete) {
        if (Status s = clearMarks(); !s)
            return s;
        return QString();
    }
    const BatchRule rule = batchRule(item);
    // A refusal clears the marks as well, before the refusal text is returned.
    if (!allowed(rule.right, m_ctx.account)) {
        if (Status s = clearMarks(); !s)
            return s;
        return Status::failure(rule.refusal);
    }

    const QSqlDatabase db = m_ctx.db();
    const auto stamped = [this](QVariantMap binds) {
        binds.insert(notestamp::binds(m_ctx));
        return binds;
    };
    const QString what = QStringLiteral("批量处理送货单");
    sql::Binds markBinds;
    // This condition and markBinds are used by every statement below, so only the clerk's marked
    // rows are logged, changed or deleted.
    const QString marked = m_marks.condition(&markBinds);
    const auto withMarks = [&](QVariantMap binds) {
        binds.insert(markBinds);
        return binds;
    };
    const auto stampedMarked = [&](QVariantMap binds) { return stamped(withMarks(std::move(binds))); };
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    // The marked notes are logged before the change, while they still show what they held.
    Status s =
        item == BatchDelete
            ? auditlog::recordEach(db, auditlog::actorOf(m_ctx), auditlog::Kind::NoteDeleted,
                                   DeletedNotes + QStringLiteral(" WHERE %1 AND 状态 = :wdy").arg(marked),
                                   withMarks({{QStringLiteral(":wdy"), Unprinted}}))
            : auditlog::recordEach(db, auditlog::actorOf(m_ctx),
                                   item == BatchVoid ? auditlog::Kind::NoteVoided
                                                     : auditlog::Kind::NoteStatus,
                                   (item == BatchPaid ? PaidNotes : StatusChangedNotes) +
                                       QStringLiteral(" WHERE %1").arg(marked),
                                   withMarks({{QStringLiteral(":zt"), rule.status}}));
    // When logging failed, s is false, so -1 skips every write and the code falls through to the
    // rollback below.
    switch (s ? item : -1) {
    case BatchSignedBack:
        s = sql::run(
            db,
            QStringLiteral("UPDATE shd SET 状态 = :zt, 签回人员 = :qhry, 签回时间 = :qhsj, %1 WHERE %2")
                .arg(notestamp::setTerms(), marked),
            stampedMarked({{QStringLiteral(":zt"), rule.status},
                           {QStringLiteral(":qhry"), m_ctx.account.name},
                           {QStringLiteral(":qhsj"), timestamp(m_ctx)}}));
        break;
    case BatchPaid:
        s = sql::run(
            db,
            QStringLiteral("UPDATE shd SET 状态 = :zt, 已收金额 = 总金额, 欠款金额 = NULL, %1 WHERE %2")
                .arg(notestamp::setTerms(), marked),
            stampedMarked({{QStringLiteral(":zt"), rule.status}}));
        break;
    // The lines go first, chosen by a subquery over the same marked 未打印 notes, and then the
    // headers. Marked notes with any other status are left as they are.
    case BatchDelete: {
        QVariantMap wdy{{QStringLiteral(":wdy"), Unprinted}};
        wdy.insert(markBinds);
        s = sql::run(db,
                     QStringLiteral("DELETE FROM shdsp WHERE 送货单号 IN "
                                    "(SELECT shd.送货单号 FROM shd WHERE %1 AND shd.状态 = :wdy)")
                         .arg(marked),
                     wdy);
        if (s)
            s = sql::run(db, QStringLiteral("DELETE FROM shd WHERE %1 AND shd.状态 = :wdy").arg(marked), wdy);
        break;
    }
    case -1:
        break;
    // Covers Unprinted, Printed, Void, Posted and Outsourced, which change only the status and the
    // stamp.
    default:
        s = sql::run(
            db, QStringLiteral("UPDATE shd SET 状态 = :zt, %1 WHERE %2").arg(notestamp::setTerms(), marked),
            stampedMarked({{QStringLiteral(":zt"), rule.status}}));
        break;
    }
    // The marks are cleared inside the same transaction, so a database failure rolls that back too
    // and the marks are kept.
    if (s)
        s = clearMarks();
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return rule.success;
}
