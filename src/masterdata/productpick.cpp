/*
 * Builds the field map a picked product adds to the opener's line, one builder per pick mode, and
 * gives each mode's short code. Each builder starts from an empty map, copies named product fields
 * through copy and adds values of its own; only onWorkingLines reads the database.
 */
#include "masterdata/productpick.h"

#include "platform/core/rounding.h"
#include "store/sqlutil.h"

namespace productpick
{

namespace
{

// Every listed field is inserted, even one the product lacks, so the line then holds an invalid
// QVariant under that key instead of leaving it out.
void copy(QVariantMap &line, const QVariantMap &product, std::initializer_list<const char16_t *> fields)
{
    for (const char16_t *f : fields) {
        const QString field = QString::fromUtf16(f);
        line.insert(field, product.value(field));
    }
}

} // namespace

QString modeCode(Mode mode)
{
    switch (mode) {
    case Mode::Maintain:
        return QStringLiteral("xg");
    case Mode::WorkingLine:
        return QStringLiteral("xz");
    case Mode::StockIn:
        return QStringLiteral("jhxz");
    case Mode::Order:
        return QStringLiteral("ddxz");
    case Mode::PurchaseOrder:
        // PurchaseOrder breaks out of the switch, so it and any value outside the enum both get
        // "cgxz" from the return below.
        break;
    }
    return QStringLiteral("cgxz");
}

QVariantMap workingLine(const QVariantMap &product, int psid, bool duplicate)
{
    QVariantMap line;
    line.insert(QStringLiteral("psid"), psid);
    copy(line, product, {u"商品编号", u"名称", u"类别", u"规格型号", u"单位", u"售价", u"产地"});
    // A duplicate line leaves 长, 宽, 高, 参数1 and 参数2 out of the map; 参数1 and 参数2 are also left out
    // when the product holds null there.
    if (!duplicate) {
        copy(line, product, {u"长", u"宽", u"高"});
        for (const QString &field : {QStringLiteral("参数1"), QStringLiteral("参数2")})
            if (!product.value(field).isNull())
                line.insert(field, product.value(field));
    }
    const QVariant perUnit = product.value(QStringLiteral("单位数量"));
    if (!perUnit.isNull()) {
        // 散数单价 is 售价 divided by 单位数量, times 100, rounded by roundHalfEven and divided back: 售价 10
        // with 单位数量 3 gives 333.33, rounded to 333, stored as 3.33.
        const double units = perUnit.toDouble();
        // A pack count of 0 gives no piece price rather than a division by zero.
        if (units != 0)
            line.insert(
                QStringLiteral("散数单价"),
                double(rounding::roundHalfEven((long double)sql::num(product.value(QStringLiteral("售价"))) /
                                               units * 100) /
                       100));
        line.insert(QStringLiteral("单位数量"), perUnit);
    }
    line.insert(QStringLiteral("含税单价"), product.value(QStringLiteral("含税单价")));
    return line;
}

Result<bool> onWorkingLines(const QSqlDatabase &db, const QString &code, const QString &customerName)
{
    auto found = sql::scalar(
        db, QStringLiteral("SELECT 1 FROM cust_sp WHERE 商品编号 = :spno AND 客户名称 = :kf LIMIT 1"),
        {{QStringLiteral(":spno"), code}, {QStringLiteral(":kf"), customerName}});
    if (!found)
        return found.status();
    // A cust_sp row for this code and customer name gives a valid value and so true; a failed
    // query passes its status up instead of answering false.
    return found.value().isValid();
}

QString duplicateQuestion()
{
    return QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?");
}

QVariantMap stockInLine(const QVariantMap &product)
{
    QVariantMap line;
    copy(line, product, {u"商品编号", u"名称", u"类别", u"规格型号", u"单位", u"进价", u"折扣", u"产地"});
    return line;
}

QVariantMap orderLine(const QVariantMap &product, const QString &orderNumber)
{
    QVariantMap line;
    line.insert(QStringLiteral("单据编号"), orderNumber);
    copy(line, product, {u"商品编号", u"名称", u"单位", u"产地", u"类别"});
    // Products keep their paper grade in 规格型号 (the grid heads it "纸质").
    line.insert(QStringLiteral("纸质"), product.value(QStringLiteral("规格型号")));
    // An order line's 售价 comes from the product's 纸板单价, not its 售价.
    line.insert(QStringLiteral("售价"), product.value(QStringLiteral("纸板单价")));
    return line;
}

QVariantMap purchaseLine(const QVariantMap &product)
{
    return stockInLine(product);
}

} // namespace productpick
