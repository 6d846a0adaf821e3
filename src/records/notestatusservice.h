#pragma once

#include "recordsquery.h"
#include "status.h"

#include <QString>

class AppContext;

// Status changes of stored notes: the records tab's context menu on one note, the 选择 marks,
// and the batch form's operation on every marked note.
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

    // Applies a menu command to one note. A refusal (missing right, deleting a note that is not
    // "未打印") comes back as the failure text for a warning; nothing is changed then. Delete asks
    // its question through the context's messenger; No changes nothing. An empty note number (an
    // empty list) does nothing.
    Status apply(const QString &noteNo, Command command);

    // The tab's "全选": marks every note the twelve-column smart search, the date range and the
    // filters find. "反选": unmarks every note the smart search alone finds.
    Status markAll(const RecordsFilter &filter);
    Status unmarkAll(const QString &smartText);

    // The batch form's "全选"/"反选": fifteen-column smart search, date range and filters.
    Status batchMark(const RecordsFilter &filter, bool mark);

    // The batch form's " 确定&T" for radio index `item` (-1: nothing chosen). Returns the success
    // text to show (empty when nothing was chosen) or the refusal. Every mark in the table is
    // cleared afterwards, after a refusal too; a database failure changes nothing and keeps them.
    Result<QString> runBatch(int item);

    // Clears every mark in the table.
    Status clearMarks();
    // A tick in a grid's 选择 column, stored at once.
    Status setMark(const QString &noteNo, bool mark);

private:
    Status setMarks(const Result<BoundSql> &where, bool mark);

    const AppContext &m_ctx;
};
