#pragma once

#include "platform/core/status.h"
#include "store/tablerowwriter.h"
#include "store/workinglisthold.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantMap>

// The product picker over the scratch list xzcp: refilled from sp with the customer's prices,
// searched, ticked, and the ticked products copied into the customer's working lines. Each clerk's
// run (its session) has rows of its own in xzcp; no other clerk's list or ticks are touched.
class ProductPicker
{
public:
    ProductPicker(QSqlDatabase db, QString session)
        : m_db(db), m_session(std::move(session)),
          m_ticks(std::move(db), QStringLiteral("xzcp"), QStringLiteral("id"))
    {
    }

    // Empties the session's rows of xzcp and fills them from sp; products with a customer price in
    // khdj take that price and show the customer's name. Runs inside the caller's transaction.
    static Status fillScratch(const QSqlDatabase &db, const QString &session, const QString &customerName);
    // The SELECT of the session's list for a search text (all rows for an empty one), by code.
    static QString listQuery(const QSqlDatabase &db, const QString &session, const QString &search,
                             QVariantMap *binds);

    Status refill(const QString &customerName);
    // Rows whose code or name contains the trimmed search text (all rows for an empty one), by code.
    Result<QList<QSqlRecord>> list(const QString &search) const;
    Status setTicked(int id, bool ticked);
    // A tick as the picker's grid hands it over: only 选择 changes there.
    Result<QVariantMap> writeTick(const QVariantMap &fields, bool isNew) const;
    // "全选" / "反选": ticks or unticks the rows the search text finds (all rows for an empty one).
    Status tickAll(const QString &search, bool ticked);
    // "确定&T": appends every ticked product, whatever the search shows, to the customer's working
    // lines and unticks the list, in one transaction. The lines take this customer's prices
    // (lineprices), whoever the list was filled for. Returns the number of lines added.
    Result<int> confirm(int psid, const QString &customerName);

    // The clerk's hold on the customer's list: confirm() adds lines only while it is his.
    void setHold(const WorkingListHold *hold) { m_hold = hold; }

private:
    static Status applyCustomerPrices(const QSqlDatabase &db, const QString &session,
                                      const QString &customerName);

    QSqlDatabase m_db;
    QString m_session;
    TableRowWriter m_ticks;
    const WorkingListHold *m_hold = nullptr;
};
