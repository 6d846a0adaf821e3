#pragma once

#include "platform/core/status.h"
#include "store/clerkticks.h"
#include "store/tablerowwriter.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class AppContext;
struct Sheet;

// One order header (ddM) as the order window shows and edits it.
struct CustomerOrderHeader {
    QString number;       // 单据编号
    QDate date;           // 日期
    QString customer;     // 客户名称
    QString warehouse;    // 仓库名称
    QString operatorName; // 工号
    QString status;       // 状态: empty or "已审核"
};

// Customer orders (ddM, ddd): numbering, headers, lines, copy, deletes, approval, quick entry by
// code and the import of order lines from a sheet. Never asks the user: the order window asks
// first and then calls. Every action that writes more than one row runs in one transaction.
class CustomerOrderService
{
public:
    static const QString Approved; // "已审核"

    explicit CustomerOrderService(const AppContext &ctx);

    // "KH" + yyyymm + a sequence of at least four digits.
    static QString numberText(const QDate &month, qint64 sequence);
    // The line amount rule: round(数量 × 平方价, cents, halves to even) when both are set.
    static std::optional<double> lineAmount(const QVariant &quantity, const QVariant &piecePrice);

    // The customers the header's box offers, by name.
    Result<QStringList> customerNames() const;
    // The number the next new order would take, for showing only: nothing is written, so an
    // order abandoned before its first save uses no number.
    Result<QString> nextNumber() const;
    // Stores a new header under the next number, taken in the same transaction; returns it.
    Result<QString> createOrder(const CustomerOrderHeader &header) const;
    Status updateHeader(const CustomerOrderHeader &header) const;
    Result<CustomerOrderHeader> header(const QString &number) const;

    // A new order (today, the logged-in user) for the same customer and warehouse with the
    // ordered lines of `number`; delivered quantities are not carried. Returns the new number.
    Result<QString> copyOrder(const QString &number) const;

    // How much delivery notes have drawn on the order so far (sum of 送货数量).
    Result<double> deliveredQuantity(const QString &number) const;
    // Deletes the order with its lines; an approved order only for a manager.
    Status deleteOrder(const QString &number) const;
    // The order's lines for the entry grid (browse: the browse tab's columns), with this clerk's
    // ticks as 选择: order lines are shared, ticks are not.
    QString linesQuery(const QString &number, bool browse, QVariantMap *binds) const;
    // Deletes the lines of an open order this clerk ticked.
    Status deleteTickedLines(const QString &number) const;
    // Deletes one line of an open order.
    Status deleteLine(const QString &number, int lineId) const;

    Status approve(const QString &number) const;
    // Manager only; clears 状态.
    Status withdrawApproval(const QString &number) const;
    // Refuses an approved order for adding or changing lines.
    Status requireOpen(const QString &number) const;

    // Recomputes the computed columns of an order line held by column name: by the carton
    // formula of its 纸箱类别 when that category has one (版费 进价 as the plate fee), else by the
    // line amount rule.
    Status recompute(QVariantMap &line, const QString &customer) const;
    // Appends a line to an open order (its amount computed); returns the line's ID.
    Result<int> addLine(const QString &number, QVariantMap values) const;
    // Writes changed columns of a line of an open order, recomputing its amount.
    Status updateLine(const QString &number, int lineId, const QVariantMap &changes) const;
    Result<QVariantMap> line(int lineId) const;

    struct QuickEntry {
        enum Kind { Added, Raised, Several } kind = Added;
        int lineId = 0;                // the line added or raised
        QList<QVariantMap> candidates; // Several: the products that matched
    };
    // Quick entry by code, name, pinyin or wubi code: one product adds it or raises its
    // quantity by one; no product adds a line with the typed code; several are handed back for
    // the products window to choose from.
    Result<QuickEntry> quickEntry(const QString &number, const QString &typed) const;

    using Progress = std::function<void(int done, int total)>;
    // Appends a line per sheet row to an open order; a row that cannot be read adds nothing at
    // all and the message names the row and the column. Returns the number of lines added.
    Result<int> importLines(const QString &number, const Sheet &sheet, const Progress &progress = {}) const;

    // The header list of the browse tab: every order, or only those with something left to
    // deliver, narrowed by a search over the header texts when `search` is not empty.
    struct Query {
        QString text;
        QVariantMap binds;
    };
    static Query headersQuery(bool remainingOnly, const QString &search);

private:
    Result<qint64> nextSequence() const;
    // Moves the counter to the next number and returns it; runs inside the caller's transaction.
    Result<QString> takeNumber() const;
    Status insertHeader(const CustomerOrderHeader &header) const;

    Status setApproval(const QString &number, const QString &from, const QString &to) const;

    QSqlDatabase m_db;
    const AppContext &m_ctx;
    TableRowWriter m_lineWriter;
    ClerkTicks m_ticks;
};
