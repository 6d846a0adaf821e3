/*
 * Paints the footer row by reading each section's place and width from the grid's horizontal
 * header on every paint, so the cells line up with the columns. Texts come from the grid's
 * footerTextAt.
 */
#include "platform/grid/gridfooter.h"

#include "platform/grid/datagrid.h"

#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("footer"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

QRect GridFooter::cellRect(int logical) const
{
    const QHeaderView *h = m_grid->horizontalHeader();
    if (logical < 0 || h->isSectionHidden(logical))
        return {};
    // The viewport position already includes horizontal scrolling; a negative index or a hidden
    // section gives an empty rect.
    return QRect(h->sectionViewportPosition(logical), 0, h->sectionSize(logical), height());
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QHeaderView *h = m_grid->horizontalHeader();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QRect r = cellRect(logical);
        // Sections scrolled fully out of the widget are skipped.
        if (r.isEmpty() || r.right() < 0 || r.left() > width())
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.right(), 0, r.right(), height());
        const QString text = m_grid->footerTextAt(logical);
        if (text.isEmpty())
            continue;
        const GridColumn *c = m_grid->columnAt(logical);
        // Sum footers are right-aligned like the numbers above them; the text is inset 3 pixels on
        // the left and 4 on the right.
        const bool isSum = c && c->footer() == GridColumn::Footer::Sum;
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r.adjusted(3, 0, -4, 0), Qt::AlignVCenter | (isSum ? Qt::AlignRight : Qt::AlignLeft),
                   text);
    }
}
