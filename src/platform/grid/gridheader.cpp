/*
 * Draws the DataGrid's column titles. titleOf prefers the GridColumn title over the model's
 * header. A title "upper|lower" is drawn on two lines when any visible column has two lines: the
 * lower half per section, and the upper half widened over visible neighbours with the same upper
 * text. Each section paints only its own share of that wide cell, clipped to its own rect.
 */
#include "platform/grid/gridheader.h"

#include "platform/grid/datagrid.h"

#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    // Section -1 means no column shows a sort marker at first.
    setSortIndicator(-1, Qt::AscendingOrder);
    setDefaultAlignment(Qt::AlignCenter);
}

QString GridHeader::titleOf(int logical) const
{
    if (const GridColumn *c = m_grid->columnAt(logical))
        return c->title();
    return model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
}

bool GridHeader::hasTwoLines() const
{
    for (const GridColumn &c : m_grid->columns())
        if (c.hasTwoLines() && !c.isHidden())
            return true;
    return false;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    // Two lines double the height, e.g. a font 16 pixels high gives lines of 24 and a header 48
    // tall.
    s.setHeight(hasTwoLines() ? 2 * line : qMax(s.height(), line));
    return s;
}

void GridHeader::paintCell(QPainter *painter, const QRect &rect, const QString &text, int logical) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    // The group cell is painted with -1, so it gets section 0 and no sort marker.
    opt.section = logical < 0 ? 0 : logical;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    // Ascending maps to SortDown, the same mapping QHeaderView uses for its own sections.
    if (logical >= 0 && isSortIndicatorShown() && sortIndicatorSection() == logical)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                       : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString title = titleOf(logicalIndex);
    if (!hasTwoLines() || !title.contains(QLatin1Char('|'))) {
        // On one line only the part after the last '|' is shown, e.g. "单价" from "纸板|单价".
        paintCell(painter, rect, title.section(QLatin1Char('|'), -1), logicalIndex);
        return;
    }
    const QString upper = title.section(QLatin1Char('|'), 0, 0);
    const QString lower = title.section(QLatin1Char('|'), 1);
    const int half = rect.height() / 2;

    // Widen the upper line over the visible neighbours that carry the same group title.
    const auto sameGroup = [&](int logical) {
        const QString t = titleOf(logical);
        return t.contains(QLatin1Char('|')) && t.section(QLatin1Char('|'), 0, 0) == upper;
    };
    int left = rect.left();
    int right = rect.right();
    // Walks outward in visual order, skipping hidden sections, and stops at the first visible
    // neighbour with another group.
    const int visual = visualIndex(logicalIndex);
    for (int v = visual - 1; v >= 0; --v) {
        const int l = QHeaderView::logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameGroup(l))
            break;
        left = sectionViewportPosition(l);
    }
    for (int v = visual + 1; v < count(); ++v) {
        const int l = QHeaderView::logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameGroup(l))
            break;
        right = sectionViewportPosition(l) + sectionSize(l) - 1;
    }

    painter->save();
    // Clipping keeps the wide upper cell inside this section; the neighbours paint the rest of it,
    // so together the pieces read as one title.
    painter->setClipRect(rect);
    paintCell(painter, QRect(QPoint(left, rect.top()), QPoint(right, rect.top() + half - 1)), upper, -1);
    painter->restore();
    // The lower half carries the section's own index, so the sort marker appears there.
    paintCell(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half), lower,
              logicalIndex);
}
