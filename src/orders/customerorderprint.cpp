/*
 * Builds the printable customer order. The template is loaded into a Report, then the order header
 * and its lines are fetched by number. The company name, address and phone/fax texts come from the
 * settings record, and the two row sets are bound before the build. A missing template gives an
 * empty optional and no error; a missing order is a failure.
 */
#include "orders/customerorderprint.h"

#include "documents/templatestore.h"
#include "platform/report/report.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

namespace
{

const QString HeaderSql = QStringLiteral("SELECT * FROM ddM WHERE 单据编号 = :no");
const QString LinesSql = QStringLiteral(
    "SELECT ID, 订单日期, 送货日期, 合同货号, 商品编号, 名称, 纸质, 规格型号, 单位, 售价, 长, 宽, 高, 进价, "
    "数量, "
    "平方价, 金额, 送货数量, COALESCE(数量, 0) - COALESCE(送货数量, 0) AS 剩余数量, 备注, 产地, 折扣, 类别, "
    "纸箱类别 FROM ddd WHERE 单据编号 = :no ORDER BY ID");

} // namespace

Result<std::optional<RenderedDocument>> CustomerOrderPrint::build(const QString &number) const
{
    Report report;
    auto loaded = TemplateStore(m_ctx.db()).loadInto(report, QStringLiteral("客户订单"));
    if (!loaded)
        return loaded.status();
    // The load succeeded but found no template, so the caller gets no document and no message.
    if (!loaded.value())
        return std::optional<RenderedDocument>();

    // Both queries filter on :no, so one binds map serves them.
    const sql::Binds binds{{QStringLiteral(":no"), number}};
    auto header = sql::rows(m_ctx.db(), HeaderSql, binds);
    if (!header)
        return header.status();
    // Only a missing header fails; an order with no lines still prints with an empty line dataset.
    if (header.value().isEmpty())
        return Status::failure(QStringLiteral("找不到订单“%1”。").arg(number));
    auto lines = sql::rows(m_ctx.db(), LinesSql, binds);
    if (!lines)
        return lines.status();

    const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
    report.setText(QStringLiteral("gsmc"), settings.text(QStringLiteral("中文名称")));
    report.setText(QStringLiteral("gsdz"), settings.text(QStringLiteral("公司地址")));
    // The fax part is added only when a fax number is set. Without one, the text is just 电话:
    // followed by the phone number.
    QString phone = QStringLiteral("电话: ") + settings.text(QStringLiteral("公司电话"));
    if (!settings.text(QStringLiteral("公司传真")).isEmpty())
        phone += QStringLiteral("  传真: ") + settings.text(QStringLiteral("公司传真"));
    report.setText(QStringLiteral("dhcz"), phone);
    report.setToday(m_ctx.today());
    report.bindRows(QStringLiteral("ddmdbt"), header.value());
    report.bindRows(QStringLiteral("ddddbt"), lines.value());
    auto doc = report.build();
    if (!doc)
        return doc.status();
    return std::optional<RenderedDocument>(doc.value());
}
