#pragma once

#include <QDate>
#include <QString>

class NotePrintData;

// A new note as the save settles it: how it is printed, and what of the entry tab it prints with.
struct NotePrintJob {
    enum class Kind { Preview, Direct };

    Kind kind = Kind::Preview;
    QString format;       // Direct: the default format to print; Preview: empty, the clerk chooses
    QString number;       // the number the note is stored under
    QDate date;           // note date
    QString dateText;     // 2024年03月05日
    int customerId = 0;   // psid of the customer row the header is bound to
    QString customerName; // selects the working lines
    QString capitals;     // the amount in capitals shown under the lines
    double total = 0.0;   // the working total
};

// Prints a new note: the format dialog and preview for Kind::Preview, the default format straight
// to the printer for Kind::Direct. Called once the note is stored and committed, with no
// transaction open: the clerk may take as long as he likes over the dialog and the preview while
// other programs keep writing to the database. By then the working set has been cleared, so the
// note prints from `data`, read while it was being saved.
class NotePrinter
{
public:
    enum class Outcome {
        Printed, // printed (or sent to the printer from the preview)
        Closed,  // the clerk closed the format dialog or preview without printing
        Failed   // the template could not be loaded or the printer refused; `error` says why
    };
    struct Reply {
        Outcome outcome = Outcome::Printed;
        QString error;
    };

    virtual ~NotePrinter() = default;
    virtual Reply print(const NotePrintJob &job, const NotePrintData &data) = 0;
};
