#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;
class NotePrintData;
class Report;

// Fills a loaded delivery-note template for one print, by the format's name: the ordinary objects
// (company block, number, date, capitals, digit boxes) and the datasets `xhbdbst` and `sdbst`, or
// the object-by-object rows of the fixed layouts made for pre-printed forms. Objects the template
// lacks are skipped. Writes nothing to the database.
class NoteFormatFiller
{
public:
    explicit NoteFormatFiller(const AppContext &ctx);

    // Fills from values read beforehand; a new note's are read while it is saved (print source "z"),
    // as its working set is cleared before it prints.
    void fill(Report &report, const QString &format, const NotePrintData &data) const;
    // A stored note from the records list (print source "s"), read now.
    Status fillStored(Report &report, const QString &format, const QString &number) const;

private:
    const AppContext &m_ctx;
};
