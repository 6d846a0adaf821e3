#pragma once

#include "platform/core/status.h"

#include <QDateTime>
#include <QString>
#include <optional>

class AppContext;

// Which clerk may write a customer's note being written (its working lines in cust_sp and the
// header fields of its cust row): the program run that holds the customer in cust_hold. Opening a
// customer takes it; another clerk opening it only looks, until he takes it over. A run that has
// not been heard of for StaleSeconds (closed without releasing, crashed, off the network) holds
// nothing any more.
//
// The holder is the run (AppContext::session), not the account: the same user on two computers is
// two clerks.
class WorkingListHold
{
public:
    static constexpr int StaleSeconds = 90;
    // How often a running window says it is still there; well inside StaleSeconds.
    static constexpr int HeartbeatSeconds = 30;

    struct Holder {
        QString user;
        QString session;
        QString computer;
        QDateTime since;
        QDateTime lastSeen;
    };
    struct State {
        bool mine = false;
        // The clerk who has the list when it is not this run's; none when nobody does.
        std::optional<Holder> holder;
    };

    explicit WorkingListHold(const AppContext &ctx);

    // Opening a customer: lets go of what this run held and takes the customer's list unless
    // another clerk who is still there has it.
    Result<State> take(int psid) const;
    // Takes the list from the clerk seen holding it (his session). When it has changed hands
    // meanwhile nothing is taken, and the state says who has it now.
    Result<State> takeOver(int psid, const QString &fromSession) const;
    // Whose the list is now; with `beat` this run also records that it is still there.
    Result<State> poll(int psid, bool beat) const;
    // Leaving the customer or closing the program.
    Status release() const;

    // Run inside the caller's transaction, before it writes the customer's lines or header: the
    // list must be this run's, or free (then this run takes it). The refusal names who has it.
    // Touching the hold row there also makes a takeover wait for the write, and the write for it.
    // `refusal` is the message with %1 for holderText().
    Status claim(int psid, const QString &refusal) const;
    // The same for the customer of that name (the working lines are selected by name).
    Status claimByName(const QString &customerName, const QString &refusal) const;
    // The same for the customer of a working line.
    Status claimByLine(int lineId, const QString &refusal) const;

    // "张三 正在为该客户开单（08:15 起）".
    static QString holderText(const Holder &holder);

private:
    Result<State> takeOverOnce(int psid, const QString &fromSession) const;
    Result<std::optional<Holder>> holderOf(int psid) const;
    Result<bool> touch(int psid) const;
    Result<bool> takeFree(int psid) const;
    QString stamp(const QDateTime &t) const;

    const AppContext &m_ctx;
};
