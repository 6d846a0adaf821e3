#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QString>
#include <QVariant>

// Writes an .xlsx workbook with one worksheet. Cells holding numbers are written as numbers,
// everything else as text (a code such as 00123 stays text); a null cell stays empty.
class SheetWriter
{
public:
    static Status writeXlsx(const QString &path, const QString &sheetName, const QList<QVariantList> &rows);
};
