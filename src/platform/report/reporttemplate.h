#pragma once

#include "platform/report/pagesetup.h"
#include "platform/report/reportband.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

// A report layout: paper, bands and their objects, and a picture of the pre-printed form shown
// in the preview only. Holds no data and no connection: datasets are named and bound by the program.
struct ReportTemplate {
    static constexpr int FormatVersion = 1;

    PageSetup page;
    // The scanned form, drawn behind the page by the preview and the designer and never printed.
    // At scale 1 it covers the page; the offset (mm) and scale line it up with the printed fields.
    QImage background;
    QPointF backgroundOffset;
    double backgroundScale = 1.0;
    QList<ReportBand> bands;

    // Where the background lies, in millimetres from the page's top left.
    QRectF backgroundRect() const { return QRectF(backgroundOffset, page.size() * backgroundScale); }

    bool isEmpty() const { return bands.isEmpty(); }
    // The object called exactly `name` (case matters: "M1" is not "m1"); nullptr when absent.
    ReportObject *find(const QString &name);
    const ReportObject *find(const QString &name) const;

    bool operator==(const ReportTemplate &other) const;
};
