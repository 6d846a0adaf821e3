#pragma once

#include "orders/stockinbook.h"
#include "platform/core/status.h"
#include "store/tablerowwriter.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

class AppContext;

// The rules of stock-in notes (and, with the purchase-order book, of purchase orders): numbers,
// quick entry, line amounts, saving with products added, posting into stock, copying, deleting
// and the product chooser's scratch list. Plain values in and out; the windows ask first.
class StockInService
{
public:
    StockInService(AppContext &ctx, StockInBook book);

    const StockInBook &book() const { return m_book; }

    // The prefix ("JH", "CG") + yyyymm + sequence, four digits at least and more past 9999.
    static QString formatNumber(const QString &prefix, const QDate &month, int sequence);
    // 金额 = 进价 × 数量 × 折扣 ÷ 100, or 进价 × 数量 without a discount; empty numbers count as 0.
    static double lineAmount(const QVariant &quantity, const QVariant &price, const QVariant &discount);

    // A new header dated today for the logged-in user, its number taken in the same transaction
    // that stores it. Returns the number.
    Result<QString> createNote(const QString &warehouse = {}, const QString &supplier = {});

    struct Header {
        QString date; // yyyy-MM-dd
        QString supplier;
        QString warehouse;
        QString operatorName;
    };
    Result<QVariantMap> header(const QString &number) const;
    Status saveHeader(const QString &number, const Header &header);

    Result<bool> isPosted(const QString &number) const;
    // The text shown when a change reaches a posted note.
    static QString postedChangeRefusal();
    static QString postedAddRefusal();

    // Quick entry by code, name or phonetic code.
    struct QuickEntry {
        enum class Outcome { Added, Raised, Several } outcome = Outcome::Added;
        QList<QVariantMap> products; // the candidates when Several
    };
    Result<QuickEntry> quickEntry(const QString &number, const QString &typed);

    // Adds the lines' products missing from sp when the setting 是否追加进货商品 is on. Refused for
    // a posted note, since nothing of it may change.
    Status save(const QString &number);
    // Adds the products of the lines; the count of products added.
    Result<int> addMissingProducts(const QString &number);

    // Sets 已过账 and adds every line's quantity to 库存, all in one transaction; a posted note
    // is refused and nothing changes.
    Status post(const QString &number);

    // New note with the header's warehouse and supplier and copies of all lines. Returns its number.
    Result<QString> copyNote(const QString &number);

    // Who may delete: managers any note, others only notes not posted. Empty when allowed.
    QString deleteRefusal(const QString &number) const;
    // Deletes lines and header; for a posted note, `takeOutOfStock` takes its quantities back out.
    Status deleteNote(const QString &number, bool takeOutOfStock);
    // A single line; refused on a posted note.
    Status deleteLine(const QString &number, int lineId);
    // Stores a line of the note as its grid hands it over: refused on a posted note; a new line
    // joins the note; the amount follows quantity, price and discount (the stored ones where the
    // grid changed only some of them). Returns the line as stored.
    Result<QVariantMap> writeLine(const QString &number, const QVariantMap &fields, bool isNew);
    // A tick of the product chooser (xzjhcp) as its grid hands it over.
    Result<QVariantMap> writeChooserRow(const QVariantMap &fields, bool isNew);

    // The product chooser: fills xzjhcp with the products without supplier prices at their own
    // purchase price and those priced for `supplier` at that price.
    Status fillChooser(const QString &supplier);
    // The clerk's own rows of the list whose code or name contains the trimmed search text.
    QString chooserQuery(const QString &search, QVariantMap *binds) const;
    Status tickChooser(bool on, const QString &search);
    // Copies the ticked products into the note's lines and clears the ticks. The count added.
    Result<int> addChosen(const QString &number);

    QString linesSql() const;
    // The note list of the browse tab: the text anywhere in date, number, supplier, warehouse,
    // clerk or status, by number.
    QString searchSql(const QString &text, QVariantMap *binds) const;
    // The highest note number, the note the window opens on (empty when there is none).
    Result<QString> latestNumber() const;
    // The header's pick list: the supplier table and the suppliers earlier notes name, each once.
    Result<QStringList> knownSuppliers() const;

private:
    QSqlDatabase db() const;
    Result<QString> takeNumber();
    Status refuseWhenPosted(const QString &number, const QString &refusal) const;

    AppContext &m_ctx;
    StockInBook m_book;
    // Kept for the window's life: each reads its table's columns once, not at every line left.
    TableRowWriter m_lineWriter;
    TableRowWriter m_chooserWriter;
};
