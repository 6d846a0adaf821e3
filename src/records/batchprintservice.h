#pragma once

#include "platform/core/status.h"

#include <QString>
#include <QStringList>
#include <functional>

class AppContext;
class ReportPrintJob;
struct BoundSql;

// "批量打印" of the records tab: many stored notes into one print job or one PDF file, note after
// note. A note still "未打印" takes its first print as the reprint button does (stock out, order
// lines delivered, status "已打印"), in its own short transaction with its print count, before its
// pages go out; a note printed before carries the reprint mark. Voided notes are left out. Each
// note taken loses its tick.
class BatchPrintService
{
public:
    struct Summary {
        int printed = 0;
        int skippedVoid = 0;
        int total = 0; // notes asked for
        bool cancelled = false;
        QString error; // the fault that stopped the run; the notes before it are printed

        // "已打印 48 张，跳过作废 2 张", or what a stopped run did.
        QString message() const;
    };
    // Called before each note with how many are done; false stops the run before that note.
    using Progress = std::function<bool(int done, int total, const QString &number)>;

    explicit BatchPrintService(const AppContext &ctx);

    // The ticked notes (选择), in number order.
    Result<QStringList> tickedNotes() const;
    // The notes of a list query (the records tab's current filter), in number order, each once.
    Result<QStringList> notesOf(const BoundSql &rows) const;

    // Prints `numbers` in that order into `job` in `format` (the default format when empty). A
    // refused format stops before any note; a fault on a note stops the run there, kept in the
    // summary. The job is left open: the caller finishes it.
    Result<Summary> print(const QStringList &numbers, const QString &format, ReportPrintJob &job,
                          const Progress &progress = {});

private:
    const AppContext &m_ctx;
};
