/*
 * Draws a RenderedDocument's pages onto a QPdfWriter or a QPrinter through PagePainter, one device
 * page per document page. Each ReportPrinter function opens a painter, draws the whole document
 * and closes it in one call, returning a Status. ReportPrintJob instead keeps its painter open
 * across add calls, so several documents land in one output. It is made by toPdf or toPrinter, fed
 * with add, and closed with finish, which for a PDF flushes and checks the file. layoutFor sets
 * the device's paper to the document's exact size, and drawPages converts millimetres to device
 * units.
 */
#include "platform/report/reportprinter.h"

#include "platform/report/pagepainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

// Builds an exact-match millimetre paper of doc.pageSize with zero margins. It is always marked
// portrait, so the device uses the width and height as given rather than swapping them.
QPageLayout layoutFor(const RenderedDocument &doc)
{
    // Landscape pages keep their own width and height: the page size is given as it prints.
    const QPageSize size(doc.pageSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Draws every page with `painter` on `device`; the first page goes on the page the device is on.
template <typename Device>
bool drawPages(const RenderedDocument &doc, QPainter &painter, Device &device, bool fit,
               bool startOnNewPage = false)
{
    // Every page except the first begins with newPage, and so does the first when startOnNewPage
    // is set. A false result from newPage stops the drawing.
    for (int i = 0; i < doc.pages.size(); ++i) {
        if ((i > 0 || startOnNewPage) && !device.newPage())
            return false;
        QRectF target;
        // Device units per millimetre. At the writer's 600 dpi this is 600 / 25.4 ≈ 23.6, so a
        // page 210 mm wide spans about 4961 units.
        const double dpmmX = device.logicalDpiX() / 25.4;
        const double dpmmY = device.logicalDpiY() / 25.4;
        const QSizeF natural(doc.pageSize.width() * dpmmX, doc.pageSize.height() * dpmmY);
        // With fit, the page is scaled to the sheet keeping its shape and placed at the top-left
        // corner; e.g. a natural size of 200×100 on a 100×100 sheet becomes 100×50. Without fit,
        // it is drawn at its own size.
        if (fit) {
            const QSizeF sheet(device.width(), device.height());
            const QSizeF scaled = natural.scaled(sheet, Qt::KeepAspectRatio);
            target = QRectF(QPointF(0, 0), scaled);
        } else {
            target = QRectF(QPointF(0, 0), natural);
        }
        PagePainter::paint(painter, doc, i, target, false);
    }
    return true;
}

} // namespace

Status ReportPrinter::exportPdf(const RenderedDocument &doc, const QString &path)
{
    // An empty document is refused before any writer is made for the path.
    if (doc.pages.isEmpty())
        return Status::failure(QStringLiteral("报表没有页面可以导出"));
    QPdfWriter writer(path);
    // drawPages reads this resolution back through logicalDpiX and logicalDpiY.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("trfp"));
    writer.setPageLayout(layoutFor(doc));
    QPainter painter;
    if (!painter.begin(&writer))
        return Status::failure(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    // PDF output never scales to the sheet, since the sheet was just set to the page's own size.
    const bool ok = drawPages(doc, painter, writer, false);
    painter.end();
    // The file is checked after end(), once the writer has finished. A missing or empty file
    // counts as a failure even when the drawing succeeded.
    if (!ok || !QFileInfo(path).exists() || QFileInfo(path).size() == 0)
        return Status::failure(QStringLiteral("写入 PDF 文件 %1 失败").arg(path));
    return Status::success();
}

Status ReportPrinter::print(const RenderedDocument &doc, QPrinter &printer)
{
    if (doc.pages.isEmpty())
        return Status::failure(QStringLiteral("报表没有页面可以打印"));
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area, which matches layoutFor's zero margins.
    printer.setFullPage(true);
    // When fitting, the paper chosen in the dialog is kept and the page is scaled to it. Otherwise
    // the paper is set to the report's own size.
    if (!doc.fitToSheet)
        printer.setPageLayout(layoutFor(doc));
    QPainter painter;
    if (!painter.begin(&printer))
        return Status::failure(QStringLiteral("无法开始打印，请检查打印机“%1”").arg(printer.printerName()));
    const bool ok = drawPages(doc, painter, printer, doc.fitToSheet);
    painter.end();
    if (!ok)
        return Status::failure(QStringLiteral("打印中断，请检查打印机“%1”").arg(printer.printerName()));
    return Status::success();
}

Status ReportPrinter::printDirect(const RenderedDocument &doc)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A system with no default printer gets a message instead of a print.
    if (info.isNull())
        return Status::failure(QStringLiteral("没有找到默认打印机，请先在系统中设置默认打印机"));
    QPrinter printer(info, QPrinter::HighResolution);
    return print(doc, printer);
}

ReportPrintJob::~ReportPrintJob()
{
    // Ends a painter that is still open, so a job dropped without finish still ends its device.
    // The empty-file removal in finish does not happen here.
    if (m_painter.isActive())
        m_painter.end();
}

namespace
{

Status pdfFailure(const QString &path, const QString &cause)
{
    return Status::failure(QStringLiteral("无法在文件夹 %1 中写入 PDF 文件 %2：%3")
                               .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                                    QFileInfo(path).fileName(), cause));
}

} // namespace

Result<std::unique_ptr<ReportPrintJob>> ReportPrintJob::toPdf(const QString &path)
{
    std::unique_ptr<ReportPrintJob> job(new ReportPrintJob);
    job->m_file = std::make_unique<QFile>(path);
    // Opening the file now makes an unwritable path fail before any page is drawn. The writer then
    // writes through this QFile rather than by path.
    if (!job->m_file->open(QIODevice::WriteOnly))
        return pdfFailure(path, job->m_file->errorString());
    job->m_writer = std::make_unique<QPdfWriter>(job->m_file.get());
    job->m_writer->setResolution(600);
    job->m_writer->setCreator(QStringLiteral("trfp"));
    // m_device receives the page layouts and the painter: the writer for a PDF job, the printer
    // for a printer job.
    job->m_device = job->m_writer.get();
    job->m_path = path;
    return job;
}

std::unique_ptr<ReportPrintJob> ReportPrintJob::toPrinter(QPrinter &printer)
{
    std::unique_ptr<ReportPrintJob> job(new ReportPrintJob);
    printer.setFullPage(true);
    job->m_printer = &printer;
    job->m_device = &printer;
    return job;
}

Status ReportPrintJob::add(const RenderedDocument &doc)
{
    // Empty documents are skipped as a success and add nothing to pageCount. Adding after finish
    // is also a no-op that returns success.
    if (doc.pages.isEmpty() || m_finished)
        return Status::success();
    // A PDF job always takes each document's paper, while a printer job keeps its current sheet
    // for fit-to-sheet documents. The layout is set before newPage, so the next page starts in
    // this document's size.
    if (!doc.fitToSheet || m_writer)
        m_device->setPageLayout(layoutFor(doc));
    // The painter starts with the first non-empty document. Each later document starts with
    // newPage, so it never shares a page with the one before.
    const bool first = !m_painter.isActive();
    if (first && !m_painter.begin(m_device))
        return Status::failure(
            m_printer ? QStringLiteral("无法开始打印，请检查打印机“%1”").arg(m_printer->printerName())
                      : QStringLiteral("无法写入 PDF 文件 %1").arg(m_path));
    const bool ok = m_printer ? drawPages(doc, m_painter, *m_printer, doc.fitToSheet, !first)
                              : drawPages(doc, m_painter, *m_writer, false, !first);
    if (!ok)
        return Status::failure(
            m_printer ? QStringLiteral("打印中断，请检查打印机“%1”").arg(m_printer->printerName())
                      : QStringLiteral("写入 PDF 文件 %1 失败").arg(m_path));
    // Pages are counted only after the whole document has been drawn.
    m_pages += doc.pages.size();
    // Flushing after each document brings a write error to light as soon as it happens, with
    // QFile's cause, rather than only at finish.
    if (m_file && (!m_file->flush() || m_file->error() != QFileDevice::NoError))
        return pdfFailure(m_path, m_file->errorString());
    return Status::success();
}

Status ReportPrintJob::finish()
{
    // A second call to finish returns success and does nothing.
    if (m_finished)
        return Status::success();
    m_finished = true;
    // The painter never began, so no page was added. The file that toPdf opened is deleted.
    if (!m_painter.isActive()) {
        // Nothing was added: no empty file is left behind.
        if (m_file) {
            m_file->close();
            m_file->remove();
        }
        return Status::success();
    }
    // Ending the painter completes the output; for a PDF the writer writes the rest of the file
    // into m_file.
    m_painter.end();
    if (!m_file)
        return Status::success();
    const bool written = m_file->flush() && m_file->error() == QFileDevice::NoError;
    // The error text is kept before close, so the flush's cause is the one reported when the flush
    // failed.
    const QString cause = m_file->errorString();
    m_file->close();
    // A failure in either the flush or the close is reported, and the partly written file is not
    // removed.
    if (!written || m_file->error() != QFileDevice::NoError)
        return pdfFailure(m_path, written ? m_file->errorString() : cause);
    return Status::success();
}
