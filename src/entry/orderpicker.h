#pragma once

#include "platform/core/status.h"
#include "store/clerkticks.h"
#include "store/tablerowwriter.h"
#include "store/workinglisthold.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantMap>

// Picking working lines from the customer's open orders (ddM / ddd, through the view dd). The
// ticks on order lines are the clerk's own (ClerkTicks under `session`): order lines are shared.
class OrderPicker
{
public:
    OrderPicker(QSqlDatabase db, const QString &session)
        : m_db(db), m_lines(db, QStringLiteral("ddd"), QStringLiteral("ID")),
          m_ticks(std::move(db), session, QStringLiteral("ddd"), QStringLiteral("ID"), true)
    {
    }

    // The customer's orders that still have a line with 数量 − 送货数量 above 0 (an empty 送货数量
    // counts as 0), by order number; a non-empty search keeps the numbers that contain it.
    static QString ordersQuery(const QSqlDatabase &db, const QString &customerName, const QString &search,
                               QVariantMap *binds);
    // The order's lines with this clerk's ticks as 选择.
    QString linesQuery(const QString &orderNo, QVariantMap *binds) const;

    Result<QList<QSqlRecord>> orders(const QString &customerName, const QString &search = {}) const;
    Result<QList<QSqlRecord>> lines(const QString &orderNo) const;
    Status setTicked(int lineId, bool ticked);
    // A line as the picker's grid hands it over: only the tick and the 版费 (进价) change there.
    Result<QVariantMap> writeLine(const QVariantMap &fields, bool isNew) const;

    // "&T确定": the ticked lines of the order with a quantity become working lines of the customer,
    // proposing the ordered quantity and the customer's 参数1/参数2; then the clerk's ticks on order
    // lines are cleared.
    // One transaction. Returns the number of lines added.
    Result<int> confirm(int psid, const QString &orderNo);

    // Refused for an order marked "已审核".
    Status checkDeletable(const QString &orderNo) const;
    // "&D删除所选产品": deletes the lines of the order this clerk ticked.
    Status deleteTicked(const QString &orderNo);
    // Unticks every order line this clerk ticked.
    Status clearTicks();

    // The clerk's hold on the customer's list: confirm() adds lines only while it is his.
    void setHold(const WorkingListHold *hold) { m_hold = hold; }

private:
    QSqlDatabase m_db;
    TableRowWriter m_lines;
    const WorkingListHold *m_hold = nullptr;
    ClerkTicks m_ticks;
};
