#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

// Paper of a report, in millimetres.
struct PageSetup {
    enum class Paper { A4, A5, Custom };

    Paper paper = Paper::A4;
    QSizeF customSize{210, 297}; // portrait width and height of a custom paper
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    bool fitToSheet = false; // printers scale the page to the sheet they have

    QSizeF size() const
    {
        QSizeF s = paper == Paper::A4 ? QSizeF(210, 297) : paper == Paper::A5 ? QSizeF(148, 210) : customSize;
        return landscape ? s.transposed() : s;
    }

    bool operator==(const PageSetup &other) const = default;
};
