#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;

// Prints a stored note (print source "s") in the named format to a PDF file, without a window and
// without any stock or status change. An empty format means the default format of the settings.
Status exportStoredNotePdf(const AppContext &ctx, const QString &number, const QString &format,
                           const QString &path);
