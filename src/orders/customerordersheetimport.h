#pragma once

#include "platform/core/status.h"
#include "store/workinglisthold.h"

#include <QSqlDatabase>
#include <functional>

struct Sheet;

// "导入客户订单": a customer's order sheet into the delivery-note working lines of the customer
// shown on the entry tab. A row becomes a line when a product of the same name and unit is kept
// for the customer the row names; other rows are passed over. All lines or none: a row that
// cannot be read adds nothing and the message names the row and the column.
class CustomerOrderSheetImport
{
public:
    struct Outcome {
        int added = 0;
        int skipped = 0; // rows without a matching product
    };
    using Progress = std::function<void(int done, int total)>;

    explicit CustomerOrderSheetImport(QSqlDatabase db) : m_db(std::move(db)) {}

    Result<Outcome> intoWorkingLines(int psid, const QString &customerName, const Sheet &sheet,
                                     const Progress &progress = {}) const;
    // The clerk's hold on the customer's list: the lines go in only while it is his.
    void setHold(const WorkingListHold *hold) { m_hold = hold; }

private:
    QSqlDatabase m_db;
    const WorkingListHold *m_hold = nullptr;
};
