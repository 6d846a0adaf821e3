#pragma once

#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>

// The selected customer's note being written: its cust row (header fields, received and owed
// amounts) and its working lines in cust_sp.
class WorkingLinesService
{
public:
    // `session` marks the clerk's own rows of the scratch list a pick by code searches.
    WorkingLinesService(QSqlDatabase db, QString session);

    // Columns of the customer row the entry tab may write.
    static const QStringList &headerColumns();

    Result<QSqlRecord> customer(int psid) const;
    // Writes the given header columns (names from headerColumns()) to the customer row.
    Status writeHeader(int psid, const QVariantMap &values);

    // The customer's working lines in id order.
    Result<QList<QSqlRecord>> lines(const QString &customerName) const;

    struct Picked {
        enum class Kind { Added, SeveralMatches, NoMatch };
        Kind kind = Kind::NoMatch;
        int lineId = 0; // the new line for Added
    };
    // The code field: a product found by code, name, 拼音码 or 五笔码 (with the customer's price)
    // becomes a new line with 数量 1. Several matches are for the products window to settle.
    Result<Picked> pickByCode(int psid, const QString &customerName, const QString &code);

    // A product picked in the products window becomes a new line of the customer named in `line`,
    // priced as every added line is; returns its id.
    Result<int> addPickedLine(const QVariantMap &line);

    // Stores a working line as the grid hands it over (its changed fields, or every filled field
    // of a new line), the values checked against the line's columns; returns the line as stored.
    Result<QVariantMap> writeLine(const QVariantMap &fields, bool isNew);

    // "增加": an empty line for the customer.
    Result<int> addEmptyLine(int psid, const QString &customerName);
    Status deleteLine(int lineId);
    // "全部删除".
    Status deleteAll(const QString &customerName);

    // Sum of the lines' 金额, as the grid footer keeps it (four decimals).
    Result<double> workingTotal(const QString &customerName) const;
    // "人民币" followed by the total in capitals.
    static QString capitalsText(double total);

    // The owed amount for a received amount as typed in 本单已收款: total − received, or the total
    // when the box is empty. Text that is not a number is refused. Writes nothing.
    static Result<double> owedFor(double total, const QString &receivedText);
    // The same for a received amount already read (NULL counts as nothing received).
    static double owedFor(double total, const QVariant &received);
    // The received amount as typed in 本单已收款: stored with the owed amount (see owedFor). Text
    // that is not a number changes nothing.
    Result<double> setReceived(int psid, const QString &receivedText);
    // Owed amount again after the lines changed, from the stored received amount.
    Result<double> refreshOwed(int psid);

private:
    // The received and owed amounts as the customer row holds them.
    struct StoredAmounts {
        QVariant received;
        QVariant owed;
    };
    Result<double> totalOf(int psid, StoredAmounts *stored) const;
    Status writeAmounts(int psid, const StoredAmounts &stored, const QVariant &received, double owed);

    QSqlDatabase m_db;
    QString m_session;
    TableRowWriter m_lineWriter;
};
