/*
 * Serves the products window's reads and writes on table sp and on the price tables khdj and
 * gysdj. List and search queries go back as SQL text plus binds for the window's model, with the
 * 选择 column swapped for the clerk's own tick from ClerkTicks. save runs a batch of changes in one
 * Transaction: each is checked, written through TableRowWriter, its price changes logged, its tick
 * stored apart and its code checked for uniqueness, and any failure rolls the whole batch back.
 * Price-row writes and removes go through pricelog, which logs each one with m_user.
 */
#include "masterdata/productservice.h"

#include "masterdata/pricelog.h"
#include "store/auditlog.h"
#include "store/rights.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace
{

// The order here is the list's column order and what productAt in the window reads; 商品图标 is
// absent, so the list never loads pictures.
const QStringList Columns = {
    QStringLiteral("编号"),     QStringLiteral("选择"),     QStringLiteral("商品编号"),
    QStringLiteral("名称"),     QStringLiteral("单位"),     QStringLiteral("规格型号"),
    QStringLiteral("售价"),     QStringLiteral("纸板单价"), QStringLiteral("长"),
    QStringLiteral("宽"),       QStringLiteral("高"),       QStringLiteral("参数1"),
    QStringLiteral("参数2"),    QStringLiteral("库存"),     QStringLiteral("折扣"),
    QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("产地"),
    QStringLiteral("含税单价"), QStringLiteral("单位数量"), QStringLiteral("类别"),
    QStringLiteral("拼音码"),   QStringLiteral("五笔码"),   QStringLiteral("进价"),
    QStringLiteral("客户名称"), QStringLiteral("备注")};

// 选择 counts as a number column, so a typed tick must convert like any price.
const QSet<QString> NumberColumns = {
    QStringLiteral("售价"),     QStringLiteral("纸板单价"), QStringLiteral("进价"),  QStringLiteral("折扣"),
    QStringLiteral("含税单价"), QStringLiteral("单位数量"), QStringLiteral("长"),    QStringLiteral("宽"),
    QStringLiteral("高"),       QStringLiteral("参数1"),    QStringLiteral("参数2"), QStringLiteral("库存"),
    QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("选择")};

// What the operation log follows of a product and of its price rows.
const QStringList ProductPriceColumns = {QStringLiteral("售价"), QStringLiteral("纸板单价"),
                                         QStringLiteral("进价"), QStringLiteral("折扣"),
                                         QStringLiteral("含税单价")};
// Each Logged pairs a log kind with the price column it follows and the two columns that name the
// row; supplier price rows log under Kind::ProductPrice.
const pricelog::Logged CustomerPriceLog{auditlog::Kind::CustomerPrice,
                                        {QStringLiteral("客户价格")},
                                        {QStringLiteral("客户名称"), QStringLiteral("商品编号")}};
const pricelog::Logged SupplierPriceLog{auditlog::Kind::ProductPrice,
                                        {QStringLiteral("供应商价格")},
                                        {QStringLiteral("供应商名称"), QStringLiteral("商品编号")}};

// Columns a change may write: the listed ones and the picture.
bool isWritable(const QString &column)
{
    // 编号 is refused from the window, while 商品图标 is accepted though it is not listed, so a picture
    // reaches the table only through save.
    return (Columns.contains(column) && column != QStringLiteral("编号")) ||
           column == QStringLiteral("商品图标");
}

// The list's columns, its 选择 being the clerk's tick rather than the shared row's column.
QString selectList(const ClerkTicks &ticks, QVariantMap *binds)
{
    // Works on a copy, leaving Columns as it is; ticks.column may add its own binds to *binds,
    // which the caller must pass along with the query.
    QStringList columns = Columns;
    columns.replace(columns.indexOf(QStringLiteral("选择")),
                    ticks.column(binds) + QStringLiteral(" AS 选择"));
    return columns.join(QStringLiteral(", "));
}

// %1 takes the ticks condition; each ticked product is copied once into khsp, in code order, with
// the customer name bound at :kh.
const QString AddTicked =
    QStringLiteral("INSERT INTO khsp (商品编号, 名称, 规格型号, 单位, 售价, 产地, 类别, 客户名称) "
                   "SELECT 商品编号, 名称, 规格型号, 单位, 售价, 产地, 类别, :kh FROM sp WHERE %1 "
                   "ORDER BY 商品编号, 编号");

// Stock, prices and note lines find a product by its code, so a code two products share would
// move both. The import skips such codes; a code typed in the window is refused, naming the
// product that has it. Blanks around a code do not make it another one.
Status checkCodeFree(const QSqlDatabase &db, const QVariantMap &stored)
{
    // A blank code is never checked, so any number of products may have none. The trimmed code
    // matches a stored code either exactly or once the stored one is trimmed: typing "A1" clashes
    // with a stored " A1 ".
    const QString code = stored.value(QStringLiteral("商品编号")).toString().trimmed();
    if (code.isEmpty())
        return Status::success();
    // save calls this after the write, so stored carries the row's own 编号 and :id excludes it;
    // ORDER BY 编号 with a limit of 1 names the lowest-numbered product holding the code.
    auto other =
        sql::rows(db,
                  QStringLiteral("SELECT 名称 FROM sp WHERE (商品编号 = :code OR TRIM(商品编号) = :code2)"
                                 " AND 编号 <> :id ORDER BY 编号") +
                      SqlDialect::of(db).limit(1),
                  {{QStringLiteral(":code"), code},
                   {QStringLiteral(":code2"), code},
                   {QStringLiteral(":id"), stored.value(QStringLiteral("编号"))}});
    if (!other)
        return other.status();
    if (other.value().isEmpty())
        return Status::success();
    const QString name = other.value().first().value(QStringLiteral("名称")).toString().trimmed();
    return Status::failure(QStringLiteral("商品编号“%1”已经是商品“%2”的编号，不能重复。")
                               .arg(code, name.isEmpty() ? QStringLiteral("（无名称）") : name));
}

} // namespace

QStringList ProductService::listColumns()
{
    return Columns;
}

bool ProductService::isNumberColumn(const QString &column)
{
    return NumberColumns.contains(column);
}

QString ProductService::listAllQuery(QVariantMap *binds) const
{
    return QStringLiteral("SELECT %1 FROM sp ORDER BY 商品编号, 编号").arg(selectList(m_ticks, binds));
}

QString ProductService::searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect) const
{
    // An empty text lists by 编号, whereas listAllQuery sorts by 商品编号 and then 编号.
    if (text.isEmpty())
        return QStringLiteral("SELECT %1 FROM sp ORDER BY 编号").arg(selectList(m_ticks, binds));
    const QString like = QLatin1Char('%') + text + QLatin1Char('%');
    // Each of the seven placeholders gets its own bind holding the same %text% pattern, and the
    // comparison word comes from dialect.like().
    for (const char *name : {":bm", ":mc", ":lb", ":xh", ":dw", ":pym", ":wbm"})
        binds->insert(QLatin1String(name), like);
    return QStringLiteral("SELECT %1 FROM sp WHERE 商品编号 %2 :bm OR 名称 %2 :mc OR 类别 %2 :lb "
                          "OR 规格型号 %2 :xh OR 单位 %2 :dw OR 拼音码 %2 :pym OR 五笔码 %2 :wbm "
                          "ORDER BY 编号")
        .arg(selectList(m_ticks, binds), dialect.like());
}

Status ProductService::save(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return Status::success();
    const QString what = QStringLiteral("保存商品资料");
    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    for (const Change &change : changes) {
        // Every column name is checked before the empty-change skip, so one unknown column refuses
        // the whole batch.
        for (auto it = change.fields.cbegin(); it != change.fields.cend(); ++it)
            if (!isWritable(it.key()))
                return rolledBack(what,
                                  Status::failure(QStringLiteral("商品资料没有“%1”这一栏。").arg(it.key())));
        if (change.fields.isEmpty())
            continue;
        QVariantMap fields = change.fields;
        // The tick is the clerk's own, kept apart from the shared product.
        const QVariant tick = fields.take(QStringLiteral("选择"));
        // With the tick taken out, 编号 is added for an existing product; a change that held only 选择
        // is then just {编号} and only stores the tick, leaving sp untouched.
        if (change.id != 0)
            fields.insert(QStringLiteral("编号"), change.id);
        if (change.id != 0 && fields.size() == 1 && tick.isValid()) {
            if (Status s = m_ticks.set(change.id, tick.toInt() != 0); !s)
                return rolledBack(what, s);
            continue;
        }
        const bool pricesChange = std::any_of(ProductPriceColumns.cbegin(), ProductPriceColumns.cend(),
                                              [&](const QString &c) { return fields.contains(c); });
        QVariantMap before;
        // The old prices are read before the write so the log can show each price before and
        // after; a missing row leaves before empty.
        if (change.id != 0 && pricesChange) {
            auto old = sql::rows(m_db,
                                 QStringLiteral("SELECT %1 FROM sp WHERE 编号 = :id")
                                     .arg(ProductPriceColumns.join(QStringLiteral(", "))),
                                 {{QStringLiteral(":id"), change.id}});
            if (!old)
                return rolledBack(what, old.status());
            if (!old.value().isEmpty())
                before = old.value().first();
        }
        // isNew follows id 0; stored is the row as written, which supplies a new product's 编号 for
        // its tick and the code for the log.
        auto stored = m_products.write(fields, change.id == 0);
        if (!stored)
            return rolledBack(what, stored.status());
        // New products are never price-logged; an existing one is logged only when
        // auditlog::changes finds a difference in the five price columns.
        if (change.id != 0 && pricesChange)
            if (const QString changed =
                    auditlog::changes(pricelog::prices(before, ProductPriceColumns),
                                      pricelog::prices(stored.value(), ProductPriceColumns));
                !changed.isEmpty())
                if (Status s = auditlog::record(
                        m_db, {m_user, QDateTime::currentDateTime()}, auditlog::Kind::ProductPrice,
                        sql::field(stored.value(), QStringLiteral("商品编号")).toString(), changed);
                    !s)
                    return rolledBack(what, s);
        // The tick is stored under the 编号 taken from stored, so a tick on a new product reaches
        // its newly assigned number.
        if (tick.isValid())
            if (Status s = m_ticks.set(sql::field(stored.value(), QStringLiteral("编号")), tick.toInt() != 0);
                !s)
                return rolledBack(what, s);
        // The code check runs after the write and inside the transaction, so a clashing code is
        // rolled back together with the rest of the batch.
        if (change.fields.contains(QStringLiteral("商品编号")))
            if (Status s = checkCodeFree(m_db, stored.value()); !s)
                return rolledBack(what, s);
    }
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return Status::success();
}

Status ProductService::remove(int id)
{
    // Runs outside any transaction and leaves in place the price rows and lines that name the
    // product.
    return sql::run(m_db, QStringLiteral("DELETE FROM sp WHERE 编号 = :id"), {{QStringLiteral(":id"), id}});
}

Status ProductService::removeAll(const Account &account)
{
    // Rights are checked here as well as in the window.
    if (!rights::isManager(account))
        return Status::failure(QStringLiteral("管理权限才能删除全部商品资料！"));
    return sql::run(m_db, QStringLiteral("DELETE FROM sp"));
}

Result<QByteArray> ProductService::picture(int id) const
{
    auto v = sql::scalar(m_db, QStringLiteral("SELECT 商品图标 FROM sp WHERE 编号 = :id"),
                         {{QStringLiteral(":id"), id}});
    if (!v)
        return v.status();
    // No matching row or no stored picture gives an empty byte array, which the window shows as no
    // picture.
    return v.value().toByteArray();
}

Result<QVariantMap> ProductService::product(int id) const
{
    auto rows =
        sql::rows(m_db, QStringLiteral("SELECT * FROM sp WHERE 编号 = :id"), {{QStringLiteral(":id"), id}});
    if (!rows)
        return rows.status();
    if (rows.value().isEmpty())
        return Status::failure(QStringLiteral("这个商品已经不在商品资料里了。"));
    QVariantMap row = rows.value().first();
    auto ticked = m_ticks.isTicked(id);
    if (!ticked)
        return ticked.status();
    // SELECT * returns the shared row's 选择, which is replaced by this clerk's tick as 1 or 0.
    row.insert(QStringLiteral("选择"), ticked.value() ? 1 : 0);
    return row;
}

Result<int> ProductService::addTickedToCustomer(const QString &customerName)
{
    const QString what = QStringLiteral("加入客户产品");
    Transaction tx(m_db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    QSqlQuery insert(m_db);
    sql::Binds binds{{QStringLiteral(":kh"), customerName}};
    // condition may add its own binds next to :kh, and the same Binds go with the insert.
    const QString ticked = m_ticks.condition(&binds);
    if (Status s = sql::exec(insert, AddTicked.arg(ticked), binds); !s)
        return rolledBack(what, s);
    // Counted before the ticks are cleared; the clear is part of the same transaction, so a failed
    // clear also undoes the insert.
    const int added = insert.numRowsAffected();
    if (Status s = m_ticks.clear(); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return added;
}

// m_ticks keeps ticks per session on sp, keyed by 编号; the two price writers key khdj and gysdj
// rows by id.
ProductService::ProductService(QSqlDatabase db, const QString &session, QString user)
    : m_db(db), m_user(std::move(user)), m_products(db, QStringLiteral("sp"), QStringLiteral("编号")),
      m_customerPrices(db, QStringLiteral("khdj"), QStringLiteral("id")),
      m_supplierPrices(db, QStringLiteral("gysdj"), QStringLiteral("id")),
      m_ticks(db, session, QStringLiteral("sp"), QStringLiteral("编号"), true)
{
}

Result<QVariantMap> ProductService::writeCustomerPrice(const QVariantMap &fields, bool isNew) const
{
    return pricelog::write(m_db, m_customerPrices, fields, isNew, m_user, CustomerPriceLog);
}

Result<QVariantMap> ProductService::writeSupplierPrice(const QVariantMap &fields, bool isNew) const
{
    return pricelog::write(m_db, m_supplierPrices, fields, isNew, m_user, SupplierPriceLog);
}

Status ProductService::removeCustomerPrice(const QVariant &id) const
{
    return pricelog::remove(m_db, m_customerPrices, id, m_user, CustomerPriceLog);
}

Status ProductService::removeSupplierPrice(const QVariant &id) const
{
    return pricelog::remove(m_db, m_supplierPrices, id, m_user, SupplierPriceLog);
}

Status ProductService::removeAllCustomerPrices(const QString &code)
{
    const QString what = QStringLiteral("删除客户价格");
    Transaction tx(m_db);
    if (!tx.active())
        return tx.failure(what);
    const sql::Binds binds{{QStringLiteral(":spno"), code}};
    // Each khdj row of the code gets its own log entry before the delete and inside the same
    // transaction, so a failed log leaves every price in place; the SQL builds the doc from
    // customer and code, and the details from the price as text.
    if (Status s = auditlog::recordEach(
            m_db, {m_user, QDateTime::currentDateTime()}, auditlog::Kind::CustomerPrice,
            QStringLiteral("SELECT COALESCE(客户名称, '') || ' / ' || COALESCE(商品编号, '') AS doc,"
                           " '删除：客户价格: ' || COALESCE(%1, '') || ' → ' AS details FROM khdj"
                           " WHERE 商品编号 = :spno")
                .arg(auditlog::numberTextSql(QStringLiteral("客户价格"))),
            binds);
        !s)
        return rolledBack(what, s);
    // Uses the same :spno bind as the log query, so it deletes the rows just logged.
    if (Status s = sql::run(m_db, QStringLiteral("DELETE FROM khdj WHERE 商品编号 = :spno"), binds); !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return tx.failure(what);
    return Status::success();
}
