#pragma once

#include "platform/sql/sqldialect.h"

#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

// The customer list (TcustForm): the thirteen columns a clerk keeps per customer, the smart search
// and the writing of an edited customer. A customer is referred to by name everywhere else, so a
// changed name goes through the tree's rename: refused when another customer has it, the working
// lines follow.
class CustomerService
{
public:
    explicit CustomerService(QSqlDatabase db)
        : m_db(db), m_writer(std::move(db), QStringLiteral("cust"), QStringLiteral("psid"))
    {
    }

    // The list's columns in grid order (客户编号 … 备注).
    static const QStringList &listColumns();
    // Every customer by code.
    static QString listQuery();
    // The text anywhere in code, name, address, telephone, mobile, QQ, MSN or e-mail.
    static QString searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect);

    // Writes the changed columns of one customer in one transaction; `fields` may hold psid, which
    // is not written. Returns the fields as stored (the name trimmed).
    Result<QVariantMap> update(int psid, const QVariantMap &fields) const;

private:
    QSqlDatabase m_db;
    TableRowWriter m_writer;
};
