/*
 * Cuts every signal connection from any descendant of owner, found recursively, to owner itself.
 */
#include "platform/ui/detachchildren.h"

#include <QObject>

namespace ui
{

void detachChildren(QObject &owner)
{
    const QList<QObject *> children = owner.findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect(&owner);
}

} // namespace ui
