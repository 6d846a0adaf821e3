/*
 * Looks up single cells and sheets by name over the plain row and sheet lists.
 */
#include "platform/sheet/sheet.h"

QString Sheet::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // Out-of-range rows and unknown columns give an empty string rather than failing.
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    const QStringList &cells = rows.at(row);
    return c < cells.size() ? cells.at(c) : QString();
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : sheets)
        names << s.name;
    return names;
}

// The first sheet with that exact name wins, so a duplicate name is never found.
const Sheet *Workbook::sheet(const QString &name) const
{
    for (const Sheet &s : sheets)
        if (s.name == name)
            return &s;
    return nullptr;
}
