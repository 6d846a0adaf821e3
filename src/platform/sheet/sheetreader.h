#pragma once

#include "platform/core/status.h"
#include "platform/sheet/sheet.h"

#include <QList>
#include <QStringList>

// Reads Excel workbooks: .xls (Excel 97-2003) and .xlsx, chosen by the file's extension.
class SheetReader
{
public:
    // Every worksheet of the file, its first row taken as the column names. Rows left wholly
    // empty are dropped.
    static Result<Workbook> read(const QString &path);

    // Imports read the worksheet named after the file (产品.xls → 产品). Without one the file is
    // refused with a message naming the sheet looked for and the sheets there are, or, with
    // FirstSheet, its first worksheet is read.
    enum class Fallback { Refuse, FirstSheet };
    static Result<Sheet> readNamedAfterFile(const QString &path, Fallback fallback = Fallback::Refuse);

    // Whether `error` refuses a workbook as too large to read (it starts "表格过大"): a message of
    // its own, which an import shows as it is rather than under its words for a malformed file.
    static bool isTooLarge(const QString &error);

    // Number text as a sheet shows it: integral values with all their digits (a 13-digit barcode
    // stays 6901234567890, never 6.90123E+12), others with up to 15 significant digits.
    static QString numberText(double value);
    // An Excel serial day number (1900 system) as yyyy-MM-dd, with the time when it has one.
    static QString serialDateText(double serial);

    // Splits raw rows (first row = names) into a sheet.
    static Sheet toSheet(const QString &name, QList<QStringList> raw);
};
