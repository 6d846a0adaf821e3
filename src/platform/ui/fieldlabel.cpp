/*
 * Finds the caption label of an input widget, starting with the direct QLabel children of its
 * parent whose buddy is the widget. When no such label exists, it walks the parent's layout
 * instead. search() finds the one item that holds the field, either directly or inside nested
 * layouts. It then asks the layout that item sits in: a form row's label cell, the grid cell to
 * the left, or the box item just before. When none of these gives a label and the item is a nested
 * layout, the search goes down into that layout.
 */
#include "platform/ui/fieldlabel.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace
{

// Recursive: true when the item is the widget itself or any layout nested under it holds the
// widget, at any depth.
bool holds(QLayoutItem *item, const QWidget *w)
{
    if (!item)
        return false;
    if (item->widget() == w)
        return true;
    if (QLayout *inner = item->layout())
        for (int i = 0; i < inner->count(); ++i)
            if (holds(inner->itemAt(i), w))
                return true;
    return false;
}

QLabel *labelOf(QLayoutItem *item)
{
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

QLabel *search(QLayout *layout, QWidget *field)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!holds(item, field))
            continue;
        if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &row, &role);
            // A field placed in the label role or spanning the whole row has no label cell beside
            // it, so it falls through to the nested-layout step.
            if (role == QFormLayout::FieldRole)
                return labelOf(form->itemAt(row, QFormLayout::LabelRole));
        } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            if (column > 0)
                if (QLabel *l = labelOf(grid->itemAtPosition(row, column - 1)))
                    return l;
        } else if (qobject_cast<QBoxLayout *>(layout) && i > 0 && item->widget() == field) {
            if (QLabel *l = labelOf(layout->itemAt(i - 1)))
                return l;
        }
        // The box sits deeper: its own layout decides.
        if (item->layout())
            return search(item->layout(), field);
        // Only the first item holding the field counts, since no other item in the same layout can
        // hold it as well.
        return nullptr;
    }
    return nullptr;
}

} // namespace

namespace ui
{

QLabel *labelFor(QWidget &field)
{
    QWidget *parent = field.parentWidget();
    if (!parent)
        return nullptr;
    // A buddy label wins over any layout position. Only direct children are checked, so a label
    // inside a child container is found only through the layout.
    for (QLabel *l : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == &field)
            return l;
    return search(parent->layout(), &field);
}

} // namespace ui
