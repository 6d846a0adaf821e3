/*
 * A single-column tree that accepts drags only from itself and, on a drop, leaves its items in
 * place and emits nodeDropped with the dragged and target items. The move and drop checks share
 * canDrop, so a refused target is already shown while dragging, not only on release.
 */
#include "customertreewidget.h"

#include <QDropEvent>

CustomerTreeWidget::CustomerTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("trv"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

bool CustomerTreeWidget::canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target)
{
    if (!dragged || !target)
        return false;
    // Walking up from the target and meeting the dragged item means the target is that item or one
    // of its descendants.
    for (const QTreeWidgetItem *node = target; node; node = node->parent())
        if (node == dragged)
            return false;
    return true;
}

bool CustomerTreeWidget::accepts(QDropEvent *event) const
{
    // The dragged item is taken to be the current item; a drop on empty space finds no target and
    // is refused.
    return event->source() == this && canDrop(currentItem(), itemAt(event->position().toPoint()));
}

void CustomerTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CustomerTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CustomerTreeWidget::dropEvent(QDropEvent *event)
{
    if (!accepts(event)) {
        event->ignore();
        return;
    }
    // The tree is changed by the listener once the database agrees, not by the view itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    Q_EMIT nodeDropped(currentItem(), itemAt(event->position().toPoint()));
}
