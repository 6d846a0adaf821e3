#pragma once

#include <QString>

// Where trfp.db lives: the given folder, else the program's folder when it is writable, else the
// user's application-data folder.
QString resolveDataDir(const QString &requested);
