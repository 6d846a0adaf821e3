/*
 * Draws the report template at a zoom and turns mouse and key input into calls on the shared
 * ReportDesignDocument. Millimetres map to pixels through pixelsPerMm, with a gutter for band
 * captions and a border around the page; toMm and toPixel are inverses. Painting renders the
 * objects through PagePainter as in output, then overlays outlines, selection frames, handles and
 * the rubber band. A press chooses a gesture, moves feed it to the document, and release ends it,
 * so each beginDrag is paired with endDrag.
 */
#include "platform/report/designcanvas.h"

#include "platform/report/pagepainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{

constexpr double Gutter = 76;    // pixels left of the page for the band captions
constexpr double Border = 16;    // pixels around the page
constexpr double HandleSize = 7; // pixels
constexpr double GrabPixels = 4; // how near a thin line a click still takes it

const QColor Selection(0, 120, 215);

// The placeholder a barcode shows while its text is an expression.
QString sampleCode(BarcodeType type)
{
    switch (type) {
    case BarcodeType::Ean13:
        return QStringLiteral("6901234567892");
    case BarcodeType::QrCode:
        return QStringLiteral("QR");
    case BarcodeType::Code128:
        break;
    }
    return QStringLiteral("12345678");
}

} // namespace

DesignCanvas::DesignCanvas(ReportDesignDocument &doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A change may alter band heights or page size, so the widget resizes as well as repaints; a
    // selection change only repaints.
    connect(&m_doc, &ReportDesignDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(&m_doc, &ReportDesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

void DesignCanvas::setZoom(double zoom)
{
    // The zoom is held between 0.25 and 4.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updateSize();
    update();
}

void DesignCanvas::armTool(std::optional<ReportObject::Kind> kind)
{
    m_tool = kind;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

double DesignCanvas::pixelsPerMm() const
{
    // 96 pixels per inch over 25.4 mm per inch: at zoom 1 about 3.78 px/mm, so a 210 mm page is
    // about 794 px wide.
    return m_zoom * 96.0 / 25.4;
}

QPointF DesignCanvas::toMm(QPointF pixel) const
{
    // Inverse of toPixel: the gutter and border are removed before scaling.
    return QPointF((pixel.x() - Gutter - Border) / pixelsPerMm(), (pixel.y() - Border) / pixelsPerMm());
}

QPointF DesignCanvas::toPixel(QPointF mm) const
{
    return QPointF(Gutter + Border + mm.x() * pixelsPerMm(), Border + mm.y() * pixelsPerMm());
}

QRectF DesignCanvas::toPixel(const QRectF &mm) const
{
    return QRectF(toPixel(mm.topLeft()), mm.size() * pixelsPerMm());
}

QSize DesignCanvas::sizeHint() const
{
    // The height is the design height, which may run past the paper when the bands are tall.
    const QSizeF page(m_doc.layout().page.size().width(), m_doc.designHeight());
    return QSize(int(Gutter + 2 * Border + page.width() * pixelsPerMm()),
                 int(2 * Border + page.height() * pixelsPerMm()));
}

double DesignCanvas::fitWidthZoom(int width) const
{
    // The zoom at which the page fills `width`: 900 px for a 210 mm page gives (900 - 76 - 32) /
    // 793.7 ≈ 0.998. Not clamped here; setZoom clamps it.
    return (width - Gutter - 2 * Border) / (m_doc.layout().page.size().width() * 96.0 / 25.4);
}

void DesignCanvas::updateSize()
{
    // Setting the minimum as well keeps a scroll area from shrinking the canvas below the page.
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    const ReportTemplate &tpl = m_doc.layout();
    const QSizeF pageSize = tpl.page.size();
    const double designHeight = m_doc.designHeight();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x8a, 0x93, 0x9e));
    // The sheet spans the design height, while page spans only the paper, for the foot line below.
    const QRectF sheet = toPixel(QRectF(0, 0, pageSize.width(), designHeight));
    const QRectF page = toPixel(QRectF(QPointF(0, 0), pageSize));
    p.fillRect(sheet.translated(3, 3), QColor(0x5c, 0x63, 0x6b));
    p.fillRect(sheet, Qt::white);

    // The background is drawn faded and clipped to the sheet so objects stay readable over it.
    if (!tpl.background.isNull()) {
        p.save();
        p.setClipRect(sheet);
        p.setOpacity(0.75);
        p.drawImage(toPixel(tpl.backgroundRect()), tpl.background);
        p.restore();
    }

    // Bands: a tint to tell them apart, a dashed foot, and the caption in the gutter.
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    for (int b = 0; b < tpl.bands.size(); ++b) {
        const ReportBand &band = tpl.bands.at(b);
        const QRectF strip = toPixel(QRectF(0, m_doc.bandTop(b), pageSize.width(), band.height));
        // Every other band is tinted to tell neighbours apart.
        if (b % 2)
            p.fillRect(strip, QColor(0, 90, 200, 14));
        p.setPen(QPen(QColor(0, 90, 200, 150), 1, Qt::DashLine));
        p.drawLine(QPointF(Gutter, strip.bottom()), strip.bottomRight());
        // The caption is at least 16 px tall so a thin band still shows its text.
        const QRectF caption(4, strip.top(), Gutter + Border - 8, std::max(16.0, strip.height()));
        const bool current = b == m_doc.currentBand();
        p.fillRect(QRectF(2, strip.top() + 1, Gutter + Border - 6, std::max(2.0, strip.height() - 2)),
                   current ? QColor(0xdc, 0xea, 0xf7) : QColor(0xee, 0xf1, 0xf4));
        p.setPen(current ? QColor(0, 70, 160) : QColor(0x30, 0x30, 0x30));
        QString text = ReportDesignDocument::bandCaption(band.type);
        if (!band.dataset.isEmpty())
            text += QLatin1Char('\n') + band.dataset;
        p.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }

    // Margins, and the paper's foot when the bands run past it.
    p.setPen(QPen(QColor(0xc0, 0x60, 0x60), 1, Qt::DotLine));
    p.drawRect(toPixel(QRectF(tpl.page.margins.left(), tpl.page.margins.top(),
                              pageSize.width() - tpl.page.margins.left() - tpl.page.margins.right(),
                              pageSize.height() - tpl.page.margins.top() - tpl.page.margins.bottom())));
    // The 0.01 mm margin keeps rounding from drawing the red foot line when the bands just fill
    // the page.
    if (designHeight > pageSize.height() + 0.01) {
        p.setPen(QPen(Qt::red, 1.5, Qt::DashLine));
        p.drawLine(page.bottomLeft(), page.bottomRight());
    }

    // The objects as the engine draws them: texts show their expressions, barcodes a sample code.
    RenderedDocument doc;
    doc.pageSize = QSizeF(pageSize.width(), designHeight);
    doc.pages.resize(1);
    for (ObjectRef ref : m_doc.allObjects()) {
        const ReportObject &o = *m_doc.object(ref);
        if (!o.visible)
            continue;
        PageItem item{o, QImage()};
        // The design rect places the object in its band on the sheet.
        item.object.rect = m_doc.designRect(ref);
        if (o.kind == ReportObject::Kind::Barcode) {
            Result<QImage> modules = BarcodeEncoder::modules(o.barcodeType, o.text);
            // Text that cannot be encoded, such as an expression, shows the sample code; if even
            // that fails the barcode has no modules.
            if (!modules)
                modules = BarcodeEncoder::modules(o.barcodeType, sampleCode(o.barcodeType));
            if (modules)
                item.modules = modules.value();
        }
        doc.pages[0].items << item;
    }
    PagePainter::paint(p, doc, 0, sheet, false);

    // Outlines, so that frameless and empty objects can be found; the names of empty texts.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Outlines cover invisible objects too, drawn red and hatched, so hidden objects can still be
    // found and selected.
    for (ObjectRef ref : m_doc.allObjects()) {
        const ReportObject &o = *m_doc.object(ref);
        const QRectF r = toPixel(m_doc.designRect(ref));
        p.setPen(QPen(o.visible ? QColor(150, 150, 150) : QColor(200, 80, 80), 1, Qt::DotLine));
        p.setBrush(o.visible ? Qt::NoBrush : QBrush(QColor(200, 80, 80, 30), Qt::BDiagPattern));
        // Lines get no frame; their own stroke is their outline.
        if (o.kind != ReportObject::Kind::Line)
            p.drawRect(r);
        if ((o.kind == ReportObject::Kind::Text && o.text.isEmpty()) || !o.visible ||
            (o.kind == ReportObject::Kind::Picture && o.picture.isNull())) {
            p.setPen(QColor(0, 90, 200));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, o.name);
        }
    }
    p.setBrush(Qt::NoBrush);

    for (ObjectRef ref : m_doc.selection()) {
        const QRectF r = toPixel(m_doc.designRect(ref));
        p.setPen(QPen(Selection, ref == m_doc.current() ? 2 : 1));
        p.drawRect(r.adjusted(-1, -1, 1, 1));
    }
    // Resize handles show only when exactly one object is selected and it is current.
    if (m_doc.current().isValid() && m_doc.selection().size() == 1)
        for (int h = 0; h < 8; ++h) {
            const QRectF handle = handleRect(ReportDesignDocument::Handle(h));
            p.fillRect(handle, Qt::white);
            p.setPen(Selection);
            p.drawRect(handle);
        }
    if (m_gesture == Gesture::RubberBand) {
        p.setPen(QPen(Selection, 1, Qt::DashLine));
        p.setBrush(QColor(0, 120, 215, 30));
        p.drawRect(m_rubber.normalized());
    }
}

QRectF DesignCanvas::handleRect(ReportDesignDocument::Handle handle) const
{
    // The frame is widened by one pixel to match the selection frame drawn around the object.
    const QRectF r = toPixel(m_doc.designRect(m_doc.current())).adjusted(-1, -1, 1, 1);
    QPointF c;
    using H = ReportDesignDocument::Handle;
    switch (handle) {
    case H::TopLeft:
        c = r.topLeft();
        break;
    case H::Top:
        c = QPointF(r.center().x(), r.top());
        break;
    case H::TopRight:
        c = r.topRight();
        break;
    case H::Right:
        c = QPointF(r.right(), r.center().y());
        break;
    case H::BottomRight:
        c = r.bottomRight();
        break;
    case H::Bottom:
        c = QPointF(r.center().x(), r.bottom());
        break;
    case H::BottomLeft:
        c = r.bottomLeft();
        break;
    case H::Left:
        c = QPointF(r.left(), r.center().y());
        break;
    }
    return QRectF(c - QPointF(HandleSize / 2, HandleSize / 2), QSizeF(HandleSize, HandleSize));
}

std::optional<ReportDesignDocument::Handle> DesignCanvas::handleAt(QPointF pixel) const
{
    if (!m_doc.current().isValid() || m_doc.selection().size() != 1)
        return std::nullopt;
    // The grab area is 2 px wider on each side than the drawn handle.
    for (int h = 0; h < 8; ++h)
        if (handleRect(ReportDesignDocument::Handle(h)).adjusted(-2, -2, 2, 2).contains(pixel))
            return ReportDesignDocument::Handle(h);
    return std::nullopt;
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pixel = event->position();
    m_pressPixel = pixel;
    m_moved = false;
    m_pressMm = toMm(pixel);
    // Ctrl and Shift both make a click add to the selection.
    m_additive = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);

    // An armed tool places one object at the click and disarms itself; a click outside every band
    // uses the current band, and with no band nothing is placed though the tool is still spent.
    if (m_tool) {
        int band = m_doc.bandAt(m_pressMm.y());
        if (band < 0)
            band = m_doc.currentBand();
        const ReportObject::Kind kind = *m_tool;
        armTool(std::nullopt);
        Q_EMIT toolUsed();
        if (band >= 0)
            m_doc.addObject(kind, band, m_pressMm);
        return;
    }
    // Handles are tested before objects, so a handle lying over another object still resizes.
    if (const auto handle = handleAt(pixel)) {
        m_handle = *handle;
        m_gesture = Gesture::Resize;
        m_doc.beginDrag();
        return;
    }
    // The grab distance is converted to millimetres so it stays 4 px on screen at any zoom.
    const ObjectRef hit = m_doc.objectAt(m_pressMm, GrabPixels / pixelsPerMm());
    if (hit.isValid()) {
        // An additive click only toggles the object; no drag starts.
        if (m_additive) {
            m_doc.toggleSelected(hit);
            return;
        }
        // Clicking an object already selected keeps the whole selection, so the group moves
        // together.
        if (!m_doc.selection().contains(hit))
            m_doc.select({hit});
        else if (m_doc.current() != hit) {
            // The object clicked becomes the one the others follow.
            QList<ObjectRef> refs = m_doc.selection();
            refs.removeOne(hit);
            refs.prepend(hit);
            m_doc.select(refs);
        }
        m_gesture = Gesture::Move;
        m_doc.beginDrag();
        return;
    }
    // A click on empty space picks the band under it, clears the selection unless additive, and
    // starts a rubber band.
    m_doc.setCurrentBand(m_doc.bandAt(m_pressMm.y()));
    if (!m_additive)
        m_doc.select({});
    m_gesture = Gesture::RubberBand;
    m_rubber = QRectF(pixel, pixel);
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF mm = toMm(event->position());
    Q_EMIT cursorMoved(mm);
    switch (m_gesture) {
    case Gesture::Move:
        // A click that shakes a little does not move anything.
        if (m_moved || (event->position() - m_pressPixel).manhattanLength() >= 3) {
            // Once the 3 px threshold is passed the move stays live until release.
            m_moved = true;
            // Offsets are always measured from the press point, not from the previous move.
            m_doc.dragMove(mm - m_pressMm);
        }
        break;
    case Gesture::Resize:
        // A resize has no shake threshold: it follows the pointer from the first move.
        m_doc.dragResize(m_handle, mm - m_pressMm);
        break;
    case Gesture::RubberBand:
        m_rubber.setBottomRight(event->position());
        update();
        break;
    case Gesture::None:
        // With a tool armed the cross cursor stays.
        if (m_tool)
            break;
        if (const auto handle = handleAt(event->position())) {
            using H = ReportDesignDocument::Handle;
            const H h = *handle;
            setCursor(h == H::Top || h == H::Bottom            ? Qt::SizeVerCursor
                      : h == H::Left || h == H::Right          ? Qt::SizeHorCursor
                      : h == H::TopLeft || h == H::BottomRight ? Qt::SizeFDiagCursor
                                                               : Qt::SizeBDiagCursor);
        } else {
            setCursor(m_doc.objectAt(mm, GrabPixels / pixelsPerMm()).isValid() ? Qt::SizeAllCursor
                                                                               : Qt::ArrowCursor);
        }
        break;
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Gesture gesture = m_gesture;
    m_gesture = Gesture::None;
    if (gesture == Gesture::Move || gesture == Gesture::Resize) {
        m_doc.endDrag();
    } else if (gesture == Gesture::RubberBand) {
        // The rubber band is drawn in pixels and converted to millimetres for the hit test.
        const QRectF area(toMm(m_rubber.normalized().topLeft()), toMm(m_rubber.normalized().bottomRight()));
        // A rubber band of 2 px or less both ways counts as a click, so the selection stays as the
        // press left it.
        if (m_rubber.normalized().width() > 2 || m_rubber.normalized().height() > 2) {
            // An additive band keeps the earlier selection and appends new objects without
            // duplicates.
            QList<ObjectRef> refs = m_additive ? m_doc.selection() : QList<ObjectRef>();
            for (ObjectRef ref : m_doc.objectsIn(area))
                if (!refs.contains(ref))
                    refs << ref;
            m_doc.select(refs);
        }
        update();
    }
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // No object is passed: the press before the double click has already selected it.
    if (m_doc.objectAt(toMm(event->position()), GrabPixels / pixelsPerMm()).isValid())
        Q_EMIT editTextRequested();
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Shift takes the coarse step and Ctrl resizes instead of moving; they combine.
    const bool coarse = event->modifiers() & Qt::ShiftModifier;
    const bool size = event->modifiers() & Qt::ControlModifier;
    const double step = coarse ? ReportDesignDocument::CoarseStep : ReportDesignDocument::FineStep;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, step);
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift+Tab arrives as Backtab; either way, and Shift with Tab, walks backwards.
        m_doc.selectNext(event->key() == Qt::Key_Backtab || coarse);
        return;
    case Qt::Key_Delete:
        m_doc.deleteSelection();
        return;
    case Qt::Key_Escape:
        // Escape first disarms the tool and clears the selection; only when there is nothing to
        // clear does it go to the base class.
        if (m_tool || !m_doc.selection().isEmpty()) {
            armTool(std::nullopt);
            m_doc.select({});
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys with nothing selected go to the base class.
    if (m_doc.selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (size)
        m_doc.resizeSelection(QSizeF(delta.x(), delta.y()));
    else
        m_doc.moveSelection(delta);
}

bool DesignCanvas::focusNextPrevChild(bool)
{
    // Tab walks through the objects of the page, not through the window's boxes.
    return false;
}
