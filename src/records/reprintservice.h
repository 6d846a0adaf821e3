#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;

// What the records tab's reprint does before the print dialog opens: the first print of a note
// stored as "未打印" takes its lines out of stock, counts them as delivered on the order lines they
// were picked from and marks it "已打印"; any other note prints without stock or status change.
class ReprintService
{
public:
    explicit ReprintService(const AppContext &ctx);

    // True when this call moved the stock (the note was "未打印"). One transaction: the status
    // change and every stock and order change, or nothing.
    Result<bool> prepare(const QString &noteNo);
    // The same moves inside the caller's transaction, for a batch that counts the print with them.
    Result<bool> takeFirstPrint(const QString &noteNo);

private:
    const AppContext &m_ctx;
};
