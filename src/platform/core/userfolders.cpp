/*
 * Returns the writable documents location when it is set and exists on disk, otherwise the home
 * folder.
 */
#include "platform/core/userfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace userfolders
{

QString documents()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

} // namespace userfolders
