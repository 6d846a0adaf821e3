#pragma once

#include "platform/core/status.h"
#include "records/recordsquery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class AppContext;

// What the operation-log window asks for; an empty field does not restrict.
struct AuditLogFilter {
    std::optional<QDate> from; // both dates included
    std::optional<QDate> to;
    QString user;
    QString document; // the whole document number (or product code, customer, account)
    QString kind;     // one of auditlog::kindTexts()
};

// Reading the operation log: newest first, the date range and a document read through their
// indexes, so neither grows slower with the log.
class AuditLogService
{
public:
    explicit AuditLogService(const AppContext &ctx);

    static QStringList columns();
    static BoundSql query(const AuditLogFilter &filter);
    // The rows of query(filter), at most `limit` of them.
    Result<QList<QVariantMap>> rows(const AuditLogFilter &filter, int limit = 1000) const;
    // The accounts, for the user filter's list (the box takes any other name typed).
    Result<QStringList> users() const;

private:
    const AppContext &m_ctx;
};
