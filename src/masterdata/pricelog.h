#pragma once

#include "platform/core/status.h"
#include "store/auditlog.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

class TableRowWriter;

// Price rows written with their line in the operation log, in one transaction: the price columns
// as they were and as they are. A write that leaves the prices as they were logs nothing.
namespace pricelog
{

struct Logged {
    auditlog::Kind kind;
    QStringList priceColumns;
    QStringList documentColumns; // joined by " / " into the log's document
};

Result<QVariantMap> write(const QSqlDatabase &db, const TableRowWriter &rows, const QVariantMap &fields,
                          bool isNew, const QString &user, const Logged &logged);
Status remove(const QSqlDatabase &db, const TableRowWriter &rows, const QVariant &key, const QString &user,
              const Logged &logged);

// Only the price columns of a row, for comparing before and after.
QVariantMap prices(const QVariantMap &row, const QStringList &columns);
QString document(const QVariantMap &row, const QStringList &columns);

} // namespace pricelog
