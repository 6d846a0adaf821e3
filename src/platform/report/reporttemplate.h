#pragma once

#include "pagesetup.h"
#include "reportband.h"

#include <QImage>
#include <QList>

// A report layout: paper, bands and their objects, and a picture of the pre-printed form shown
// in the preview only. Holds no data and no connection: datasets are named and bound by the program.
struct ReportTemplate {
    static constexpr int FormatVersion = 1;

    PageSetup page;
    QImage background;
    QList<ReportBand> bands;

    bool isEmpty() const { return bands.isEmpty(); }
    // The object called exactly `name` (case matters: "M1" is not "m1"); nullptr when absent.
    ReportObject *find(const QString &name);
    const ReportObject *find(const QString &name) const;

    bool operator==(const ReportTemplate &other) const;
};
