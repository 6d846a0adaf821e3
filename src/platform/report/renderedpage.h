#pragma once

#include "platform/report/reportobject.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

// One printed thing at its final place: the template object it came from, with `object.rect`
// in millimetres from the page's top left and `object.text` the final text. A barcode also
// carries its modules (one pixel per module, see BarcodeEncoder).
struct PageItem {
    ReportObject object;
    QImage modules;

    const QString &name() const { return object.name; }
    const QString &text() const { return object.text; }
    const QRectF &rect() const { return object.rect; }
};

struct RenderedPage {
    QList<PageItem> items;

    // Items made from the object `name` (a data band object appears once per row).
    QList<const PageItem *> find(const QString &name) const
    {
        QList<const PageItem *> out;
        for (const PageItem &item : items)
            if (item.object.name == name)
                out << &item;
        return out;
    }
    QStringList texts(const QString &name) const
    {
        QStringList out;
        for (const PageItem *item : find(name))
            out << item->object.text;
        return out;
    }
};

// The pages of one report run. Preview, printer and PDF all draw these with PagePainter.
struct RenderedDocument {
    QSizeF pageSize; // mm
    bool fitToSheet = false;
    QImage background;     // preview only
    QRectF backgroundRect; // mm from the page's top left
    QList<RenderedPage> pages;
};
