#pragma once

#include "statistics/statisticsquery.h"

#include <QSqlDatabase>
#include <QStringList>
#include <functional>

// The statements of one date range for many customers at once, printed through the stored
// template "客户对账单" as the single statement prints: one PDF file per customer in a folder, or
// all of them in one PDF file. No windows here.
namespace statementbatch
{

struct Request {
    DateRange range;       // both ends required
    QStringList customers; // empty: every customer (the customer list and the notes of the range)
    QString folder;        // one file per customer here ...
    QString combinedPdf;   // ... or, when set, everything in this one file
};

struct Outcome {
    int written = 0;      // statements printed
    int skippedEmpty = 0; // customers without a note in the range (voided notes do not count)
    QStringList files;    // the files written, in order
    bool cancelled = false;
};

// Called after each customer with the number done and the number to do; returning false stops
// after that customer, keeping what was written.
using Progress = std::function<bool(int done, int total)>;

// A name usable as a file name on every system: characters Windows refuses (\/:*?"<>|) and
// control characters become "_", trailing dots and spaces go, a device name (CON, NUL, COM1...)
// gets a "_" in front, and nothing left gives "_".
QString safeFileName(const QString &name);
// "客户名称_20240301-20240331_对账单.pdf", made safe.
QString fileName(const QString &customer, const DateRange &range);

// The customers with a note in the range that a statement lists (voided notes do not count), by
// name.
Result<QStringList> customersWithNotes(const QSqlDatabase &db, const DateRange &range);

// Prints the statements. A folder that cannot be made or written, or a full disk, fails naming the
// folder and the cause; files written before the failure are kept and the message counts them.
Result<Outcome> print(const QSqlDatabase &db, const Request &request, const Progress &progress = {});

} // namespace statementbatch
