#pragma once

#include "platform/core/status.h"
#include "platform/grid/keyedlistmodel.h"
#include "platform/sql/sqldialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class QSqlQuery;

// The filter bar of the records tab and of the batch form; every text as typed.
struct RecordsFilter {
    QString smart;    // 智能查询 (locedit)
    QString dateFrom; // 日期从 (rqedit)
    QString dateTo;   // 日期到 (TqEdit)
    QString customer; // 客户名称 (khedit)
    QString plate;    // 车牌 (cpedit)
    QString status;   // 状态 (ztedit)
    QString signer;   // 签回人 (qhedit)
    QString issuer;   // 开单人 (kdedit): the user who entered the note, column 录入人员
    QString salesman; // 业务员 (ywedit)
    QString payment;  // 收款方式 (skedit)
};

// An SQL text with its values bound by name.
struct BoundSql {
    QString text;
    QVariantMap binds;
};

// A note list: its rows in display order, in parts for a model that reads keys and sorts in the
// database, the same as one SELECT, and one row of footer sums over every row of the list (not
// only the fetched ones).
struct RecordsList {
    KeyedSelect select;
    BoundSql rows;
    BoundSql footer; // columns: row count, 总金额, 已收金额, 欠款金额
};

struct FooterSums {
    int rows = 0;
    double total = 0;
    double received = 0;
    double owed = 0;
};

// Builds the queries of the records tab and the batch form. Nothing here runs a statement except
// the small open/sums helpers; the window hands the texts to its models.
class RecordsQuery
{
public:
    // Which columns a smart-search text is looked for in.
    enum class Scope {
        RecordsTab, // the tab's list: thirteen columns
        MarkAll,    // the tab's 全选/反选: the same without 开票方式
        BatchForm,  // the batch form: fifteen columns (adds 收款方式 and 发货方式)
    };
    // The distinct-value lists that fill the filter bar's drop-downs.
    enum class Lookup { Customer, Plate, Status, Signer, Issuer, Salesman, Payment };

    static constexpr int StartupLimit = 200;
    // A date range holding at most this many notes is searched through the date index first;
    // past it the text index (or the list order) goes first.
    static constexpr int SmallRange = 20000;
    // A text the text index finds in at least one note in this many is common: the list walks the
    // notes in its own order and soon has a screenful, instead of first collecting every match.
    static constexpr int CommonTextShare = 50;

    // With a database, a date range is measured there to choose which index a search starts from.
    explicit RecordsQuery(SqlDialect dialect = SqlDialect(), bool searchIndex = false,
                          QSqlDatabase db = QSqlDatabase());
    // Uses the trigram index when the database has it.
    static RecordsQuery forDatabase(const QSqlDatabase &db);

    // The newest 200 notes, shown when the tab opens.
    RecordsList startup() const;
    // The filter bar: smart search, date range (only when both boxes are filled) and the seven
    // filters. A date box that holds no date is refused with a message naming it.
    Result<RecordsList> filtered(const RecordsFilter &filter) const;
    // The product search: one row per matching line, so a note can appear several times. An
    // empty text gives the newest 200 notes by number.
    RecordsList productSearch(const QString &text) const;
    // Notes of the customer clicked in the tree or found by the quick search (name as stored,
    // compared whole, so the index on the name finds them).
    RecordsList customerNotes(const QString &customerName) const;

    // The batch form's list at first showing, and after a change of its filter bar.
    KeyedSelect batchStart() const;
    Result<KeyedSelect> batchList(const RecordsFilter &filter) const;

    // The boolean condition (no WHERE) for a scope's smart search, optionally with the date
    // range and the filters; used by the mark statements.
    Result<BoundSql> condition(const RecordsFilter &filter, Scope scope, bool rangeAndFilters) const;

    static BoundSql lines(const QString &noteNo);
    static BoundSql lookup(Lookup which);

    // Prepares and runs `sql` on `query`.
    static Status open(QSqlQuery &query, const BoundSql &sql);
    static Result<FooterSums> sums(const QSqlDatabase &db, const RecordsList &list);

private:
    // `plan`, when given, is filled with the choices of a list: whether to start from the date
    // index, and the text-index term kept for the footer only (a common text).
    struct Plan {
        bool dateFirst = false;
        QString footerOnly;
        QString footerPhrase;
    };
    Result<BoundSql> conditionWithPlan(const RecordsFilter &filter, Scope scope, bool rangeAndFilters,
                                       Plan *plan) const;
    bool isSmallRange(const QString &from, const QString &to) const;
    bool isCommonText(const QString &phrase) const;
    RecordsList listOf(const QString &where, const QVariantMap &binds, const QString &order,
                       bool dateFirst = false) const;
    static RecordsList limitedList(const QString &order);

    SqlDialect m_dialect;
    bool m_searchIndex;
    QSqlDatabase m_db;
};
