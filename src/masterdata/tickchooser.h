#pragma once

#include "platform/core/status.h"
#include "store/clerkticks.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The tick lists that create price rows for one product: customers (cust.选择 → khdj) and
// suppliers (gys → gysdj). The ticks are the clerk's own (ClerkTicks under `session`), so two
// clerks choosing at once each create prices for the rows they ticked.
class TickChooser
{
public:
    enum class Kind { Customers, Suppliers };

    TickChooser(QSqlDatabase db, const QString &session, Kind kind);

    Kind kind() const { return m_kind; }
    QString table() const;
    QString keyField() const;
    QString codeField() const;
    QString nameField() const;

    // The list for the search box: the trimmed text in code or name; every row when empty.
    QString listQuery(const QString &search, QVariantMap *binds) const;
    // "全选" (on) and the clearing step (off), over the rows the search shows.
    Status setTicks(bool on, const QString &search) const;
    // Every tick of the clerk cleared, whatever the search.
    Status clearAllTicks() const;
    // A tick as the chooser's grid hands it over: only 选择 changes there.
    Result<QVariantMap> writeTick(const QVariantMap &fields, bool isNew) const;
    // "确定&T": one price row per ticked customer (supplier) for the product, then none of the
    // clerk's ticks left;
    // one transaction. Returns the number of rows added.
    Result<int> createPrices(const QString &productCode) const;

private:
    QString searchCondition(const QString &search, QVariantMap *binds) const;

    QSqlDatabase m_db;
    Kind m_kind;
    ClerkTicks m_ticks;
};
