#pragma once

#include <QString>

// Where trfp.db lives: the given folder, else the program's folder when it is writable and the
// program is not installed, else the user's data folder ($XDG_DATA_HOME/trfp). `create` makes the
// folder when it is missing: a start with windows begins a new database there, a run without them
// only reads the one that is there.
QString resolveDataDir(const QString &requested, bool create);
