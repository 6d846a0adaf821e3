#pragma once

#include "noteprinter.h"
#include "status.h"

#include <QString>

class AppContext;
class Report;

// Fills a loaded delivery-note template for one print, by the format's name: the ordinary objects
// (company block, number, date, capitals, digit boxes) and the datasets `xhbdbst` and `sdbst`, or
// the object-by-object rows of the fixed layouts made for pre-printed forms. Objects the template
// lacks are skipped. Reads the database, writes nothing.
class NoteFormatFiller
{
public:
    explicit NoteFormatFiller(const AppContext &ctx);

    // A new note from the entry tab (print source "z"), while its working lines still hold the
    // quantities. A direct print (job.kind Direct) leaves out `gslxr` and, for ordinary templates,
    // the digit boxes, and feeds fixed layouts the delivered lines.
    Status fillNew(Report &report, const QString &format, const NotePrintJob &job) const;
    // A stored note from the records list (print source "s").
    Status fillStored(Report &report, const QString &format, const QString &number) const;

private:
    const AppContext &m_ctx;
};
