#pragma once

#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// A customer's own product list with its prices (khsp), as the price-list window edits it.
class CustomerPriceService
{
public:
    // `user`: who is logged in, named in the operation log beside each price change.
    explicit CustomerPriceService(QSqlDatabase db, QString user = {});

    // The rows of one customer (:kh the whole name) or of every customer whose name matches :kh.
    static QString byNameQuery();
    static QString likeNameQuery();

    // A row as the grid hands it over, checked against the table; returns it as stored.
    Result<QVariantMap> write(const QVariantMap &fields, bool isNew) const;
    // Deletes one row by its own key: other customers' rows of the same product stay.
    Status remove(const QVariant &id) const;

private:
    QSqlDatabase m_db;
    QString m_user;
    TableRowWriter m_rows;
};
