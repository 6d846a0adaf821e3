/*
 * Checks settings changes and writes them into the first 销货单位 row, making that row when the table
 * has none, and can also reset djno.送货单日期 to a period key derived from the chosen numbering rule.
 * save and saveWithPeriodKey only decide whether a period key is written and which one; both end
 * in write, which checks the column names, opens a transaction, inserts or updates, and commits.
 * Any failure inside returns through rolledBack with SaveWhat naming the action.
 */
#include "store/settingsstore.h"

#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

namespace
{

const QString RuleColumn = QStringLiteral("月天格式");
const QString SaveWhat = QStringLiteral("保存系统设置");

} // namespace

const QStringList &SettingsStore::numberingRules()
{
    static const QStringList rules{QStringLiteral("每月从1开始"), QStringLiteral("每天从1开始"),
                                   QStringLiteral("自定格式"), QStringLiteral("分月累加")};
    return rules;
}

QString SettingsStore::periodKeyFor(const QString &rule, const QDate &today)
{
    const QString r = rule.trimmed();
    // Rules are matched by their position in numberingRules(): index 1 is the day rule
    // (eight-digit yyyyMMdd), indexes 0 and 3 are the month rules (six-digit yyyyMM). 自定格式 or any
    // unknown text falls through to the empty key.
    if (r == numberingRules()[1])
        return today.toString(QStringLiteral("yyyyMMdd"));
    if (r == numberingRules()[0] || r == numberingRules()[3])
        return today.toString(QStringLiteral("yyyyMM"));
    return QString(QLatin1String(""));
}

const QStringList &SettingsStore::writableColumns()
{
    static const QStringList columns{
        QStringLiteral("中文名称"),         QStringLiteral("英文名称"),     QStringLiteral("中文简称"),
        QStringLiteral("公司地址"),         QStringLiteral("公司电话"),     QStringLiteral("公司传真"),
        QStringLiteral("公司网址"),         QStringLiteral("公司邮箱"),     QStringLiteral("手机"),
        QStringLiteral("经营范围"),         QStringLiteral("联系人"),       QStringLiteral("qq"),
        QStringLiteral("公司图标"),         QStringLiteral("是否打印标志"), QStringLiteral("月天格式"),
        QStringLiteral("自定格式"),         QStringLiteral("默认格式"),     QStringLiteral("更换背景"),
        QStringLiteral("小数位数"),         QStringLiteral("送货人"),       QStringLiteral("送货单备注"),
        QStringLiteral("开单人"),           QStringLiteral("打印用户名"),   QStringLiteral("是否删除"),
        QStringLiteral("不显示单价"),       QStringLiteral("标准主题"),     QStringLiteral("是否追加"),
        QStringLiteral("是否追加进货商品"), QStringLiteral("是否显示客户"), QStringLiteral("是否提示扣库存"),
    };
    return columns;
}

Status SettingsStore::save(const QVariantMap &changes, const QDate &today) const
{
    // Without a rule among the changes, djno is not touched at all, so an ordinary edit never
    // restarts the numbering.
    if (!changes.contains(RuleColumn))
        return write(changes, nullptr);
    const QString key = periodKeyFor(changes.value(RuleColumn).toString(), today);
    return write(changes, &key);
}

Status SettingsStore::saveWithPeriodKey(QVariantMap changes, const QString &rule, const QDate &today) const
{
    // The rule is inserted even when unchanged, so the stored rule and the period key written with
    // it always agree.
    changes.insert(RuleColumn, rule);
    const QString key = periodKeyFor(rule, today);
    return write(changes, &key);
}

Status SettingsStore::write(const QVariantMap &changes, const QString *periodKey) const
{
    // Every key is checked before any SQL is built, because the keys are pasted into the UPDATE
    // text as column names; the first unknown key refuses the whole save.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (!writableColumns().contains(it.key()))
            return Status::failure(QStringLiteral("系统设置没有“%1”这一项，设置没有保存。").arg(it.key()));

    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(SaveWhat, Status::failure(tx.error()));
    // Picks the row the same way SettingsRecord::load does, first by 中文简称. An empty table is not
    // an error here: it yields an invalid QVariant, which leads to the insert below.
    auto id = sql::scalar(m_db, QStringLiteral("SELECT id FROM 销货单位 ORDER BY 中文简称") +
                                    SqlDialect::of(m_db).limit(1));
    if (!id)
        return rolledBack(SaveWhat, id.status());
    QVariant rowId = id.value();
    if (!rowId.isValid()) {
        // A database without its settings row: the first save makes it.
        QSqlQuery insert(m_db);
        const SqlDialect dialect = SqlDialect::of(m_db);
        if (Status s = sql::exec(
                insert, dialect.returning(QStringLiteral("INSERT INTO 销货单位 (中文简称) VALUES ('')"),
                                          QStringLiteral("id")));
            !s)
            return rolledBack(SaveWhat, s);
        // The new row's id is what the UPDATE below binds as :id, so the changes land on the row
        // just made.
        rowId = dialect.insertedId(insert);
    }
    if (!changes.isEmpty()) {
        // Column names come from the list above only; every value is bound.
        QStringList sets;
        sql::Binds binds{{QStringLiteral(":id"), rowId}};
        // Placeholders are numbered in the map's key order, so with two changes the SET text reads
        // "A = :v0, B = :v1" and each mark is bound to its own value.
        int i = 0;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it, ++i) {
            const QString name = QStringLiteral(":v%1").arg(i);
            sets << QStringLiteral("%1 = %2").arg(it.key(), name);
            binds.insert(name, it.value());
        }
        if (Status s = sql::run(
                m_db, QStringLiteral("UPDATE 销货单位 SET %1 WHERE id = :id").arg(sets.join(u", ")), binds);
            !s)
            return rolledBack(SaveWhat, s);
    }
    // The UPDATE has no WHERE and so sets every djno row, within the same transaction as the
    // settings themselves.
    if (periodKey)
        if (Status s = sql::run(m_db, QStringLiteral("UPDATE djno SET 送货单日期 = :p"),
                                {{QStringLiteral(":p"), *periodKey}});
            !s)
            return rolledBack(SaveWhat, s);
    // A failed commit is reported the same way as a failed statement.
    if (!tx.commit())
        return rolledBack(SaveWhat, Status::failure(tx.error()));
    return Status::success();
}
