/*
 * Reads and writes the customer list over cust. The two queries share listColumns, with psid put
 * first. update maps the grid's field names onto those columns, sends a changed name through the
 * tree service's duplicate check and rename, checks all the other values, and then writes both
 * parts in one transaction.
 */
#include "masterdata/customerservice.h"

#include "masterdata/customertreeservice.h"
#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

namespace
{

const QString What = QStringLiteral("保存客户资料");
const QString Name = QStringLiteral("客户名称");

} // namespace

const QStringList &CustomerService::listColumns()
{
    // Function-local static, built once on first call; the order here is the grid's column order.
    static const QStringList columns = {
        QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("参数1"),
        QStringLiteral("参数2"),    QStringLiteral("送货地址"), QStringLiteral("联系人"),
        QStringLiteral("联系电话"), QStringLiteral("手机"),     QStringLiteral("传真"),
        QStringLiteral("QQ"),       QStringLiteral("MSN"),      QStringLiteral("EMAIL"),
        QStringLiteral("备注")};
    return columns;
}

QString CustomerService::listQuery()
{
    return QStringLiteral("SELECT psid, %1 FROM cust ORDER BY 客户编号, psid")
        .arg(listColumns().join(QStringLiteral(", ")));
}

QString CustomerService::searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect)
{
    static const QList<std::pair<QString, QString>> searched = {
        {QStringLiteral(":bh"), QStringLiteral("客户编号")},
        {QStringLiteral(":mc"), QStringLiteral("客户名称")},
        {QStringLiteral(":dz"), QStringLiteral("送货地址")},
        {QStringLiteral(":dh"), QStringLiteral("联系电话")},
        {QStringLiteral(":sj"), QStringLiteral("手机")},
        {QStringLiteral(":qqq"), QStringLiteral("QQ")},
        {QStringLiteral(":ms"), QStringLiteral("MSN")},
        {QStringLiteral(":em"), QStringLiteral("EMAIL")}};
    // sql::anyColumnLike builds the OR'ed conditions from the placeholder and column pairs and
    // fills `binds`; the caller must pass those binds with this query.
    return QStringLiteral("SELECT psid, %1 FROM cust WHERE %2 ORDER BY 客户编号, psid")
        .arg(listColumns().join(QStringLiteral(", ")), sql::anyColumnLike(searched, text, binds, dialect));
}

Result<QVariantMap> CustomerService::update(int psid, const QVariantMap &fields) const
{
    // The list's rows name QQ and EMAIL in lower case when the server answered: matched whatever
    // their case, and stored under the listed name.
    QVariantMap stored;
    const QStringList columns = listColumns();
    // Keys that match no listed column are dropped, psid among them. Example: {"qq": "123",
    // "psid": 7} becomes {"QQ": "123"}.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        for (const QString &c : columns)
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                stored.insert(c, it.value());
    // With nothing to write, the empty map is returned and no transaction is opened.
    if (stored.isEmpty())
        return stored;

    CustomerTreeService tree(m_db);
    const bool renaming = stored.contains(Name);
    if (renaming) {
        // The name is trimmed before the empty and duplicate checks; the customer's own psid is
        // excluded, so keeping its name is allowed.
        const QString name = CustomerTreeService::cleanName(stored.value(Name).toString());
        if (name.isEmpty())
            return Status::failure(QStringLiteral("客户名称不能为空。"));
        if (Status s = tree.refuseDuplicate(name, psid); !s)
            return s;
        stored.insert(Name, name);
    }

    // Every value is checked against its column before anything is written; the name goes its own
    // way, through the tree's rename of the customer's notes and lines.
    QVariantMap others = stored;
    others.remove(Name);
    // The checked values replace the typed ones in `stored`, so the caller gets back the values as
    // they will be written.
    const Result<QVariantMap> values = m_writer.checked(others);
    if (!values)
        return values.status();
    for (auto it = values.value().cbegin(); it != values.value().cend(); ++it)
        stored.insert(it.key(), it.value());

    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(What, Status::failure(tx.error()));
    // When only the name changed, no row is written here and the rename alone runs.
    if (!others.isEmpty()) {
        QVariantMap row = values.value();
        // psid goes in with isNew false, so the writer updates this customer's row.
        row.insert(QStringLiteral("psid"), psid);
        if (auto written = m_writer.write(row, false); !written)
            return rolledBack(What, written.status());
    }
    // The rename runs in the same transaction as the other columns, so either both are stored or
    // neither is.
    if (renaming)
        if (Status s = CustomerTreeService::applyRename(m_db, psid, stored.value(Name).toString()); !s)
            return rolledBack(What, s);
    if (!tx.commit())
        return rolledBack(What, Status::failure(tx.error()));
    return stored;
}
