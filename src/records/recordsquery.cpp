/*
 * Builds the SQL texts behind the records tab's note lists, the batch form's list, the drop-down
 * value lists and a note's lines; apart from two small probes, open and sums, nothing here runs a
 * statement. conditionWithPlan does the core work: it ANDs together a LIKE group for the smart
 * text over the scope's columns, an optional trigram-index term, the date range and the seven
 * filter clauses. filtered passes a Plan into it, and then listOf uses one FROM and WHERE to
 * produce the keyed select, the rows text and the footer text. With a Plan, isSmallRange and
 * isCommonText query the database to decide whether the date index leads and whether the
 * text-index term is kept for the footer only. A RecordsQuery without a valid database skips both
 * probes and keeps the plain plan.
 */
#include "records/recordsquery.h"

#include "platform/sql/sqldialect.h"

#include "platform/core/datetext.h"
#include "store/sqlutil.h"

#include <QPair>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <array>

namespace
{

// A shd column name that is written into the SQL text as is, paired with the name of the bind (":"
// + param) that its smart-search term uses.
struct Column {
    const char16_t *name;
    const char *param;
};

// The smart-search columns of each scope, in the order of the statements they come from.
constexpr std::array<Column, 13> TabColumns{{
    {u"日期", "rq"},
    {u"送货单号", "sno"},
    {u"客户名称", "khmc"},
    {u"状态", "zt"},
    {u"签回人员", "qhry"},
    {u"送货车牌", "shcp"},
    {u"送货地址", "shdz"},
    {u"联系电话", "lxdh"},
    {u"开票方式", "kpfs"},
    {u"开单人员", "kdry"},
    {u"业务员", "ywy"},
    {u"录入人员", "lrry"},
    {u"备注", "bz"},
}};
constexpr std::array<Column, 15> BatchColumns{{
    {u"日期", "rq"},
    {u"送货单号", "sno"},
    {u"客户名称", "khmc"},
    {u"状态", "zt"},
    {u"签回人员", "qhry"},
    {u"送货车牌", "shcp"},
    {u"送货地址", "shdz"},
    {u"联系电话", "lxdh"},
    {u"收款方式", "skfs"},
    {u"开票方式", "kpfs"},
    {u"发货方式", "fhfs"},
    {u"开单人员", "kdry"},
    {u"业务员", "ywy"},
    {u"录入人员", "lrry"},
    {u"备注", "bz"},
}};

// MarkAll yields the thirteen tab columns minus 开票方式, so twelve, in the same order; every scope
// keeps its array's order.
QList<Column> columnsOf(RecordsQuery::Scope scope)
{
    QList<Column> out;
    switch (scope) {
    case RecordsQuery::Scope::RecordsTab:
        out = QList<Column>(TabColumns.begin(), TabColumns.end());
        break;
    case RecordsQuery::Scope::MarkAll:
        for (const Column &c : TabColumns)
            if (QStringView(c.name) != u"开票方式")
                out << c;
        break;
    case RecordsQuery::Scope::BatchForm:
        out = QList<Column>(BatchColumns.begin(), BatchColumns.end());
        break;
    }
    return out;
}

// Puts % on both sides so LIKE finds the text anywhere, e.g. "abc" becomes "%abc%"; a % or _
// inside the text still acts as a wildcard.
QString wrap(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The seven filters of the bar, in the order their clauses are added.
struct FilterClause {
    // Member pointer into RecordsFilter, read as filter.*(field); each clause has its own bind
    // name, distinct from the smart-search ones, so both can sit in one binds map.
    QString RecordsFilter::*field;
    const char16_t *column;
    const char *param;
};
const std::array<FilterClause, 7> Filters{{
    {&RecordsFilter::customer, u"客户名称", "skh"},
    {&RecordsFilter::plate, u"送货车牌", "scp"},
    {&RecordsFilter::status, u"状态", "szt"},
    {&RecordsFilter::signer, u"签回人员", "sqh"},
    {&RecordsFilter::issuer, u"录入人员", "skd"},
    {&RecordsFilter::salesman, u"业务员", "syw"},
    {&RecordsFilter::payment, u"收款方式", "sk"},
}};

// Phrase query for the trigram index, limited to the scope's columns.
QString ftsPhrase(const QList<Column> &columns, const QString &text)
{
    // Produces an FTS5 column-filter phrase such as {日期 送货单号 …} : "text"; doubling any " keeps the
    // clerk's text inside one quoted phrase, e.g. ab"c becomes "ab""c".
    QStringList names;
    for (const Column &c : columns)
        names << QString::fromUtf16(c.name);
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("{%1} : \"%2\"").arg(names.join(QLatin1Char(' ')), quoted);
}

// COALESCE makes a list with no notes show sums of 0 rather than NULL.
const QString FooterColumns = QStringLiteral(
    "COUNT(*), COALESCE(SUM(总金额), 0), COALESCE(SUM(已收金额), 0), COALESCE(SUM(欠款金额), 0)");

} // namespace

RecordsQuery::RecordsQuery(SqlDialect dialect, bool searchIndex, QSqlDatabase db)
    : m_dialect(dialect), m_searchIndex(searchIndex), m_db(std::move(db))
{
}

// Only SQLite is checked for shd_fts; for any other dialect searchIndex stays false and no index
// term is ever built.
RecordsQuery RecordsQuery::forDatabase(const QSqlDatabase &db)
{
    const SqlDialect dialect = SqlDialect::of(db);
    bool index = false;
    if (dialect.kind() == SqlDialect::Kind::Sqlite) {
        auto r = sql::scalar(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'shd_fts'"));
        // The index counts as present only when the lookup succeeds and yields a value.
        index = r.ok() && r.value().isValid();
    }
    return RecordsQuery(dialect, index, db);
}

bool RecordsQuery::isCommonText(const QString &phrase) const
{
    if (!m_db.isValid())
        return false;
    // The highest rowid stands in for the number of notes: one step down the table's b-tree.
    auto notes = sql::scalar(m_db, QStringLiteral("SELECT MAX(rowid) FROM shd"));
    if (!notes)
        return false;
    // The threshold is a share of the notes with a floor of 500: a highest rowid of 100000 gives
    // 2000, while 10000 gives 200 and so 500 is used.
    const qint64 common = std::max<qint64>(500, notes.value().toLongLong() / CommonTextShare);
    // LIMIT stops counting at the threshold, so a very common phrase costs no more than the
    // threshold's worth of matches; a failed query counts as not common.
    auto n = sql::scalar(m_db,
                         QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM shd_fts WHERE shd_fts MATCH :fts"
                                        " LIMIT %1) r")
                             .arg(common),
                         {{QStringLiteral(":fts"), phrase}});
    return n.ok() && n.value().toLongLong() >= common;
}

// Always false for non-SQLite dialects and without a database, so the date index is never chosen
// to lead there.
bool RecordsQuery::isSmallRange(const QString &from, const QString &to) const
{
    if (!m_db.isValid() || m_dialect.kind() != SqlDialect::Kind::Sqlite)
        return false;
    // Counted through the date index and no further than the limit: a few milliseconds at most.
    auto n = sql::scalar(
        m_db,
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM shd WHERE 日期2 >= :srq AND 日期2 <= :trq"
                       " LIMIT %1) r")
            .arg(SmallRange + 1),
        {{QStringLiteral(":srq"), from}, {QStringLiteral(":trq"), to}});
    return n.ok() && n.value().toInt() <= SmallRange;
}

// Without a plan no probe runs, the date index is never forced, and a usable text-index term
// always goes into the condition itself.
Result<BoundSql> RecordsQuery::condition(const RecordsFilter &filter, Scope scope, bool rangeAndFilters) const
{
    return conditionWithPlan(filter, scope, rangeAndFilters, nullptr);
}

Result<BoundSql> RecordsQuery::conditionWithPlan(const RecordsFilter &filter, Scope scope,
                                                 bool rangeAndFilters, Plan *plan) const
{
    QStringList terms;
    QVariantMap binds;
    const QString like = m_dialect.like();

    QPair<QString, QString> range;
    // The range is used only when both boxes hold something after trimming; a single filled box is
    // ignored and not checked at all.
    if (rangeAndFilters && !filter.dateFrom.trimmed().isEmpty() && !filter.dateTo.trimmed().isEmpty()) {
        const auto from = datetext::parse(filter.dateFrom);
        if (!from)
            return Status::failure(
                QStringLiteral("“日期从”中的“%1”不是有效的日期，请按 2024-03-05 的样式输入。")
                    .arg(filter.dateFrom.trimmed()));
        const auto to = datetext::parse(filter.dateTo);
        if (!to)
            return Status::failure(
                QStringLiteral("“日期到”中的“%1”不是有效的日期，请按 2024-03-05 的样式输入。")
                    .arg(filter.dateTo.trimmed()));
        // Both ends are stored as ISO text, which is what 日期2 is compared against.
        range = {datetext::iso(*from), datetext::iso(*to)};
    }
    // A short range is the smaller set: start from the date index and test the text on its
    // notes, rather than start from every note the text index finds.
    const bool small = !range.first.isEmpty() && plan && isSmallRange(range.first, range.second);
    if (plan)
        plan->dateFirst = small;

    // An empty text would bind "%%", which every note passes through its always-filled 送货单号:
    // no term at all finds the same notes without testing every column of every row.
    if (!filter.smart.isEmpty()) {
        const QList<Column> columns = columnsOf(scope);
        QStringList group;
        for (const Column &c : columns) {
            group
                << QStringLiteral("%1 %2 :%3").arg(QString::fromUtf16(c.name), like, QLatin1String(c.param));
            // Every column gets the same wrapped text, each under its own bind name.
            binds.insert(QLatin1Char(':') + QLatin1String(c.param), wrap(filter.smart));
        }
        terms << QLatin1Char('(') + group.join(QStringLiteral(" OR ")) + QLatin1Char(')');

        // The trigram index can only look for three or more characters without wildcards; it
        // narrows the rows, the LIKE group above still decides.
        const bool wildcard =
            filter.smart.contains(QLatin1Char('%')) || filter.smart.contains(QLatin1Char('_'));
        // toUcs4 counts code points, so a character outside the BMP counts as one; a small range
        // leaves the text index out, because the date index leads.
        if (m_searchIndex && !wildcard && !small && filter.smart.toUcs4().size() >= 3) {
            const QString term =
                QStringLiteral("shd.rowid IN (SELECT rowid FROM shd_fts WHERE shd_fts MATCH :fts)");
            const QString phrase = ftsPhrase(columns, filter.smart);
            // Only a list (with a plan) runs this probe; for a common text the rows go without the
            // index term, and the footer gets it back in filtered.
            if (plan && isCommonText(phrase)) {
                // Collecting every match before the first row shows would cost more than
                // walking the list until a screen is full; the sums still use the index.
                plan->footerOnly = term;
                plan->footerPhrase = phrase;
            } else {
                terms << term;
                binds.insert(QStringLiteral(":fts"), phrase);
            }
        }
    }

    if (rangeAndFilters) {
        if (!range.first.isEmpty()) {
            // A long range is most of the notes: walking them in the list's order fills a screen
            // sooner than reading the range through the date index and sorting it all, so the
            // date index is kept out of that plan.
            const bool keepDateIndexOut = plan && !small && m_dialect.kind() == SqlDialect::Kind::Sqlite;
            // In SQLite a unary + on a column stops the planner from using that column's index,
            // while the comparison gives the same result.
            terms << (keepDateIndexOut ? QStringLiteral("(+日期2 >= :srq) AND (+日期2 <= :trq)")
                                       : QStringLiteral("(日期2 >= :srq) AND (日期2 <= :trq)"));
            binds.insert(QStringLiteral(":srq"), range.first);
            binds.insert(QStringLiteral(":trq"), range.second);
        }
        for (const FilterClause &f : Filters) {
            const QString &value = filter.*(f.field);
            if (value.isEmpty())
                continue;
            terms << QStringLiteral("(%1 %2 :%3)")
                         .arg(QString::fromUtf16(f.column), like, QLatin1String(f.param));
            binds.insert(QLatin1Char(':') + QLatin1String(f.param), wrap(value));
        }
    }

    // Keeps the result usable after a plain WHERE when no filter is set.
    if (terms.isEmpty())
        terms << QStringLiteral("1 = 1");
    return BoundSql{terms.join(QStringLiteral(" AND ")), binds};
}

// The rows and the footer share this FROM and WHERE, so the footer count equals the number of rows
// the list can show; dateFirst forces the shd_date index through INDEXED BY.
RecordsList RecordsQuery::listOf(const QString &where, const QVariantMap &binds, const QString &order,
                                 bool dateFirst) const
{
    RecordsList list;
    const QString from = dateFirst ? QStringLiteral("shd INDEXED BY shd_date") : QStringLiteral("shd");
    list.select = {QStringLiteral("shd"), from, where, binds, order, 0};
    list.rows = {list.select.rowsText(), binds};
    list.footer.text = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(FooterColumns, from, where);
    list.footer.binds = binds;
    return list;
}

// The footer wraps the limited rows text as a subquery, so its count and sums cover only the 200
// listed notes, not the whole table; no binds are needed.
RecordsList RecordsQuery::limitedList(const QString &order)
{
    RecordsList list;
    list.select = {QStringLiteral("shd"), QStringLiteral("shd"), QString(), {}, order, StartupLimit};
    list.rows.text = list.select.rowsText();
    list.footer.text = QStringLiteral("SELECT %1 FROM (%2) t").arg(FooterColumns, list.rows.text);
    return list;
}

RecordsList RecordsQuery::startup() const
{
    return limitedList(QStringLiteral("日期 DESC, 送货单号 DESC"));
}

Result<RecordsList> RecordsQuery::filtered(const RecordsFilter &filter) const
{
    Plan plan;
    auto where = conditionWithPlan(filter, Scope::RecordsTab, true, &plan);
    if (!where)
        return where.status();
    RecordsList list =
        listOf(where.value().text, where.value().binds, QStringLiteral("送货单号 DESC"), plan.dateFirst);
    // The footer alone gets the text-index term and its :fts bind; the rows already pass the LIKE
    // group, which finds the same notes, so the sums stay exact while using the index.
    if (!plan.footerOnly.isEmpty()) {
        list.footer.text += QStringLiteral(" AND ") + plan.footerOnly;
        list.footer.binds.insert(QStringLiteral(":fts"), plan.footerPhrase);
    }
    return list;
}

// The join yields one row per matching line, so the footer counts and sums a note once for each
// matching line: a note with two matching lines adds its 总金额 twice.
RecordsList RecordsQuery::productSearch(const QString &text) const
{
    if (text.isEmpty())
        return limitedList(QStringLiteral("shd.送货单号 DESC"));
    const QString like = m_dialect.like();
    const QString where =
        QStringLiteral("(shdsp.商品编号 %1 :spno OR shdsp.名称 %1 :mc OR shdsp.规格型号 %1 :gg)").arg(like);
    const QVariantMap binds{{QStringLiteral(":spno"), wrap(text)},
                            {QStringLiteral(":mc"), wrap(text)},
                            {QStringLiteral(":gg"), wrap(text)}};
    RecordsList list;
    list.select = {QStringLiteral("shd"),
                   QStringLiteral("shd INNER JOIN shdsp ON shd.送货单号 = shdsp.送货单号"),
                   where,
                   binds,
                   QStringLiteral("shd.送货单号 DESC"),
                   0};
    list.rows = {list.select.rowsText(), binds};
    list.footer = {
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(shd.总金额), 0), COALESCE(SUM(shd.已收金额), 0), "
                       "COALESCE(SUM(shd.欠款金额), 0) FROM %1 WHERE %2")
            .arg(list.select.from, where),
        binds};
    return list;
}

// An exact comparison with no wildcards, so a name that only contains another name does not match.
RecordsList RecordsQuery::customerNotes(const QString &customerName) const
{
    return listOf(QStringLiteral("客户名称 = :kh"), {{QStringLiteral(":kh"), customerName}},
                  QStringLiteral("日期 DESC, 送货单号 DESC"));
}

KeyedSelect RecordsQuery::batchStart() const
{
    return {QStringLiteral("shd"), QStringLiteral("shd"), QString(), {}, QStringLiteral("日期2 DESC"), 0};
}

// No plan is passed, so a usable text-index term always goes straight into the condition and the
// date index is never forced.
Result<KeyedSelect> RecordsQuery::batchList(const RecordsFilter &filter) const
{
    auto where = condition(filter, Scope::BatchForm, true);
    if (!where)
        return where.status();
    return KeyedSelect{QStringLiteral("shd"), QStringLiteral("shd"),           where.value().text,
                       where.value().binds,   QStringLiteral("送货单号 DESC"), 0};
}

// Ordering by id lists the lines in the order they were stored.
BoundSql RecordsQuery::lines(const QString &noteNo)
{
    return {QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :dh ORDER BY id"),
            {{QStringLiteral(":dh"), noteNo}}};
}

BoundSql RecordsQuery::lookup(Lookup which)
{
    const char16_t *column = u"";
    switch (which) {
    case Lookup::Customer:
        column = u"客户名称";
        break;
    case Lookup::Plate:
        column = u"送货车牌";
        break;
    case Lookup::Status:
        column = u"状态";
        break;
    case Lookup::Signer:
        column = u"签回人员";
        break;
    case Lookup::Issuer:
        column = u"录入人员";
        break;
    case Lookup::Salesman:
        column = u"业务员";
        break;
    case Lookup::Payment:
        column = u"收款方式";
        break;
    }
    // The distinct non-empty values in order, each found from the one before through the
    // column's index: a step per value, however many notes there are.
    return {QStringLiteral("WITH RECURSIVE v(x) AS ("
                           " SELECT MIN(%1) FROM shd WHERE %1 > ''"
                           " UNION ALL"
                           " SELECT (SELECT MIN(%1) FROM shd WHERE %1 > v.x) FROM v WHERE v.x IS NOT NULL)"
                           " SELECT x FROM v WHERE x IS NOT NULL")
                .arg(QString::fromUtf16(column)),
            {}};
}

Status RecordsQuery::open(QSqlQuery &query, const BoundSql &sql)
{
    return sql::exec(query, sql.text, sql.binds);
}

// When the query gives no row the result keeps its zero defaults; a failure to open the query is
// returned as its status.
Result<FooterSums> RecordsQuery::sums(const QSqlDatabase &db, const RecordsList &list)
{
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    if (Status s = open(q, list.footer); !s)
        return s;
    FooterSums out;
    if (q.next()) {
        out.rows = q.value(0).toInt();
        out.total = sql::num(q.value(1));
        out.received = sql::num(q.value(2));
        out.owed = sql::num(q.value(3));
    }
    return out;
}
