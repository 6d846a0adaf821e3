#pragma once

#include <QString>

// Where trfp.db lives: the given folder, else the program's folder when it is writable and the
// program is not installed, else the user's data folder ($XDG_DATA_HOME/trfp).
QString resolveDataDir(const QString &requested);
