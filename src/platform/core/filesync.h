#pragma once

#include <QString>

// Writes what the operating system still holds of a file to the disk, the one call that differs
// between Windows and the others. Empty when done, else the system's reason.
namespace filesync
{

QString flush(const QString &path);

} // namespace filesync
