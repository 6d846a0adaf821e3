#pragma once

#include "platform/core/question.h"
#include "platform/core/status.h"
#include "records/recordsquery.h"
#include "store/clerkticks.h"

#include <QString>
#include <QVariantMap>

class AppContext;

// Status changes of stored notes: the records tab's context menu on one note, the 选择 marks,
// and the batch form's operation on every marked note. Marks are the clerk's own (ClerkTicks of
// the context's session): another clerk's batch never takes them.
class NoteStatusService
{
public:
    // Context-menu items, in menu order.
    enum class Command { Unprinted, Printed, SignedBack, Paid, Posted, Void, Outsourced, Delete };

    // The batch form's radio items, by index (已作废 comes before 已过账 there).
    enum BatchItem {
        BatchUnprinted = 0,
        BatchPrinted,
        BatchSignedBack,
        BatchPaid,
        BatchVoid,
        BatchPosted,
        BatchOutsourced,
        BatchDelete,
    };

    explicit NoteStatusService(const AppContext &ctx);

    // The clerk's marks on notes.
    static ClerkTicks marksOf(const AppContext &ctx);
    // The 选择 of a note list: 1 for a note the clerk marked (ClerkTicks::column).
    static QString markColumn(const AppContext &ctx, QVariantMap *binds);

    // What the window does before apply(): the question to ask first (empty when none), or the
    // refusal that comes before any question (a missing right, deleting a note that is not
    // "未打印"), so nobody is asked about something that will be refused.
    Result<Question> confirmationFor(const QString &noteNo, Command command) const;

    // Applies a menu command to one note; it never asks, the window has asked already. The
    // refusals of confirmationFor() hold here too, checked again, and change nothing. Delete takes
    // the note with its lines in one transaction. An empty note number (an empty list) or a note
    // that is gone already does nothing.
    Status apply(const QString &noteNo, Command command);

    // 扫码签回: `scanned` is what a barcode scanner typed, the note number with stray blanks. The
    // note is marked 已签回 as the menu command marks it. Returns the short line to show, or the
    // refusal: an unknown number, a voided note, a note signed back already (or paid or posted,
    // which come after signing back), also when another clerk scanned it a moment earlier.
    Result<QString> signBackScanned(const QString &scanned);

    // The tab's "全选": marks every note the twelve-column smart search, the date range and the
    // filters find. "反选": unmarks every note the smart search alone finds.
    Status markAll(const RecordsFilter &filter);
    Status unmarkAll(const QString &smartText);

    // The batch form's "全选"/"反选": fifteen-column smart search, date range and filters.
    Status batchMark(const RecordsFilter &filter, bool mark);

    // The batch form's " 确定&T" for radio index `item` (-1: nothing chosen). Returns the success
    // text to show (empty when nothing was chosen) or the refusal. Every mark in the table is
    // the clerk's marks are cleared afterwards, after a refusal too; a database failure changes
    // nothing and keeps them.
    Result<QString> runBatch(int item);

    // Clears every mark of the clerk.
    Status clearMarks();
    // A tick in a grid's 选择 column, stored at once.
    Status setMark(const QString &noteNo, bool mark);

private:
    Status requireRight(Command command) const;
    Result<QVariant> storedStatus(const QString &noteNo) const;
    Status deleteNote(const QString &noteNo);
    // Inside apply()'s transaction: the command's write alone, and what the log compares.
    Status changeStatus(const QString &noteNo, Command command);
    Result<QVariantMap> loggedFields(const QString &noteNo) const;
    Status setMarks(const Result<BoundSql> &where, bool mark);

    const AppContext &m_ctx;
    ClerkTicks m_marks;
};
