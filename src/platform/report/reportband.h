#pragma once

#include "platform/report/reportobject.h"

#include <QList>
#include <QString>

// A horizontal strip of a page. Bands are laid out in template order, except that page headers go
// to the top and page footers to the bottom of every page.
struct ReportBand {
    enum class Type {
        Title,      // once, at the top of the first page
        PageHeader, // top of every page
        Header,     // column header of the data band that follows; repeated on every page it runs over
        Data,       // once per row of its dataset
        Footer,     // after the data band's last row
        Summary,    // once, after everything else
        PageFooter  // bottom of every page
    };

    Type type = Type::Data;
    double height = 0; // mm
    QString dataset;   // Data bands only
    QList<ReportObject> objects;

    bool operator==(const ReportBand &other) const = default;
};
