#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;

// Prints a stored note (print source "s") in the named format to a PDF file, without a window and
// without any stock, status or print-count change. An empty format means the default format of the
// settings. The format's copies print; a note printed before carries the reprint mark.
Status exportStoredNotePdf(const AppContext &ctx, const QString &number, const QString &format,
                           const QString &path);

struct NotesExport {
    int exported = 0;
    int skippedVoid = 0; // "已作废" notes in the range, left out
};

// Every stored note numbered from `from` to `to` (both included, compared as text: the numbers of
// one rule sort as they were given) into one PDF file, in number order, as exportStoredNotePdf
// prints each. A range without a note to print is refused and writes no file.
Result<NotesExport> exportStoredNotesPdf(const AppContext &ctx, const QString &from, const QString &to,
                                         const QString &format, const QString &path);
