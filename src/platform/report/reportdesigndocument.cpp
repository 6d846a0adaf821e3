/*
 * Keeps the template being designed, the selection and an undo stack. Almost every edit goes
 * through change(). It runs an Edit lambda on copies of the template and selection, and pushes a
 * DesignStep holding both states. Undo and redo call restore(), which installs a state and emits
 * changed and selectionChanged. Drags differ: beginDrag saves the template, dragMove and
 * dragResize rebuild m_tpl from that copy on each move, and endDrag turns the net result into one
 * step. Object rects are stored relative to their band in millimetres rounded to 0.01; design
 * coordinates add the left margin and the band's top.
 */
#include "platform/report/reportdesigndocument.h"

#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QUndoCommand>
#include <cmath>

namespace
{

// Rounds to hundredths of a millimetre, for example 12.3456 → 12.35.
double roundMm(double v)
{
    return std::round(v * 100.0) / 100.0;
}

QRectF roundRect(const QRectF &r)
{
    return QRectF(roundMm(r.x()), roundMm(r.y()), roundMm(r.width()), roundMm(r.height()));
}

// Nearest multiple of `grid`, then rounded: with grid 5, 7.3 → 5 and 7.6 → 10.
double snapped(double v, double grid)
{
    return roundMm(std::round(v / grid) * grid);
}

bool validBand(const ReportTemplate &tpl, int band)
{
    return band >= 0 && band < tpl.bands.size();
}

// Returns null for a ref outside the template, so each caller simply skips refs left stale by a
// band or object removal.
ReportObject *at(ReportTemplate &tpl, ObjectRef ref)
{
    if (!validBand(tpl, ref.band) || ref.index < 0 || ref.index >= tpl.bands[ref.band].objects.size())
        return nullptr;
    return &tpl.bands[ref.band].objects[ref.index];
}

// Moves the objects by `delta`, held back so that none leaves its band's left or top edge.
void moveObjects(ReportTemplate &tpl, const QList<ObjectRef> &refs, QPointF delta)
{
    // The first pass limits delta against every object, so the selection moves as one. For
    // example, objects at x 3 and 8 with delta.x −5 both move by −3 and keep their 5 mm gap.
    // Nothing limits movement to the right or downward.
    for (ObjectRef ref : refs)
        if (const ReportObject *o = at(tpl, ref)) {
            delta.setX(std::max(delta.x(), -o->rect.x()));
            delta.setY(std::max(delta.y(), -o->rect.y()));
        }
    for (ObjectRef ref : refs)
        if (ReportObject *o = at(tpl, ref))
            o->rect = roundRect(o->rect.translated(delta));
}

} // namespace

// One undoable step: the whole template and selection before and after. Templates share their
// strings and pictures, so a step costs little.
class DesignStep : public QUndoCommand
{
public:
    DesignStep(ReportDesignDocument *doc, const QString &text, ReportTemplate before,
               QList<ObjectRef> selectionBefore, ReportTemplate after, QList<ObjectRef> selectionAfter,
               QString mergeKey)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_selectionBefore(std::move(selectionBefore)), m_selectionAfter(std::move(selectionAfter)),
          m_mergeKey(std::move(mergeKey))
    {
    }

    // Both directions install a whole snapshot, so a step does not depend on the steps around it
    // being replayed exactly.
    void undo() override { m_doc->restore(m_before, m_selectionBefore); }
    void redo() override { m_doc->restore(m_after, m_selectionAfter); }
    // Steps with a merge key share id 1, so QUndoStack offers them to mergeWith; steps without a
    // key return −1 and never merge.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // Only DesignStep returns id 1, so the cast holds.
        const auto *step = static_cast<const DesignStep *>(other);
        // Consecutive steps merge only when their keys match. The merged step keeps its own before
        // state and takes the newer step's after state, so repeated edits of one property undo in
        // one go.
        if (step->m_mergeKey != m_mergeKey)
            return false;
        m_after = step->m_after;
        m_selectionAfter = step->m_selectionAfter;
        return true;
    }

private:
    ReportDesignDocument *m_doc;
    ReportTemplate m_before;
    ReportTemplate m_after;
    QList<ObjectRef> m_selectionBefore;
    QList<ObjectRef> m_selectionAfter;
    QString m_mergeKey;
};

ReportDesignDocument::ReportDesignDocument(ReportTemplate tpl, QObject *parent)
    : QObject(parent), m_tpl(std::move(tpl))
{
    // Reaching or leaving the undo stack's clean state is reported as a change as well.
    connect(&m_undo, &QUndoStack::cleanChanged, this, &ReportDesignDocument::changed);
}

void ReportDesignDocument::replaceTemplate(const ReportTemplate &tpl, const QString &what)
{
    // Replaces everything as a single undoable step and clears the selection, since old refs would
    // point into the previous template.
    change(what, [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        t = tpl;
        selection.clear();
        return true;
    });
}

// The page footer case falls through to the final return so that every path returns a caption.
QString ReportDesignDocument::bandCaption(ReportBand::Type type)
{
    switch (type) {
    case ReportBand::Type::Title:
        return QStringLiteral("报表标题");
    case ReportBand::Type::PageHeader:
        return QStringLiteral("页眉");
    case ReportBand::Type::Header:
        return QStringLiteral("表头");
    case ReportBand::Type::Data:
        return QStringLiteral("数据");
    case ReportBand::Type::Footer:
        return QStringLiteral("表尾");
    case ReportBand::Type::Summary:
        return QStringLiteral("报表合计");
    case ReportBand::Type::PageFooter:
        break;
    }
    return QStringLiteral("页脚");
}

QString ReportDesignDocument::kindCaption(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Kind::Text:
        return QStringLiteral("文本");
    case ReportObject::Kind::Picture:
        return QStringLiteral("图片");
    case ReportObject::Kind::Barcode:
        return QStringLiteral("条码");
    case ReportObject::Kind::Line:
        return QStringLiteral("直线");
    case ReportObject::Kind::Rect:
        break;
    }
    return QStringLiteral("矩形");
}

// Decides which properties each object kind takes; setProperty silently skips selected objects a
// property does not apply to.
bool ReportDesignDocument::applies(Property property, ReportObject::Kind kind)
{
    using K = ReportObject::Kind;
    switch (property) {
    case Property::Name:
    case Property::X:
    case Property::Y:
    case Property::Width:
    case Property::Height:
    case Property::Visible:
        return true;
    case Property::Text:
    case Property::Font:
    case Property::FontSize:
        return kind == K::Text || kind == K::Barcode;
    case Property::Bold:
    case Property::Italic:
    case Property::HAlign:
    case Property::VAlign:
    case Property::Frame:
    case Property::CharSpacing:
    case Property::Format:
    case Property::WordWrap:
        return kind == K::Text;
    case Property::LineWidth:
        return kind == K::Text || kind == K::Line || kind == K::Rect;
    case Property::BarcodeType:
    case Property::ShowBarcodeText:
        return kind == K::Barcode;
    case Property::KeepAspect:
    case Property::Picture:
        return kind == K::Picture;
    }
    return false;
}

// The design view stacks bands in template order below the top margin. With a 10 mm top margin and
// bands of 20 and 8 mm, bandTop(2) = 38. An index past the end gives the bottom of the last band.
double ReportDesignDocument::bandTop(int band) const
{
    double y = m_tpl.page.margins.top();
    for (int i = 0; i < band && i < m_tpl.bands.size(); ++i)
        y += m_tpl.bands.at(i).height;
    return y;
}

// At least one page tall, and taller when the bands plus both margins exceed the paper.
double ReportDesignDocument::designHeight() const
{
    return std::max(m_tpl.page.size().height(),
                    bandTop(int(m_tpl.bands.size())) + m_tpl.page.margins.bottom());
}

// Returns the band whose strip holds y. A y inside the top margin, or below the last band, gives
// −1.
int ReportDesignDocument::bandAt(double y) const
{
    for (int i = 0; i < m_tpl.bands.size(); ++i)
        if (y < bandTop(i + 1))
            return y >= bandTop(i) ? i : -1;
    return -1;
}

QRectF ReportDesignDocument::designRect(ObjectRef ref) const
{
    const ReportObject *o = object(ref);
    if (!o)
        return {};
    return o->rect.translated(m_tpl.page.margins.left(), bandTop(ref.band));
}

// at() takes a non-const template; it only reads here, and the result goes back as const.
const ReportObject *ReportDesignDocument::object(ObjectRef ref) const
{
    return at(const_cast<ReportTemplate &>(m_tpl), ref);
}

QList<ObjectRef> ReportDesignDocument::allObjects() const
{
    QList<ObjectRef> out;
    for (int b = 0; b < m_tpl.bands.size(); ++b)
        for (int i = 0; i < m_tpl.bands.at(b).objects.size(); ++i)
            out << ObjectRef{b, i};
    return out;
}

// Searches from the last object back, so where objects overlap the later one in band order is
// picked.
ObjectRef ReportDesignDocument::objectAt(QPointF point, double tolerance) const
{
    const QList<ObjectRef> all = allObjects();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QRectF r = designRect(*it).normalized();
        // Thin lines and empty boxes are grabbed within the tolerance of their outline.
        if (r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point))
            return *it;
    }
    return {};
}

QList<ObjectRef> ReportDesignDocument::objectsIn(const QRectF &area) const
{
    QList<ObjectRef> out;
    const QRectF a = area.normalized();
    for (ObjectRef ref : allObjects()) {
        const QRectF r = designRect(ref).normalized();
        // A line has no area: it is caught when the rubber band reaches it.
        if (a.intersects(r) || (r.isEmpty() && a.contains(r.center())))
            out << ref;
    }
    return out;
}

// Without a current object this falls back to m_band, clamped because bands may have been removed
// since it was set. It returns −1 only when there are no bands.
int ReportDesignDocument::currentBand() const
{
    if (current().isValid())
        return current().band;
    if (m_tpl.bands.isEmpty())
        return -1;
    return std::clamp(m_band, 0, int(m_tpl.bands.size()) - 1);
}

void ReportDesignDocument::setCurrentBand(int band)
{
    if (validBand(m_tpl, band))
        m_band = band;
}

// Drops refs to missing objects and duplicates while keeping order, and emits nothing when the
// result equals the current selection.
void ReportDesignDocument::select(const QList<ObjectRef> &refs)
{
    QList<ObjectRef> valid;
    for (ObjectRef ref : refs)
        if (object(ref) && !valid.contains(ref))
            valid << ref;
    if (valid == m_selection)
        return;
    m_selection = valid;
    if (current().isValid())
        m_band = current().band;
    Q_EMIT selectionChanged();
}

void ReportDesignDocument::toggleSelected(ObjectRef ref)
{
    QList<ObjectRef> refs = m_selection;
    if (!refs.removeOne(ref))
        refs << ref;
    select(refs);
}

// Cycles through all objects in band order and wraps. With 5 objects, going backwards from index 0
// gives (0 − 1 + 5) % 5 = 4; with no current object it starts at either end.
void ReportDesignDocument::selectNext(bool backwards)
{
    const QList<ObjectRef> all = allObjects();
    if (all.isEmpty())
        return;
    const int i = all.indexOf(current());
    int next = 0;
    if (i < 0)
        next = backwards ? int(all.size()) - 1 : 0;
    else
        next = (i + (backwards ? -1 : 1) + int(all.size())) % int(all.size());
    select({all.at(next)});
}

// Strips trailing digits and counts up from 1. For example, base "text12" with text1 taken gives
// text2; an all-digit or empty base becomes object1, object2 and so on.
QString ReportDesignDocument::freeName(const ReportTemplate &tpl, const QString &base) const
{
    QString stem = base;
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    if (stem.isEmpty())
        stem = QStringLiteral("object");
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!tpl.find(name))
            return name;
    }
}

ObjectRef ReportDesignDocument::addObject(ReportObject::Kind kind, int band, QPointF point)
{
    if (!validBand(m_tpl, band))
        return {};
    static const QHash<ReportObject::Kind, QString> bases = {
        {ReportObject::Kind::Text, QStringLiteral("text")},
        {ReportObject::Kind::Picture, QStringLiteral("picture")},
        {ReportObject::Kind::Barcode, QStringLiteral("barcode")},
        {ReportObject::Kind::Line, QStringLiteral("line")},
        {ReportObject::Kind::Rect, QStringLiteral("rect")}};
    ReportObject o;
    o.kind = kind;
    o.name = freeName(m_tpl, bases.value(kind));
    // Text objects keep this 30 × 6 mm default size; every other kind sets its own size below.
    QSizeF size(30, 6);
    switch (kind) {
    case ReportObject::Kind::Text:
        o.text = QStringLiteral("文本");
        break;
    case ReportObject::Kind::Picture:
        size = QSizeF(30, 20);
        break;
    case ReportObject::Kind::Barcode:
        size = QSizeF(40, 15);
        o.text = QStringLiteral("123456789012");
        break;
    case ReportObject::Kind::Line:
        size = QSizeF(40, 0);
        break;
    case ReportObject::Kind::Rect:
        size = QSizeF(30, 20);
        break;
    }
    // `point` is in design coordinates. It is made relative to the band, snapped if snapping is
    // on, then held at the band's left and top edges.
    QPointF pos(point.x() - m_tpl.page.margins.left(), point.y() - bandTop(band));
    if (m_snap)
        pos = QPointF(snapped(pos.x(), m_grid), snapped(pos.y(), m_grid));
    o.rect = roundRect(QRectF(QPointF(std::max(0.0, pos.x()), std::max(0.0, pos.y())), size));
    // The new object is appended, so its index is the band's object count before the change.
    const ObjectRef ref{band, int(m_tpl.bands.at(band).objects.size())};
    change(QStringLiteral("增加%1").arg(kindCaption(kind)),
           [&](ReportTemplate &t, QList<ObjectRef> &selection) {
               t.bands[band].objects << o;
               selection = {ref};
               return true;
           });
    m_band = band;
    return ref;
}

void ReportDesignDocument::deleteSelection()
{
    // Removing from the highest band and index first keeps the refs not yet removed pointing at
    // the right objects.
    change(QStringLiteral("删除"), [](ReportTemplate &t, QList<ObjectRef> &selection) {
        QList<ObjectRef> refs = selection;
        std::sort(refs.begin(), refs.end(), [](ObjectRef a, ObjectRef b) {
            return a.band != b.band ? a.band > b.band : a.index > b.index;
        });
        for (ObjectRef ref : refs)
            if (at(t, ref))
                t.bands[ref.band].objects.removeAt(ref.index);
        selection.clear();
        // An empty selection returns false, so no undo step is pushed.
        return !refs.isEmpty();
    });
}

// Uses no merge key, so each call is its own undo step.
void ReportDesignDocument::moveSelection(QPointF delta)
{
    change(QStringLiteral("移动"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        moveObjects(t, selection, delta);
        return true;
    });
}

void ReportDesignDocument::resizeSelection(QSizeF delta)
{
    // Only width and height change, each held at 0; the top-left corner stays where it was.
    change(QStringLiteral("改变大小"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        for (ObjectRef ref : selection)
            if (ReportObject *o = at(t, ref)) {
                o->rect.setWidth(std::max(0.0, o->rect.width() + delta.width()));
                o->rect.setHeight(std::max(0.0, o->rect.height() + delta.height()));
                o->rect = roundRect(o->rect);
            }
        return true;
    });
}

void ReportDesignDocument::beginDrag()
{
    // The saved template is the base every later drag move starts from, and the before state of
    // the step endDrag pushes.
    m_dragStart = m_tpl;
    m_dragging = true;
}

void ReportDesignDocument::dragMove(QPointF delta)
{
    if (!m_dragging)
        return;
    // Each move starts again from the saved template, so `delta` is the total movement since
    // beginDrag and rounding does not accumulate.
    m_tpl = m_dragStart;
    // Snapping aligns the current object's corner, and the rest of the selection follows by the
    // same delta. For example, corner x 12.3, delta 4, grid 5: snapped(16.3) = 15, so delta
    // becomes 2.7.
    if (const ReportObject *anchor = at(m_tpl, current()); anchor && m_snap) {
        const QPointF start = anchor->rect.topLeft();
        delta = QPointF(snapped(start.x() + delta.x(), m_grid) - start.x(),
                        snapped(start.y() + delta.y(), m_grid) - start.y());
    }
    moveObjects(m_tpl, m_selection, delta);
    Q_EMIT changed();
}

void ReportDesignDocument::dragResize(Handle handle, QPointF delta)
{
    if (!m_dragging)
        return;
    m_tpl = m_dragStart;
    ReportObject *o = at(m_tpl, current());
    if (!o)
        return;
    QRectF r = o->rect;
    auto edge = [&](double v) { return m_snap ? snapped(v, m_grid) : v; };
    // A corner handle sets two of these flags and a side handle one.
    const bool left = handle == Handle::TopLeft || handle == Handle::Left || handle == Handle::BottomLeft;
    const bool right = handle == Handle::TopRight || handle == Handle::Right || handle == Handle::BottomRight;
    const bool top = handle == Handle::TopLeft || handle == Handle::Top || handle == Handle::TopRight;
    const bool bottom =
        handle == Handle::BottomLeft || handle == Handle::Bottom || handle == Handle::BottomRight;
    // An edge dragged past the opposite one stops there: sizes are never negative.
    if (left)
        r.setLeft(std::clamp(edge(r.left() + delta.x()), 0.0, r.right()));
    if (right)
        r.setRight(std::max(edge(r.right() + delta.x()), r.left()));
    if (top)
        r.setTop(std::clamp(edge(r.top() + delta.y()), 0.0, r.bottom()));
    if (bottom)
        r.setBottom(std::max(edge(r.bottom() + delta.y()), r.top()));
    o->rect = roundRect(r);
    Q_EMIT changed();
}

// Only the current object is resized; other selected objects are unaffected.
void ReportDesignDocument::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // A drag that changed nothing pushes no step.
    if (m_tpl == m_dragStart)
        return;
    const ReportTemplate after = m_tpl;
    // m_tpl goes back to the start because pushing the step calls redo, which installs `after`
    // through restore.
    m_tpl = m_dragStart;
    m_undo.push(
        new DesignStep(this, QStringLiteral("移动"), m_dragStart, m_selection, after, m_selection, {}));
}

// The first object in the selection is the reference and the others are moved. Positions are
// computed in design coordinates and converted back into each object's own band, so objects in
// different bands line up on screen. The final clamp to the band's edges can stop an object short
// of the target.
void ReportDesignDocument::align(Align how)
{
    if (m_selection.size() < 2)
        return;
    const QRectF p = designRect(current());
    change(QStringLiteral("对齐"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        for (ObjectRef ref : selection.mid(1)) {
            ReportObject *o = at(t, ref);
            if (!o)
                continue;
            const QRectF r = designRect(ref);
            QPointF pos = r.topLeft();
            switch (how) {
            case Align::Left:
                pos.setX(p.left());
                break;
            case Align::Right:
                // Example: reference right edge 100, object width 30 gives a left edge of 70.
                pos.setX(p.right() - r.width());
                break;
            case Align::HCenter:
                pos.setX(p.center().x() - r.width() / 2);
                break;
            case Align::Top:
                pos.setY(p.top());
                break;
            case Align::Bottom:
                pos.setY(p.bottom() - r.height());
                break;
            case Align::VCenter:
                pos.setY(p.center().y() - r.height() / 2);
                break;
            }
            const QPointF local(pos.x() - t.page.margins.left(), pos.y() - bandTop(ref.band));
            o->rect.moveTopLeft(QPointF(std::max(0.0, local.x()), std::max(0.0, local.y())));
            o->rect = roundRect(o->rect);
        }
        return true;
    });
}

// Copies the reference object's size to the rest of the selection; any value other than Width or
// Height sets both.
void ReportDesignDocument::makeSameSize(SameSize how)
{
    const ReportObject *p = object(current());
    if (m_selection.size() < 2 || !p)
        return;
    const QSizeF size = p->rect.size();
    change(QStringLiteral("同样大小"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        for (ObjectRef ref : selection.mid(1))
            if (ReportObject *o = at(t, ref)) {
                if (how != SameSize::Height)
                    o->rect.setWidth(size.width());
                if (how != SameSize::Width)
                    o->rect.setHeight(size.height());
            }
        return true;
    });
}

// The clipboard holds a whole template with one Title band containing the copies. Their rects stay
// band-relative, and the band is as tall as the lowest bottom edge.
QString ReportDesignDocument::copySelection() const
{
    ReportTemplate clip;
    clip.page = m_tpl.page;
    ReportBand band;
    band.type = ReportBand::Type::Title;
    for (ObjectRef ref : m_selection)
        if (const ReportObject *o = object(ref)) {
            band.objects << *o;
            band.height = std::max(band.height, roundMm(o->rect.bottom()));
        }
    if (band.objects.isEmpty())
        return {};
    clip.bands << band;
    return QString::fromUtf8(TemplateWriter::write(clip));
}

Status ReportDesignDocument::paste(const QString &text)
{
    const Status nothing = Status::failure(QStringLiteral("剪贴板中没有可以粘贴的报表对象。"));
    // A cheap prefix test rejects ordinary text before the XML reader is tried.
    if (!text.trimmed().startsWith(QLatin1String("<?xml")) &&
        !text.trimmed().startsWith(QLatin1String("<report")))
        return nothing;
    const Result<ReportTemplate> clip = TemplateReader::read(text.toUtf8());
    if (!clip)
        return nothing;
    QList<ReportObject> objects;
    for (const ReportBand &band : clip.value().bands)
        objects << band.objects;
    if (objects.isEmpty())
        return nothing;
    // Objects from every band of the clipboard go into the current band.
    const int band = currentBand();
    if (band < 0)
        return Status::failure(QStringLiteral("请先增加一个区域，再粘贴。"));
    change(QStringLiteral("粘贴"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        selection.clear();
        for (ReportObject o : objects) {
            // The program fills objects by name: a pasted copy must not answer to the original's.
            if (!o.name.isEmpty() && t.find(o.name))
                o.name = freeName(t, o.name);
            // Shifted 2 mm right and down, so a copy pasted into the original's band does not sit
            // exactly on top of it.
            o.rect = roundRect(o.rect.translated(2, 2));
            selection << ObjectRef{band, int(t.bands[band].objects.size())};
            t.bands[band].objects << o;
        }
        return true;
    });
    return Status::success();
}

Status ReportDesignDocument::setProperty(Property property, const QVariant &value)
{
    // An empty selection is a successful no-op.
    if (m_selection.isEmpty())
        return Status::success();
    if (property == Property::Name) {
        if (m_selection.size() != 1)
            return Status::failure(QStringLiteral("只能给一个对象命名。"));
        const QString name = value.toString().trimmed();
        const ReportObject *same = m_tpl.find(name);
        // Comparing with the current object's address lets an object keep its own name.
        if (same && same != object(current()))
            return Status::failure(
                QStringLiteral("已经有名为“%1”的对象，程序按名称填写对象，名称不能重复。").arg(name));
    }
    const double number = value.toDouble();
    switch (property) {
    case Property::X:
    case Property::Y:
    case Property::Width:
    case Property::Height:
    case Property::LineWidth:
    case Property::CharSpacing:
        if (number < 0 || !std::isfinite(number))
            return Status::failure(QStringLiteral("数值不能小于 0。"));
        break;
    case Property::FontSize:
        if (number <= 0 || !std::isfinite(number))
            return Status::failure(QStringLiteral("字号必须大于 0。"));
        break;
    case Property::Font:
        if (value.toString().trimmed().isEmpty())
            return Status::failure(QStringLiteral("请选择字体。"));
        break;
    default:
        break;
    }

    // The merge key holds the property and every selected ref, for example
    // "property:<n>:0.1,2.0,". Repeated edits merge only while both stay the same.
    QString key = QStringLiteral("property:%1:").arg(int(property));
    for (ObjectRef ref : m_selection)
        key += QStringLiteral("%1.%2,").arg(ref.band).arg(ref.index);
    change(
        QStringLiteral("修改属性"),
        [&](ReportTemplate &t, QList<ObjectRef> &selection) {
            for (ObjectRef ref : selection) {
                ReportObject *o = at(t, ref);
                if (!o || !applies(property, o->kind))
                    continue;
                switch (property) {
                case Property::Name:
                    o->name = value.toString().trimmed();
                    break;
                case Property::X:
                    o->rect.moveLeft(roundMm(number));
                    break;
                case Property::Y:
                    o->rect.moveTop(roundMm(number));
                    break;
                case Property::Width:
                    o->rect.setWidth(roundMm(number));
                    break;
                case Property::Height:
                    o->rect.setHeight(roundMm(number));
                    break;
                case Property::Text:
                    // A barcode's text is read back trimmed.
                    o->text = o->kind == ReportObject::Kind::Barcode ? value.toString().trimmed()
                                                                     : value.toString();
                    break;
                case Property::Font:
                    o->fontFamily = value.toString().trimmed();
                    break;
                case Property::FontSize:
                    o->fontSize = roundMm(number);
                    break;
                case Property::Bold:
                    o->bold = value.toBool();
                    break;
                case Property::Italic:
                    o->italic = value.toBool();
                    break;
                case Property::HAlign:
                    // Out-of-range integers are clamped to the three alignment values.
                    o->halign = ReportObject::HAlign(std::clamp(value.toInt(), 0, 2));
                    break;
                case Property::VAlign:
                    o->valign = ReportObject::VAlign(std::clamp(value.toInt(), 0, 2));
                    break;
                case Property::Frame:
                    // Bits outside FrameAll are dropped.
                    o->frame = value.toInt() & ReportObject::FrameAll;
                    break;
                case Property::LineWidth:
                    o->lineWidth = roundMm(number);
                    break;
                case Property::CharSpacing:
                    o->charSpacing = roundMm(number);
                    break;
                case Property::Format:
                    o->format = value.toString();
                    break;
                case Property::WordWrap:
                    o->wordWrap = value.toBool();
                    break;
                case Property::Visible:
                    o->visible = value.toBool();
                    break;
                case Property::BarcodeType:
                    o->barcodeType = ::BarcodeType(std::clamp(value.toInt(), 0, 2));
                    break;
                case Property::ShowBarcodeText:
                    o->showBarcodeText = value.toBool();
                    break;
                case Property::KeepAspect:
                    o->keepAspect = value.toBool();
                    break;
                case Property::Picture:
                    o->picture = value.value<QImage>();
                    break;
                }
            }
            return true;
        },
        key);
    return Status::success();
}

// Reads from the current object only; with no current object it returns an invalid QVariant.
QVariant ReportDesignDocument::property(Property property) const
{
    const ReportObject *o = object(current());
    if (!o)
        return {};
    switch (property) {
    case Property::Name:
        return o->name;
    case Property::X:
        return o->rect.x();
    case Property::Y:
        return o->rect.y();
    case Property::Width:
        return o->rect.width();
    case Property::Height:
        return o->rect.height();
    case Property::Text:
        return o->text;
    case Property::Font:
        return o->fontFamily;
    case Property::FontSize:
        return o->fontSize;
    case Property::Bold:
        return o->bold;
    case Property::Italic:
        return o->italic;
    case Property::HAlign:
        return int(o->halign);
    case Property::VAlign:
        return int(o->valign);
    case Property::Frame:
        return o->frame;
    case Property::LineWidth:
        return o->lineWidth;
    case Property::CharSpacing:
        return o->charSpacing;
    case Property::Format:
        return o->format;
    case Property::WordWrap:
        return o->wordWrap;
    case Property::Visible:
        return o->visible;
    case Property::BarcodeType:
        return int(o->barcodeType);
    case Property::ShowBarcodeText:
        return o->showBarcodeText;
    case Property::KeepAspect:
        return o->keepAspect;
    case Property::Picture:
        return o->picture;
    }
    return {};
}

Status ReportDesignDocument::addBand(ReportBand::Type type, double height, const QString &dataset, int index)
{
    if (height < 0 || !std::isfinite(height))
        return Status::failure(QStringLiteral("区域高度不能小于 0。"));
    if (type == ReportBand::Type::Data && dataset.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据区域须选择数据集。"));
    // An index below 0 inserts at the start, and one past the end appends.
    index = std::clamp(index, 0, int(m_tpl.bands.size()));
    change(QStringLiteral("增加区域"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        ReportBand band;
        band.type = type;
        band.height = roundMm(height);
        if (type == ReportBand::Type::Data)
            band.dataset = dataset.trimmed();
        t.bands.insert(index, band);
        // Selected objects in bands at or after the insertion point now sit one band lower.
        for (ObjectRef &ref : selection)
            if (ref.band >= index)
                ++ref.band;
        return true;
    });
    m_band = index;
    return Status::success();
}

void ReportDesignDocument::removeBand(int band)
{
    if (!validBand(m_tpl, band))
        return;
    // Selected objects in the removed band are dropped, and refs into later bands move up by one.
    change(QStringLiteral("删除区域"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        t.bands.removeAt(band);
        QList<ObjectRef> kept;
        for (ObjectRef ref : selection)
            if (ref.band != band)
                kept << ObjectRef{ref.band > band ? ref.band - 1 : ref.band, ref.index};
        selection = kept;
        return true;
    });
    // Makes the band before the removed one current, or band 0 when the first band was removed.
    m_band = std::max(0, band - 1);
}

void ReportDesignDocument::moveBand(int band, int delta)
{
    const int to = band + delta;
    if (!validBand(m_tpl, band) || !validBand(m_tpl, to) || delta == 0)
        return;
    change(QStringLiteral("移动区域"), [&](ReportTemplate &t, QList<ObjectRef> &selection) {
        t.bands.move(band, to);
        // Follows QList::move. For example, moving band 1 to 3 puts refs in band 1 at 3, while
        // refs in bands 2 and 3 become 1 and 2.
        for (ObjectRef &ref : selection) {
            if (ref.band == band)
                ref.band = to;
            else if (band < to && ref.band > band && ref.band <= to)
                --ref.band;
            else if (band > to && ref.band >= to && ref.band < band)
                ++ref.band;
        }
        return true;
    });
    m_band = to;
}

Status ReportDesignDocument::setBandHeight(int band, double height)
{
    if (!validBand(m_tpl, band))
        return Status::success();
    if (height < 0 || !std::isfinite(height))
        return Status::failure(QStringLiteral("区域高度不能小于 0。"));
    // The merge key names the band, so repeated height edits of one band merge into one step.
    change(
        QStringLiteral("区域高度"),
        [&](ReportTemplate &t, QList<ObjectRef> &) {
            t.bands[band].height = roundMm(height);
            return true;
        },
        QStringLiteral("bandheight:%1").arg(band));
    return Status::success();
}

Status ReportDesignDocument::setBandDataset(int band, const QString &dataset)
{
    // Non-data bands and bad indexes are ignored without an error.
    if (!validBand(m_tpl, band) || m_tpl.bands.at(band).type != ReportBand::Type::Data)
        return Status::success();
    if (dataset.trimmed().isEmpty())
        return Status::failure(QStringLiteral("数据区域须选择数据集。"));
    change(QStringLiteral("区域数据集"), [&](ReportTemplate &t, QList<ObjectRef> &) {
        t.bands[band].dataset = dataset.trimmed();
        return true;
    });
    return Status::success();
}

Status ReportDesignDocument::setPage(const PageSetup &requested)
{
    PageSetup page = requested;
    // Only a custom paper stores its size; anything else would not read back the same.
    if (page.paper != PageSetup::Paper::Custom)
        page.customSize = PageSetup().customSize;
    page.customSize = QSizeF(roundMm(page.customSize.width()), roundMm(page.customSize.height()));
    page.margins = QMarginsF(roundMm(page.margins.left()), roundMm(page.margins.top()),
                             roundMm(page.margins.right()), roundMm(page.margins.bottom()));
    if (page.paper == PageSetup::Paper::Custom &&
        (page.customSize.width() <= 0 || page.customSize.height() <= 0))
        return Status::failure(QStringLiteral("自定义纸张的宽度和高度必须大于 0。"));
    const QMarginsF &m = page.margins;
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return Status::failure(QStringLiteral("页边距不能小于 0。"));
    // Margins must leave some paper. A5 portrait is 148 mm wide, so left and right margins of 74
    // each are refused.
    if (m.left() + m.right() >= page.size().width() || m.top() + m.bottom() >= page.size().height())
        return Status::failure(QStringLiteral("页边距超出了纸张。"));
    change(QStringLiteral("页面设置"), [&](ReportTemplate &t, QList<ObjectRef> &) {
        t.page = page;
        return true;
    });
    return Status::success();
}

void ReportDesignDocument::setBackground(const QImage &picture)
{
    change(picture.isNull() ? QStringLiteral("清除背景") : QStringLiteral("背景图片"),
           [&](ReportTemplate &t, QList<ObjectRef> &) {
               t.background = picture;
               // Without a picture there is nothing to place: the offset and scale are not kept.
               if (picture.isNull()) {
                   t.backgroundOffset = QPointF();
                   t.backgroundScale = 1.0;
               }
               return true;
           });
}

void ReportDesignDocument::setBackgroundOffset(QPointF offset)
{
    // An offset or scale with no picture is ignored, matching setBackground, which resets both
    // when the picture is cleared.
    if (m_tpl.background.isNull())
        return;
    change(
        QStringLiteral("背景位置"),
        [&](ReportTemplate &t, QList<ObjectRef> &) {
            t.backgroundOffset = QPointF(roundMm(offset.x()), roundMm(offset.y()));
            return true;
        },
        QStringLiteral("backgroundoffset"));
}

Status ReportDesignDocument::setBackgroundScale(double scale)
{
    // An invalid scale is refused even when there is no picture.
    if (scale <= 0 || !std::isfinite(scale))
        return Status::failure(QStringLiteral("背景缩放比例必须大于 0。"));
    if (m_tpl.background.isNull())
        return Status::success();
    change(
        QStringLiteral("背景缩放"),
        [&](ReportTemplate &t, QList<ObjectRef> &) {
            // Kept to four decimals: 0.123456 → 0.1235.
            t.backgroundScale = std::round(scale * 10000.0) / 10000.0;
            return true;
        },
        QStringLiteral("backgroundscale"));
    return Status::success();
}

// Writes the template and reads it back. The bytes are returned only when the reading succeeds and
// equals the design exactly.
Result<QByteArray> ReportDesignDocument::checkedBytes() const
{
    const QByteArray bytes = TemplateWriter::write(m_tpl);
    const Result<ReportTemplate> back = TemplateReader::read(bytes);
    if (!back)
        return Status::failure(QStringLiteral("报表格式保存后无法读回，没有保存：%1").arg(back.error()));
    if (!(back.value() == m_tpl))
        return Status::failure(
            QStringLiteral("报表格式保存后读回的内容与设计不同（文字中可能有无法保存的控制字符），"
                           "没有保存。"));
    return bytes;
}

void ReportDesignDocument::change(const QString &what, const Edit &edit, const QString &mergeKey)
{
    // A drag still open is closed first, so its result becomes its own step before this one.
    if (m_dragging)
        endDrag();
    ReportTemplate after = m_tpl;
    QList<ObjectRef> selection = m_selection;
    // An Edit returning false cancels without any change.
    if (!edit(after, selection))
        return;
    // When only the selection changed, it is applied directly and no undo step is made.
    if (after == m_tpl) {
        select(selection);
        return;
    }
    // push calls redo, which calls restore with the new state. A step with the same merge key as
    // the previous one is merged into it instead of being added.
    m_undo.push(new DesignStep(this, what, m_tpl, m_selection, after, selection, mergeKey));
}

void ReportDesignDocument::restore(const ReportTemplate &tpl, const QList<ObjectRef> &selection)
{
    m_tpl = tpl;
    const bool moved = selection != m_selection;
    m_selection = selection;
    // The current band follows the current object after undo and redo.
    if (current().isValid())
        m_band = current().band;
    Q_EMIT changed();
    if (moved)
        Q_EMIT selectionChanged();
}
