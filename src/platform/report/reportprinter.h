#pragma once

#include "platform/core/status.h"
#include "platform/report/renderedpage.h"

class QPrinter;

// Sends built pages to a PDF file or a printer, through PagePainter. No dialogs here.
class ReportPrinter
{
public:
    static Status exportPdf(const RenderedDocument &doc, const QString &path);
    // Prints on a printer already set up (by the print dialog, say); the paper is set to the report's.
    static Status print(const RenderedDocument &doc, QPrinter &printer);
    // Prints on the system's default printer, without a dialog.
    static Status printDirect(const RenderedDocument &doc);
};
