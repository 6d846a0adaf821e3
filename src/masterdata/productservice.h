#pragma once

#include "platform/core/status.h"
#include "platform/sql/sqldialect.h"
#include "store/account.h"
#include "store/clerkticks.h"
#include "store/tablerowwriter.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

// The product master table sp: the list and its smart search, the batch save of the products
// window, deletes, the ticked products handed to a customer's list, and the per-product customer
// (khdj) and supplier (gysdj) price rows. Asks nothing: the window asks first.
class ProductService
{
public:
    // A product row changed in the window: `id` is 编号 (0 for a new product), `fields` the changed
    // columns (every filled column of a new product).
    struct Change {
        int id = 0;
        QVariantMap fields;
    };

    // `session` owns the ticks (选择) the window shows and saves: products are shared, ticks not.
    // `user`: who is logged in, named in the operation log beside each price change.
    ProductService(QSqlDatabase db, const QString &session, QString user = {});

    // Columns the list reads: all of sp but the picture, which is read per product.
    static QStringList listColumns();
    // Number columns of sp: typed text must convert.
    static bool isNumberColumn(const QString &column);
    // The list on showing the window: every product by code.
    QString listAllQuery(QVariantMap *binds) const;
    // The smart search: the text anywhere in code, name, category, paper grade, unit, pinyin or wubi
    // code; an empty text lists every product.
    QString searchQuery(const QString &text, QVariantMap *binds, const SqlDialect &dialect) const;

    // "&S保存": every change in one transaction; nothing is kept when one row is refused.
    Status save(const QList<Change> &changes);
    Status remove(int id);
    // "&Q全部删除": only for "管理". Prices and lines that name the products stay.
    Status removeAll(const Account &account);

    Result<QByteArray> picture(int id) const;
    Result<QVariantMap> product(int id) const;

    // "选择客户产品&P": copies the ticked products into the customer's product list (khsp) and clears
    // the clerk's ticks, in one transaction. Returns the number of products added.
    Result<int> addTickedToCustomer(const QString &customerName);

    // Price rows of a product.
    static QString customerPricesQuery()
    {
        return QStringLiteral("SELECT * FROM khdj WHERE 商品编号 = :code ORDER BY 客户编号, id");
    }
    static QString supplierPricesQuery()
    {
        return QStringLiteral("SELECT * FROM gysdj WHERE 商品编号 = :code ORDER BY 供应商编号, id");
    }
    Status removeAllCustomerPrices(const QString &code);
    // A price row as its grid hands it over, checked against its table; returns it as stored.
    Result<QVariantMap> writeCustomerPrice(const QVariantMap &fields, bool isNew) const;
    Result<QVariantMap> writeSupplierPrice(const QVariantMap &fields, bool isNew) const;
    Status removeCustomerPrice(const QVariant &id) const;
    Status removeSupplierPrice(const QVariant &id) const;

private:
    QSqlDatabase m_db;
    QString m_user;
    TableRowWriter m_products;
    TableRowWriter m_customerPrices;
    TableRowWriter m_supplierPrices;
    ClerkTicks m_ticks;
};
