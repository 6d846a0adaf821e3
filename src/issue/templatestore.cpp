/*
 * Reads report templates from table bbmc. bytes finds a template by name, ignoring case; when
 * several rows match, the ORDER BY puts the one with the lowest 编号 first. loadInto turns empty
 * bytes into false instead of an error, so callers can tell a missing template from a failed read.
 * names lists the delivery-note formats only.
 */
#include "templatestore.h"

#include "sqldialect.h"

#include "report.h"
#include "sqlutil.h"

#include <QSqlQuery>

namespace
{

const QString SelectByName = QStringLiteral("SELECT bc FROM bbmc WHERE upper(报表名称) = upper(:name) "
                                            "ORDER BY 编号");
// Delivery-note formats: the templates of the other documents are kept here too but are none of
// them; a note printed on the order layout would come out empty.
const QString SelectNames = QStringLiteral("SELECT 报表名称 FROM bbmc WHERE COALESCE(报表名称, '') NOT IN ") +
                            TemplateStore::otherDocumentsSql() +
                            QStringLiteral(" ORDER BY COALESCE(排序, ''), 编号");

} // namespace

QString TemplateStore::otherDocumentsSql()
{
    return QStringLiteral("('条码标签', '客户订单', '采购单', '入库单', '客户对账单', '进货对账单')");
}

Result<QByteArray> TemplateStore::bytes(const QString &name) const
{
    // An empty name skips the query and gives empty bytes, which loadInto then reports as false.
    if (name.isEmpty())
        return QByteArray();
    const Result<QVariant> bc = sql::scalar(m_db, SelectByName, {{QStringLiteral(":name"), name}});
    if (!bc)
        return bc.status();
    // When no row matches, the value is invalid and converts to an empty byte array.
    return bc.value().toByteArray();
}

Result<bool> TemplateStore::loadInto(Report &report, const QString &name) const
{
    const Result<QByteArray> stored = bytes(name);
    if (!stored)
        return stored.status();
    if (stored.value().isEmpty())
        return false;
    if (Status s = report.load(stored.value()); !s)
        return Status::failure(QStringLiteral("打印格式“%1”无法使用：%2").arg(name, s.error()));
    return true;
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
