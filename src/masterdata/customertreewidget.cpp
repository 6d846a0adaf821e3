#include "masterdata/customertreewidget.h"

#include <QDropEvent>
#include <QTreeWidgetItemIterator>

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
    for (const QTreeWidgetItem *node = target; node; node = node->parent())
        if (node == dragged)
            return false;
    return true;
}

bool CustomerTreeWidget::accepts(QDropEvent *event) const
{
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

QTreeWidgetItem *CustomerTreeWidget::newItem(const QString &name, int psid)
{
    auto *item = new QTreeWidgetItem(QStringList(name));
    item->setData(0, PsidRole, psid);
    return item;
}

void CustomerTreeWidget::fill(const std::vector<CustomerNode> &nodes)
{
    const QSignalBlocker block(this);
    clear();
    // Built apart from the view and handed to it in one piece, so the view does not take in twenty
    // thousand customers one row at a time.
    QList<QTreeWidgetItem *> parents;
    auto build = [&parents](auto &&self, const std::vector<CustomerNode> &level) -> QList<QTreeWidgetItem *> {
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(level.size()));
        for (const CustomerNode &n : level) {
            QTreeWidgetItem *item = newItem(n.name, n.psid);
            if (!n.children.empty()) {
                item->addChildren(self(self, n.children));
                parents << item;
            }
            items << item;
        }
        return items;
    };
    addTopLevelItems(build(build, nodes));
    // Expanded one by one rather than by expandAll(), which lays out every row at once: this way
    // the rows are laid out when the view next needs them, after the window has had its turn.
    for (QTreeWidgetItem *item : std::as_const(parents))
        item->setExpanded(true);
}

void CustomerTreeWidget::selectFirstLeaf()
{
    QTreeWidgetItem *item = topLevelItem(0);
    while (item && item->childCount() > 0)
        item = item->child(0);
    if (item)
        setCurrentItem(item);
}

QTreeWidgetItem *CustomerTreeWidget::itemFor(int psid) const
{
    for (QTreeWidgetItemIterator it(const_cast<CustomerTreeWidget *>(this)); *it; ++it)
        if (psidOf(*it) == psid)
            return *it;
    return nullptr;
}

void CustomerTreeWidget::moveUnder(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    setUpdatesEnabled(false);
    QTreeWidgetItem *oldParent = dragged->parent();
    QTreeWidgetItem *moved = oldParent ? oldParent->takeChild(oldParent->indexOfChild(dragged))
                                       : takeTopLevelItem(indexOfTopLevelItem(dragged));
    target->insertChild(0, moved);
    target->setExpanded(true);
    setUpdatesEnabled(true);
    setCurrentItem(target);
}
