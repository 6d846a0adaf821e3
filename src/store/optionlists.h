#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

// The option lists (zllb/ZLMC) that fill drop-down boxes and pick lists.
namespace optionlists
{

// Distinct values of one list; `ordered` sorts them by name.
QStringList values(const QSqlDatabase &db, const QString &category, bool ordered);
// A pick list of the lines grids: ordered by name, empty names left out.
QStringList pickList(const QSqlDatabase &db, const QString &category);
// Carton categories that have a formula, as the lines grid offers them.
QStringList cartonCategories(const QSqlDatabase &db);

// Deletes a category together with its values, in one transaction: values left behind would be
// kept where no window shows them. Notes that used the values keep their texts.
Status deleteCategory(const QSqlDatabase &db, const QVariant &zid);

// A category (zllb) or a value (ZLMC) as the option-list editor's grids hand them over; returns the
// row as stored.
Result<QVariantMap> writeCategory(const QSqlDatabase &db, const QVariantMap &fields, bool isNew);
Result<QVariantMap> writeValue(const QSqlDatabase &db, const QVariantMap &fields, bool isNew);
Status deleteValue(const QSqlDatabase &db, const QVariant &id);

} // namespace optionlists
