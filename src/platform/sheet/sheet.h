#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One worksheet as the imports read it: the first row holds the column names, every later row is
// one record. Cells are texts, as they look in the sheet: numbers without exponent or trailing
// zeros, dates as yyyy-MM-dd, empty cells empty.
struct Sheet {
    QString name;
    QStringList columns;
    QList<QStringList> rows;

    int columnIndex(const QString &column) const { return int(columns.indexOf(column)); }
    bool hasColumn(const QString &column) const { return columns.contains(column); }
    // The cell of `row` under `column`; empty when the row is short or the column absent.
    QString value(int row, const QString &column) const;
};

// All worksheets of a workbook, in the workbook's order.
struct Workbook {
    QList<Sheet> sheets;

    QStringList sheetNames() const;
    // The sheet called `name` (exactly), or nullptr.
    const Sheet *sheet(const QString &name) const;
};
