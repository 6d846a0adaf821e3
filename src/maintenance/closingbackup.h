#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;

// The backup at close as the clerk sees it: the main window is already gone, a small window shows
// the copy's progress until it is checked and in place, and the program ends after it. A program
// started on the same data meanwhile waits for it with a window of its own.
namespace closingbackup
{

// Makes the backup at close of `ctx`'s file into `dayFolder` with its progress window; a failure
// is shown in a message box and given back.
Status run(AppContext &ctx, const QString &dayFolder);

// Before a start on the file in `dataDir`: waits, with a window saying why, while a program that
// closed on it still makes its backup. False when the clerk gave up waiting (退出).
bool waitAtStart(const QString &dataDir);

} // namespace closingbackup
