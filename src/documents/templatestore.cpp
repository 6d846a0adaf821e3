/*
 * Reads and writes report templates in table bbmc and lists their names, matching names with
 * upper() on both sides so that letter case is ignored. bytes() finds a template's blob,
 * loadInto() hands that blob to a Report, and save() either updates the row bytes() would read or
 * inserts a new one. save() runs inside a transaction, and rolledBack() ends it on any failure.
 * names() leaves out the other documents' templates through an SQL IN list built from
 * otherDocuments().
 */
#include "documents/templatestore.h"

#include "platform/sql/sqldialect.h"

#include "platform/report/report.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace
{

// ORDER BY 编号 puts the lowest-numbered row first when a name is stored more than once.
const QString SelectByName = QStringLiteral("SELECT bc FROM bbmc WHERE upper(报表名称) = upper(:name) "
                                            "ORDER BY 编号");
// Delivery-note formats: the templates of the other documents are kept here too but are none of
// them; a note printed on the order layout would come out empty.
const QString SelectNames = QStringLiteral("SELECT 报表名称 FROM bbmc WHERE COALESCE(报表名称, '') NOT IN ") +
                            TemplateStore::otherDocumentsSql() +
                            QStringLiteral(" ORDER BY COALESCE(排序, ''), 编号");

} // namespace

QStringList TemplateStore::otherDocuments()
{
    return {QStringLiteral("条码标签"),
            QStringLiteral("客户订单"),
            QStringLiteral("采购单"),
            QStringLiteral("入库单"),
            QStringLiteral("客户对账单"),
            QStringLiteral("进货对账单"),
            QStringLiteral("支票打印(横打)"),
            QStringLiteral("支票打印(纵打)"),
            QStringLiteral("无存根支票打印(横打)"),
            QStringLiteral("无存根支票打印(纵打)")};
}

QString TemplateStore::otherDocumentsSql()
{
    // For the list a, b this gives ('a', 'b'): the separator closes one quote and opens the next,
    // and the outer pattern adds the first and last quotes.
    return QStringLiteral("('%1')").arg(otherDocuments().join(QStringLiteral("', '")));
}

Result<QStringList> TemplateStore::allNames() const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Grouping on upper() keeps one row per name whatever its case. MIN picks one spelling, plus
    // the lowest 排序 and 编号 of the group to sort by. Null and empty names are dropped.
    if (Status s = sql::exec(
            query, QStringLiteral("SELECT MIN(报表名称) FROM bbmc WHERE COALESCE(报表名称, '') <> '' "
                                  "GROUP BY upper(报表名称) "
                                  "ORDER BY MIN(COALESCE(排序, '')), MIN(编号)"));
        !s)
        return s;
    QStringList out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}

Result<QByteArray> TemplateStore::bytes(const QString &name) const
{
    // An empty name returns an empty array without a query, which loadInto() treats as nothing to
    // load.
    if (name.isEmpty())
        return QByteArray();
    const Result<QVariant> bc = sql::scalar(m_db, SelectByName, {{QStringLiteral(":name"), name}});
    if (!bc)
        return bc.status();
    return bc.value().toByteArray();
}

Result<bool> TemplateStore::loadInto(Report &report, const QString &name) const
{
    const Result<QByteArray> stored = bytes(name);
    if (!stored)
        return stored.status();
    // No matching row, a null bc and an empty blob all end here as false, before the report is
    // touched.
    if (stored.value().isEmpty())
        return false;
    if (Status s = report.load(stored.value()); !s)
        return Status::failure(QStringLiteral("打印格式“%1”无法使用：%2").arg(name, s.error()));
    return true;
}

Status TemplateStore::save(const QString &name, const QByteArray &bytes) const
{
    const QString what = QStringLiteral("保存报表格式“%1”").arg(name);
    if (name.trimmed().isEmpty() || bytes.isEmpty())
        return Status::failure(QStringLiteral("%1：没有名称或内容。").arg(what));
    Transaction transaction(m_db);
    if (!transaction.active())
        return rolledBack(what, Status::failure(transaction.error()));
    const Result<QVariant> id = sql::scalar(
        m_db, QStringLiteral("SELECT 编号 FROM bbmc WHERE upper(报表名称) = upper(:name) ORDER BY 编号"),
        {{QStringLiteral(":name"), name}});
    if (!id)
        return rolledBack(what, id.status());
    // An invalid id means no row matched, so a new row is inserted. Otherwise the blob replaces
    // the one in the lowest-numbered matching row, the same row that bytes() reads.
    const Status written =
        id.value().isValid()
            ? sql::run(m_db, QStringLiteral("UPDATE bbmc SET bc = :bc WHERE 编号 = :id"),
                       {{QStringLiteral(":bc"), bytes}, {QStringLiteral(":id"), id.value()}})
            : sql::run(m_db, QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:name, :bc)"),
                       {{QStringLiteral(":name"), name}, {QStringLiteral(":bc"), bytes}});
    if (!written)
        return rolledBack(what, written);
    if (!transaction.commit())
        return rolledBack(what, Status::failure(transaction.error()));
    return Status::success();
}

Result<QStringList> TemplateStore::names() const
{
    QSqlQuery query(m_db);
    SqlDialect::streamRows(query);
    if (Status s = sql::exec(query, SelectNames); !s)
        return s;
    QStringList out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}
