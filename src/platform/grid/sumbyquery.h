#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

// Footer sums over the whole result of a SELECT, not over the rows a grid has loaded:
//   SELECT SUM(COALESCE(f1, 0)) , ... FROM (<select>) summed
// Returns field -> sum (a double); an empty result sums to 0.
Result<QVariantMap> sumByQuery(const QSqlDatabase &db, const QString &selectSql, const QVariantMap &bindings,
                               const QStringList &fields);
