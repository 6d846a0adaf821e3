#pragma once

#include "platform/core/status.h"
#include "platform/report/renderedpage.h"

#include <QPainter>
#include <memory>

class QFile;
class QPagedPaintDevice;
class QPdfWriter;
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

// One print job or one PDF file that documents join one after another, each starting on a new
// page in its own paper size. A long run sends each document's pages as it goes, so stopping it
// halfway keeps in the job what was added so far.
class ReportPrintJob
{
public:
    ~ReportPrintJob();
    ReportPrintJob(const ReportPrintJob &) = delete;
    ReportPrintJob &operator=(const ReportPrintJob &) = delete;

    // The file is tried for writing at once: an unwritable folder or file is refused here, naming
    // the folder and the cause, before anything is printed.
    static Result<std::unique_ptr<ReportPrintJob>> toPdf(const QString &path);
    // A printer already set up (by the print dialog, say); it must outlive the job.
    static std::unique_ptr<ReportPrintJob> toPrinter(QPrinter &printer);

    Status add(const RenderedDocument &doc);
    // Ends the job; a file that could not be written whole (a full disk, say) is reported with the
    // folder and the cause, and what was written is kept. A file nothing was added to is removed.
    Status finish();
    int pageCount() const { return m_pages; }

private:
    ReportPrintJob() = default;

    // The writer writes into this file, so a failed write (a full disk) is seen with its cause.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPrinter *m_printer = nullptr;
    QPagedPaintDevice *m_device = nullptr;
    QString m_path;
    QPainter m_painter;
    int m_pages = 0;
    bool m_finished = false;
};
