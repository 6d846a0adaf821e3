#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Rows a program hands to a report under a dataset name. Data bands run over every row; an
// expression outside a data band reads the current row (the note being printed, for a header).
class Dataset
{
public:
    virtual ~Dataset() = default;

    virtual int rowCount() const = 0;
    virtual QStringList fields() const = 0;
    // The value of `field` in `row`; fields are matched ignoring case.
    virtual QVariant value(int row, const QString &field) const = 0;
    virtual int currentRow() const { return 0; }

    bool hasField(const QString &field) const { return fields().contains(field, Qt::CaseInsensitive); }
};
