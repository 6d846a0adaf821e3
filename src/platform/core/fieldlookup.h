#pragma once

#include <QString>
#include <QVariantMap>

// The value of field `name` in a row kept as a map: under that name, or else under the same name in
// other letter case (a database server gives unquoted Latin column names back folded, QQ as qq).
// An invalid value when the row has no such field.
inline QVariant fieldValue(const QVariantMap &row, const QString &name)
{
    const auto exact = row.constFind(name);
    if (exact != row.cend())
        return exact.value();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}
