#pragma once

#include "issue/notenumbering.h"
#include "issue/noteprinter.h"
#include "platform/core/status.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class AppContext;
class Messenger;
class SettingsRecord;

// What the entry tab hands over when one of its three save buttons is pressed.
struct IssueRequest {
    int customerId = 0;   // psid of the selected customer; its cust row holds the header fields
    QString customerName; // the name shown in custname; selects the working lines
    QString shownNumber;  // text of shdno
    QDate noteDate;       // the date picker kp
    QString receivedText; // text of ysje; the total, its capitals and the owed amount follow from the lines
};

struct IssueOutcome {
    QString number;                    // the number the note was stored under
    QString status;                    // "已打印" or "未打印"
    std::optional<QString> nextNumber; // what shdno shows next (none under an unknown rule)
    NotePrinter::Outcome printed = NotePrinter::Outcome::Closed; // Closed for print later
    // To show after the save, when not empty: "送货单已经保存，单号 …。" (and the number shown before
    // when the note went out under another), or that the stored note did not print.
    QString message;
};

// Turns a customer's working set into a stored delivery note. Each save is one short transaction:
// stock, order quantities, the note, the counter, the remembered prices, new products and the
// cleared working set change together or not at all. Bad input is refused before anything is
// written.
//
// Printing comes after the commit, so that no other program waits on the database while the clerk
// looks at the format dialog or the preview. The note prints from what the save read of it (the
// delivered working lines, the customer's header row, the number and texts of the entry tab) just
// before it cleared the working set. Closing the preview without printing leaves the note stored as
// "已打印" with its stock taken, as the stock has been counted out for it; a printer that fails
// leaves it stored too, and the outcome's message sends the clerk to reprint it from the records.
// A shown number that already exists is never stored again: the counter moves on to the next
// number that is free, and the outcome names the number actually used.
//
// Only the clerk whose program holds the customer's list (WorkingListHold) saves it; another
// clerk's save is refused inside the transaction, naming who holds it.
class IssueService
{
public:
    IssueService(const AppContext &ctx, NotePrinter *printer = nullptr);

    // "送货单预览打印&V": stock by full and loose pieces, format dialog and preview, "已打印".
    Result<IssueOutcome> previewPrint(const IssueRequest &request);
    // "送货单直接打印&Y": stock by full pieces, the default format to the printer, "已打印".
    Result<IssueOutcome> directPrint(const IssueRequest &request);
    // "以后打印&K": stored as "未打印", stock and orders untouched.
    Result<IssueOutcome> printLater(const IssueRequest &request);

    // Quantity a preview print takes from stock: 数量 plus 散数 / 单位数量 counted to two decimals.
    // Empty values count as 0; without a usable 单位数量 the loose pieces are not counted.
    static double stockQuantity(const QVariant &quantity, const QVariant &loose, const QVariant &perUnit);

    // Shows what a save ended with, as the entry tab does: refusals and the outcome's message as
    // warnings under "信息".
    static void report(const Result<IssueOutcome> &result, Messenger &messenger);

private:
    enum class Mode { Preview, Direct, Later };
    struct Draft;
    // One save, one transaction; the steps below run in this order.
    Result<IssueOutcome> issue(Mode mode, const IssueRequest &request);
    Status checkRequest(Draft &draft) const;
    Status checkDefaultFormat(const SettingsRecord &settings, QString *format) const;
    Status readDeliveredLines(Draft &draft) const;
    Status takeFreeNumber(const NoteNumbering &numbering, const NoteNumbering::Checked &checked,
                          Draft &draft) const;
    Status moveStockAndOrders(const Draft &draft) const;
    Status computeAmounts(Draft &draft) const;
    Status preparePrint(const Draft &draft, NotePrintJob *job, NotePrintData *printData) const;
    Status storeNote(const Draft &draft, const QString &status) const;
    Status clearWorkingSet(const Draft &draft) const;

    const AppContext &m_ctx;
    NotePrinter *m_printer;
};
