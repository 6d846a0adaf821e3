#pragma once

#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

class SqlDialect;

// The suppliers (gys) as their list window reads and edits them.
class SupplierService
{
public:
    explicit SupplierService(QSqlDatabase db);

    // The columns the list shows, in order.
    static const QStringList &listColumns();
    // Every supplier by code.
    static QString listQuery();
    // The text anywhere in code, name, address, telephone, mobile, QQ, MSN or e-mail.
    static QString searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect);

    // A row as the grid hands it over, checked against the table; returns it as stored.
    Result<QVariantMap> write(const QVariantMap &fields, bool isNew) const;
    Status remove(const QVariant &id) const;

private:
    TableRowWriter m_rows;
};
