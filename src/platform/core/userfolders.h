#pragma once

#include <QString>

namespace userfolders
{

// The folder file dialogs open in: the user's documents folder, or the home folder where the
// documents folder does not exist.
QString documents();

} // namespace userfolders
