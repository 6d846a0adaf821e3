#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QStringList>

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

} // namespace optionlists
