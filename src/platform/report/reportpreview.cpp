/*
 * Shows a RenderedDocument one page at a time in a dialog. It re-renders the current page as an
 * image whenever the page or the zoom changes, and hands printing and PDF export to ReportPrinter.
 * The constructor builds the button bar, zoom box and scroll area, wires the controls, then calls
 * render once. showPage and setZoom clamp their argument and call render again. Print and export
 * outcomes go to the Messenger, and a successful one sets the flag that wasOutput reads.
 */
#include "platform/report/reportpreview.h"

#include "platform/core/messenger.h"
#include "platform/core/userfolders.h"
#include "platform/report/pagepainter.h"
#include "platform/report/reportprinter.h"
#include "platform/ui/screenfit.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{
// Resolution at 100% zoom. The page image is drawn at this many dots per inch, times the zoom,
// times the device pixel ratio.
constexpr double ScreenDpi = 96.0;
}

ReportPreview::ReportPreview(RenderedDocument doc, Messenger &messenger, QWidget *parent)
    : QDialog(parent), m_doc(std::move(doc)), m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setObjectName(QStringLiteral("ReportPreview"));
    ui::resizeWithinScreen(*this, QSize(1000, 760));

    auto *bar = new QHBoxLayout;
    // Adds a button to the bar in call order. autoDefault is off so that pressing Enter in the
    // dialog does not trigger it.
    auto button = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    auto *print = button(QStringLiteral("printButton"), QStringLiteral("打印 &P"));
    auto *pdf = button(QStringLiteral("pdfButton"), QStringLiteral("导出PDF &E"));
    bar->addSpacing(12);
    m_first = button(QStringLiteral("firstButton"), QStringLiteral("首页"));
    m_prev = button(QStringLiteral("prevButton"), QStringLiteral("上一页"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    bar->addWidget(m_pageLabel);
    m_next = button(QStringLiteral("nextButton"), QStringLiteral("下一页"));
    m_last = button(QStringLiteral("lastButton"), QStringLiteral("末页"));
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("缩放："), this));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // Each item stores its factor as data, e.g. 125 gives 1.25, which the zoom handler reads back.
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is 100%, matching the initial m_zoom of 1.0. It is set before the signal is
    // connected, so it triggers no render.
    m_zoomBox->setCurrentIndex(2);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    auto *close = button(QStringLiteral("closeButton"), QStringLiteral("关闭 &X"));

    m_view = new QLabel(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The label follows the viewport's size, so AlignCenter centres a page that is smaller than
    // the view.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QPushButton::clicked, this, &ReportPreview::printWithDialog);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::exportWithDialog);
    // Close accepts the dialog. Whether anything was printed or exported is reported by wasOutput,
    // not by the dialog's result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    // Targets out of range are left to the clamp in showPage.
    connect(m_prev, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(int(m_doc.pages.size()) - 1); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this](int) { setZoom(m_zoomBox->currentData().toDouble()); });
    render();
}

void ReportPreview::showPage(int index)
{
    // Clamps into the page range. With no pages the upper bound is max(0, -1) = 0, so m_page stays
    // 0. With 3 pages, showPage(5) lands on 2.
    m_page = std::clamp(index, 0, std::max(0, int(m_doc.pages.size()) - 1));
    render();
}

void ReportPreview::setZoom(double zoom)
{
    // Limits the factor to 10%–800%. The combo box offers only 50%–200%, but setZoom is public.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    render();
}

void ReportPreview::render()
{
    const int count = int(m_doc.pages.size());
    // Shows page m_page + 1 of count, or 0 of 0 when there are no pages.
    m_pageLabel->setText(QStringLiteral("第 %1 / %2 页").arg(count ? m_page + 1 : 0).arg(count));
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    // Next and last are disabled on the last page. All four navigation buttons are disabled when
    // there are no pages.
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
    // An empty document shows a blank view and paints nothing.
    if (count == 0) {
        m_view->clear();
        return;
    }
    // Renders in device pixels and tags the image with the ratio, so it is shown at its logical
    // size. At 150% on a ratio-2 screen, the page is drawn at 96 × 1.5 × 2 = 288 dpi and displayed
    // like a 144 dpi image.
    const double ratio = devicePixelRatioF();
    QImage image = PagePainter::image(m_doc, m_page, ScreenDpi * m_zoom * ratio);
    image.setDevicePixelRatio(ratio);
    m_view->setPixmap(QPixmap::fromImage(image));
}

void ReportPreview::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // A cancelled dialog prints nothing and leaves wasOutput unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only a successful print marks the document as output; a failure is shown as a warning.
    const Status s = ReportPrinter::print(m_doc, printer);
    if (s)
        m_output = true;
    else
        m_messenger.warn(s.error());
}

// Writes the PDF without a dialog and reports the outcome through the messenger either way.
// Returns whether it worked; a success also sets wasOutput.
bool ReportPreview::exportTo(const QString &path)
{
    const Status s = ReportPrinter::exportPdf(m_doc, path);
    if (s)
        m_output = true;
    if (s)
        m_messenger.inform(QStringLiteral("已导出到 %1").arg(path));
    else
        m_messenger.warn(s.error());
    return s.ok();
}

QString ReportPreview::suggestedExportPath() const
{
    // Joins the name set by setExportFileName, or the default name when none was set, to the
    // user's documents folder.
    return QDir(userfolders::documents())
        .filePath(m_exportName.isEmpty() ? QStringLiteral("报表.pdf") : m_exportName);
}

void ReportPreview::exportWithDialog()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), suggestedExportPath(),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Adds the extension only when it is missing, compared without regard to case: "a.PDF" stays
    // as it is, and "a" becomes "a.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    exportTo(path);
}
