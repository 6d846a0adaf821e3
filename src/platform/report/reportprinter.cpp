#include "platform/report/reportprinter.h"

#include "platform/report/pagepainter.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

QPageLayout layoutFor(const RenderedDocument &doc)
{
    // Landscape pages keep their own width and height: the page size is given as it prints.
    const QPageSize size(doc.pageSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Draws every page with `painter` on `device`; `next` starts a new page.
template <typename Device>
bool drawPages(const RenderedDocument &doc, QPainter &painter, Device &device, bool fit)
{
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        QRectF target;
        const double dpmmX = device.logicalDpiX() / 25.4;
        const double dpmmY = device.logicalDpiY() / 25.4;
        const QSizeF natural(doc.pageSize.width() * dpmmX, doc.pageSize.height() * dpmmY);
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
    if (doc.pages.isEmpty())
        return Status::failure(QStringLiteral("报表没有页面可以导出"));
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("trfp"));
    writer.setPageLayout(layoutFor(doc));
    QPainter painter;
    if (!painter.begin(&writer))
        return Status::failure(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    const bool ok = drawPages(doc, painter, writer, false);
    painter.end();
    if (!ok || !QFileInfo(path).exists() || QFileInfo(path).size() == 0)
        return Status::failure(QStringLiteral("写入 PDF 文件 %1 失败").arg(path));
    return Status::success();
}

Status ReportPrinter::print(const RenderedDocument &doc, QPrinter &printer)
{
    if (doc.pages.isEmpty())
        return Status::failure(QStringLiteral("报表没有页面可以打印"));
    printer.setFullPage(true);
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
    if (info.isNull())
        return Status::failure(QStringLiteral("没有找到默认打印机，请先在系统中设置默认打印机"));
    QPrinter printer(info, QPrinter::HighResolution);
    return print(doc, printer);
}
