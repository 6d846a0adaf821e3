/*
 * Builds pages in two passes. Layout walks the template's bands once and records a Placement
 * (page, band, top y, dataset row) for each band instance. It decides page breaks from fixed band
 * heights alone, then adds the page footers for every page. build() counts the pages and evaluates
 * each visible object of each placement through ExpressionEvaluator, using a scope that carries
 * page, total pages and row. The results become PageItems. An unbound dataset, a failed expression
 * or a barcode error stops the whole build with a message naming the object.
 */
#include "platform/report/reportbuilder.h"

#include "platform/report/expressionevaluator.h"

namespace
{

// Tolerance for the fit and fresh-page tests, so a band that ends exactly at m_bottom after
// floating-point sums still fits.
constexpr double Epsilon = 1e-6;

// One band instance on a page; `row` stays -1 for bands that are not a data row.
struct Placement {
    int page = 0;
    const ReportBand *band = nullptr;
    double y = 0; // mm from the page top
    QString dataset;
    int row = -1;
};

class Layout
{
public:
    Layout(const ReportTemplate &tpl, const QHash<QString, std::shared_ptr<Dataset>> &datasets)
        : m_tpl(tpl), m_datasets(datasets)
    {
        // Page footers are stacked at the page bottom, so the body must end above their total
        // height. For example, on A4 with a 10 mm bottom margin and two 8 mm footers, m_footerTop
        // = 297 − 10 − 16 = 271.
        double footers = 0;
        for (const ReportBand &band : tpl.bands)
            if (band.type == ReportBand::Type::PageFooter)
                footers += band.height;
        m_footerTop = tpl.page.size().height() - tpl.page.margins.bottom() - footers;
        m_bottom = m_footerTop;
    }

    Result<QList<Placement>> run()
    {
        // The first page gets the title bands and page headers before any other band is
        // considered.
        startPage(true);
        const QList<ReportBand> &bands = m_tpl.bands;
        for (int i = 0; i < bands.size(); ++i) {
            const ReportBand &band = bands.at(i);
            // Title and page bands are placed by startPage or by the footer pass below, so their
            // position in the band list has no effect here.
            switch (band.type) {
            case ReportBand::Type::Title:
            case ReportBand::Type::PageHeader:
            case ReportBand::Type::PageFooter:
                break;
            case ReportBand::Type::Header: {
                // Keep a header together with the first row of the data band it heads.
                double keep = band.height;
                if (i + 1 < bands.size() && bands.at(i + 1).type == ReportBand::Type::Data)
                    keep += bands.at(i + 1).height;
                // m_repeat is cleared before makeRoom, so a page break taken here does not repeat
                // the previous header. It is set after placing, so later pages of the following
                // data band repeat this header.
                m_repeat = nullptr;
                makeRoom(keep);
                place(band);
                m_repeat = &band;
                break;
            }
            case ReportBand::Type::Data: {
                // Lower-cased to match the keys Report::bindDataset stores.
                const QString key = band.dataset.toLower();
                const auto it = m_datasets.constFind(key);
                // A name bound to a null pointer counts as unbound.
                if (it == m_datasets.cend() || !it.value())
                    return Status::failure(QStringLiteral("数据集“%1”没有绑定数据").arg(band.dataset));
                const int rows = it.value()->rowCount();
                // A dataset with zero rows places no data band, though its header and footer are
                // still placed.
                for (int r = 0; r < rows; ++r) {
                    makeRoom(band.height);
                    place(band, key, r);
                }
                break;
            }
            case ReportBand::Type::Footer:
                // Footer and summary end header repetition, so a page they start carries only the
                // page headers.
                m_repeat = nullptr;
                makeRoom(band.height);
                place(band);
                break;
            case ReportBand::Type::Summary:
                m_repeat = nullptr;
                makeRoom(band.height);
                place(band);
                break;
            }
        }
        // Page footers go to the bottom of every page.
        for (int p = 0; p <= m_page; ++p) {
            // Every page's footers start at the same m_footerTop and follow each other in template
            // order.
            double y = m_footerTop;
            for (const ReportBand &band : bands) {
                if (band.type != ReportBand::Type::PageFooter)
                    continue;
                m_out << Placement{p, &band, y, QString(), -1};
                y += band.height;
            }
        }
        return m_out;
    }

private:
    void startPage(bool first)
    {
        if (!first)
            ++m_page;
        // Each page starts at the top margin. The title, the page headers and any repeated header
        // are stacked there before the body.
        m_y = m_tpl.page.margins.top();
        if (first)
            for (const ReportBand &band : m_tpl.bands)
                if (band.type == ReportBand::Type::Title)
                    place(band);
        for (const ReportBand &band : m_tpl.bands)
            if (band.type == ReportBand::Type::PageHeader)
                place(band);
        if (m_repeat)
            place(*m_repeat);
        // m_fresh marks where body content starts on this page, which makeRoom uses to recognise a
        // page holding only headers.
        m_fresh = m_y;
    }

    // A band that does not fit goes to a new page; on a page holding nothing but its headers it is
    // placed anyway, so that a band taller than the page cannot start pages for ever.
    void makeRoom(double height)
    {
        // Example: m_y 260, band 15, m_bottom 271 gives 275 > 271, so a new page starts unless m_y
        // is still at m_fresh.
        if (m_y + height > m_bottom + Epsilon && m_y > m_fresh + Epsilon)
            startPage(false);
    }

    void place(const ReportBand &band, const QString &dataset = QString(), int row = -1)
    {
        m_out << Placement{m_page, &band, m_y, dataset, row};
        m_y += band.height;
    }

    const ReportTemplate &m_tpl;
    const QHash<QString, std::shared_ptr<Dataset>> &m_datasets;
    QList<Placement> m_out;
    const ReportBand *m_repeat = nullptr;
    int m_page = 0;
    double m_y = 0;
    double m_fresh = 0;
    double m_bottom = 0;
    double m_footerTop = 0;
};

// Prefix for error messages, naming the object when it has a name.
QString label(const ReportObject &o)
{
    return o.name.isEmpty() ? QStringLiteral("报表对象") : QStringLiteral("报表对象“%1”").arg(o.name);
}

} // namespace

Result<RenderedDocument> ReportBuilder::build(const ReportTemplate &tpl,
                                              const QHash<QString, std::shared_ptr<Dataset>> &datasets,
                                              const QHash<QString, ReportFunction> &functions, QDate today)
{
    Result<QList<Placement>> layout = Layout(tpl, datasets).run();
    if (!layout)
        return layout.status();

    RenderedDocument doc;
    doc.pageSize = tpl.page.size();
    doc.fitToSheet = tpl.page.fitToSheet;
    doc.background = tpl.background;
    doc.backgroundRect = tpl.backgroundRect();
    // At least one page, so a template with no placed bands still yields one blank page.
    int pages = 1;
    for (const Placement &p : layout.value())
        pages = std::max(pages, p.page + 1);
    doc.pages.resize(pages);

    ExpressionScope scope;
    scope.datasets = &datasets;
    scope.functions = &functions;
    // The layout is complete before any text is evaluated, so the total page count is known for
    // every page's expressions.
    scope.totalPages = pages;
    scope.today = today;
    const double left = tpl.page.margins.left();

    for (const Placement &p : layout.value()) {
        scope.page = p.page + 1;
        scope.rowDataset = p.dataset;
        scope.row = p.row;
        // `line` is the 1-based row number; it is 0 for bands that are not a data row, since row
        // is -1 there.
        scope.line = p.row + 1;
        RenderedPage &page = doc.pages[p.page];
        for (const ReportObject &o : p.band->objects) {
            if (!o.visible)
                continue;
            PageItem item{o, QImage()};
            // Object rects are relative to their band. Adding the left margin and the placement's
            // y gives page millimetres; for example, x 5 in a band at y 40 with a 10 mm margin
            // lands at (15, 40 + y).
            item.object.rect.translate(left, p.y);
            switch (o.kind) {
            case ReportObject::Kind::Text: {
                const Result<QString> text = ExpressionEvaluator::expand(o.text, o.format, scope);
                if (!text)
                    return Status::failure(label(o) + QStringLiteral("：") + text.error());
                item.object.text = text.value();
                break;
            }
            case ReportObject::Kind::Picture:
                // A picture object with no picture produces no item.
                if (o.picture.isNull())
                    continue;
                break;
            case ReportObject::Kind::Barcode: {
                const Result<QString> text = ExpressionEvaluator::expand(o.text, QString(), scope);
                if (!text)
                    return Status::failure(label(o) + QStringLiteral("：") + text.error());
                // A barcode whose text expands to nothing is left off the page instead of being
                // encoded.
                if (text.value().isEmpty())
                    continue;
                const Result<QImage> modules = BarcodeEncoder::modules(o.barcodeType, text.value());
                if (!modules)
                    return Status::failure(label(o) + QStringLiteral("：") + modules.error());
                item.object.text = text.value();
                item.modules = modules.value();
                break;
            }
            case ReportObject::Kind::Line:
            case ReportObject::Kind::Rect:
                break;
            }
            page.items << item;
        }
    }
    return doc;
}
