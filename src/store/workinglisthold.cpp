/*
 * Keeps cust_hold, which has one row per customer (psid) naming the run (session), user, computer,
 * start time and last activity of the clerk holding that customer's working list. take and
 * takeOver go through takeOverOnce in a single transaction. It drops this run's other holds, then
 * tries in order a takeover from a named session, a refresh of this run's own row, and a capture
 * of a free or stale row, and if all fail it reports the holder. poll refreshes and reads, release
 * drops this run's rows, and the claim methods check ownership inside a caller's write. Times are
 * stored as text in StampFormat.
 */
#include "store/workinglisthold.h"

#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QSysInfo>

namespace
{

// Zero-padded fields from the year down make text order match time order, which the `最后活动 <
// :stale` comparison in takeFree relies on.
const QString StampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Rows a statement changed: whether a conditional write found the row it asked for.
Result<bool> changedOne(const QSqlDatabase &db, const QString &text, const sql::Binds &binds)
{
    QSqlQuery q(db);
    if (Status s = sql::exec(q, text, binds); !s)
        return s;
    // An UPDATE whose WHERE matched nothing, or an INSERT skipped by ON CONFLICT DO NOTHING,
    // counts 0 rows and gives false.
    return q.numRowsAffected() > 0;
}

} // namespace

WorkingListHold::WorkingListHold(const AppContext &ctx) : m_ctx(ctx) {}

QString WorkingListHold::stamp(const QDateTime &t) const
{
    return t.toString(StampFormat);
}

QString WorkingListHold::holderText(const Holder &holder)
{
    const QString who = holder.user.isEmpty() ? QStringLiteral("另一位用户") : holder.user;
    // Only the time of day of `since` is shown; the date is dropped.
    return QStringLiteral("%1 正在为该客户开单（%2 起）")
        .arg(who, holder.since.toString(QStringLiteral("HH:mm")));
}

Result<std::optional<WorkingListHold::Holder>> WorkingListHold::holderOf(int psid) const
{
    QSqlQuery q(m_ctx.db());
    if (Status s = sql::exec(q,
                             QStringLiteral("SELECT 用户, 会话, 计算机, 开始时间, 最后活动 FROM cust_hold"
                                            " WHERE psid = :psid"),
                             {{QStringLiteral(":psid"), psid}});
        !s)
        return s;
    // No row means nobody holds the customer.
    if (!q.next())
        return std::optional<Holder>();
    // This run's own row is returned even when it is stale. Another run's row counts as stale past
    // StaleSeconds: with StaleSeconds 90, a row last seen at 10:00:00 is stale from 10:01:31 on.
    Holder h{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
             QDateTime::fromString(q.value(3).toString(), StampFormat),
             QDateTime::fromString(q.value(4).toString(), StampFormat)};
    // A run not heard of for a while has gone: it holds nothing.
    if (h.session != m_ctx.session && h.lastSeen.addSecs(StaleSeconds) < m_ctx.now())
        return std::optional<Holder>();
    return std::optional<Holder>(h);
}

Result<bool> WorkingListHold::touch(int psid) const
{
    // Serves both as a heartbeat and as the "is it mine" test: it is false when the row belongs to
    // another session or does not exist.
    return changedOne(
        m_ctx.db(), QStringLiteral("UPDATE cust_hold SET 最后活动 = :now WHERE psid = :psid AND 会话 = :me"),
        {{QStringLiteral(":now"), stamp(m_ctx.now())},
         {QStringLiteral(":psid"), psid},
         {QStringLiteral(":me"), m_ctx.session}});
}

Result<bool> WorkingListHold::takeFree(int psid) const
{
    const QString now = stamp(m_ctx.now());
    const sql::Binds binds{{QStringLiteral(":psid"), psid},
                           {QStringLiteral(":me"), m_ctx.session},
                           {QStringLiteral(":user"), m_ctx.account.name},
                           {QStringLiteral(":pc"), QSysInfo::machineHostName()},
                           {QStringLiteral(":now"), now}};
    sql::Binds stale = binds;
    // With now at 10:01:30 and StaleSeconds 90, the cutoff is 10:00:00, so a row last active at
    // 09:59:59 is taken over by the UPDATE below.
    stale.insert(QStringLiteral(":stale"), stamp(m_ctx.now().addSecs(-StaleSeconds)));
    auto taken = changedOne(m_ctx.db(),
                            QStringLiteral("UPDATE cust_hold SET 会话 = :me, 用户 = :user, 计算机 = :pc,"
                                           " 开始时间 = :now, 最后活动 = :now"
                                           " WHERE psid = :psid AND 最后活动 < :stale"),
                            stale);
    // A read error or a successful takeover ends here; only "no stale row" goes on to the INSERT,
    // which also finds nothing to do when a live holder's row exists.
    if (!taken || taken.value())
        return taken;
    // Two clerks opening a free customer at once: the key lets one row in, the other finds it.
    return changedOne(m_ctx.db(),
                      QStringLiteral("INSERT INTO cust_hold (psid, 会话, 用户, 计算机, 开始时间, 最后活动)"
                                     " VALUES (:psid, :me, :user, :pc, :now, :now)"
                                     " ON CONFLICT (psid) DO NOTHING"),
                      binds);
}

Result<WorkingListHold::State> WorkingListHold::take(int psid) const
{
    // An empty fromSession skips the takeover branch of takeOverOnce.
    return takeOver(psid, QString());
}

Result<WorkingListHold::State> WorkingListHold::takeOver(int psid, const QString &fromSession) const
{
    // Two clerks taking each other's customer at the same moment lock each other's rows: the
    // server gives one of them up, and that one simply tries again.
    return sql::retried([&] { return takeOverOnce(psid, fromSession); });
}

Result<WorkingListHold::State> WorkingListHold::takeOverOnce(int psid, const QString &fromSession) const
{
    const QSqlDatabase db = m_ctx.db();
    // Every early return below leaves tx active, so its destructor rolls back everything done
    // here, including the deletion of this run's other hold.
    Transaction tx(db);
    if (!tx.active())
        return tx.failure(QStringLiteral("打开客户的送货清单"));
    // One customer at a time: the list this run had before is free for the others.
    if (Status s = sql::run(db, QStringLiteral("DELETE FROM cust_hold WHERE 会话 = :me AND psid <> :psid"),
                            {{QStringLiteral(":me"), m_ctx.session}, {QStringLiteral(":psid"), psid}});
        !s)
        return s;
    State state;
    // The run's own session is not a takeover; it falls through to touch.
    if (!fromSession.isEmpty() && fromSession != m_ctx.session) {
        // Named even when it has gone quiet: the log says whose list it was.
        auto before =
            sql::scalar(db, QStringLiteral("SELECT 用户 FROM cust_hold WHERE psid = :psid AND 会话 = :from"),
                        {{QStringLiteral(":psid"), psid}, {QStringLiteral(":from"), fromSession}});
        if (!before)
            return before.status();
        // The UPDATE matches only while fromSession still holds the row. If the list changed
        // hands, 0 rows change, mine stays false, and the steps below decide.
        auto taken = changedOne(db,
                                QStringLiteral("UPDATE cust_hold SET 会话 = :me, 用户 = :user, 计算机 = :pc,"
                                               " 开始时间 = :now, 最后活动 = :now"
                                               " WHERE psid = :psid AND 会话 = :from"),
                                {{QStringLiteral(":psid"), psid},
                                 {QStringLiteral(":me"), m_ctx.session},
                                 {QStringLiteral(":from"), fromSession},
                                 {QStringLiteral(":user"), m_ctx.account.name},
                                 {QStringLiteral(":pc"), QSysInfo::machineHostName()},
                                 {QStringLiteral(":now"), stamp(m_ctx.now())}});
        if (!taken)
            return taken.status();
        state.mine = taken.value();
        // The log entry is written only when the takeover happened. The previous holder's user was
        // read before the UPDATE, because afterwards the row names this run.
        if (state.mine) {
            auto customer = sql::scalar(db, QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :psid"),
                                        {{QStringLiteral(":psid"), psid}});
            if (!customer)
                return customer.status();
            if (Status s =
                    auditlog::recordTakeover(m_ctx, customer.value().toString(), before.value().toString());
                !s)
                return s;
        }
    }
    // touch, takeFree and holderOf each run only while the list is still not this run's.
    if (!state.mine) {
        auto mine = touch(psid);
        if (!mine)
            return mine.status();
        state.mine = mine.value();
    }
    if (!state.mine) {
        auto free = takeFree(psid);
        if (!free)
            return free.status();
        state.mine = free.value();
    }
    // Not this run's: report who holds it. holderOf's staleness rule can still give no holder.
    if (!state.mine) {
        auto holder = holderOf(psid);
        if (!holder)
            return holder.status();
        state.holder = holder.value();
    }
    // A failed commit also undoes the takeover, its log entry and the release of the earlier hold.
    if (!tx.commit())
        return tx.failure(QStringLiteral("打开客户的送货清单"));
    return state;
}

Result<WorkingListHold::State> WorkingListHold::poll(int psid, bool beat) const
{
    State state;
    // With a beat, a refreshed row ends the poll at once. Without a beat, nothing is written.
    if (beat) {
        auto mine = touch(psid);
        if (!mine)
            return mine.status();
        if (mine.value()) {
            state.mine = true;
            return state;
        }
    }
    auto holder = holderOf(psid);
    if (!holder)
        return holder.status();
    // This run's own row counts as mine here even when it is stale, since holderOf never drops its
    // own session.
    if (holder.value() && holder.value()->session == m_ctx.session)
        state.mine = true;
    else
        state.holder = holder.value();
    return state;
}

Status WorkingListHold::release() const
{
    // Every row of this session goes, whatever the customer; no Transaction is begun here.
    return sql::run(m_ctx.db(), QStringLiteral("DELETE FROM cust_hold WHERE 会话 = :me"),
                    {{QStringLiteral(":me"), m_ctx.session}});
}

Status WorkingListHold::claim(int psid, const QString &refusal) const
{
    auto mine = touch(psid);
    // takeFree is tried only when touch succeeded and found no own row; an error from touch is
    // returned below.
    if (mine && !mine.value())
        mine = takeFree(psid);
    if (!mine)
        return mine.status();
    if (mine.value())
        return Status::success();
    auto holder = holderOf(psid);
    if (!holder)
        return holder.status();
    // The row was there a moment ago; gone now means its clerk let go, so try once more.
    if (!holder.value()) {
        auto again = takeFree(psid);
        if (!again)
            return again.status();
        if (again.value())
            return Status::success();
        // Someone took the list between the two attempts. This is a conflict status, unlike the
        // plain failure below that names the holder.
        return Status::conflict(refusal.arg(QStringLiteral("另一位用户刚开始为该客户开单")));
    }
    return Status::failure(refusal.arg(holderText(*holder.value())));
}

Status WorkingListHold::claimByName(const QString &customerName, const QString &refusal) const
{
    // MIN picks the lowest psid when several customers share the name, and gives NULL when none
    // has it.
    auto psid = sql::scalar(m_ctx.db(), QStringLiteral("SELECT MIN(psid) FROM cust WHERE 客户名称 = :kh"),
                            {{QStringLiteral(":kh"), customerName}});
    if (!psid)
        return psid.status();
    // Lines of a name that is no customer's belong to nobody's note.
    if (psid.value().isNull())
        return Status::success();
    return claim(psid.value().toInt(), refusal);
}

Status WorkingListHold::claimByLine(int lineId, const QString &refusal) const
{
    // The line's customer is found by name. A missing line or a name that is no customer's gives
    // NULL, which counts as success below.
    auto psid =
        sql::scalar(m_ctx.db(),
                    QStringLiteral("SELECT MIN(c.psid) FROM cust_sp l JOIN cust c ON c.客户名称 = l.客户名称"
                                   " WHERE l.id = :id"),
                    {{QStringLiteral(":id"), lineId}});
    if (!psid)
        return psid.status();
    if (psid.value().isNull())
        return Status::success();
    return claim(psid.value().toInt(), refusal);
}
