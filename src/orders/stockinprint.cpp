/*
 * Fills a report from a stock-in note or a purchase order. It loads the template chosen by the
 * book, reads the document's header and lines, and sums the line amounts. It then binds both row
 * sets as datasets and sets the company text and the total in words. The book's postable flag
 * picks both the template name and the dataset prefix, so the two always go together.
 */
#include "orders/stockinprint.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "platform/core/capitals.h"
#include "platform/report/report.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

namespace stockinprint
{

QString templateName(const StockInBook &book)
{
    return book.postable ? QStringLiteral("入库单") : QStringLiteral("采购单");
}

Result<bool> fill(Report &report, const AppContext &ctx, const StockInBook &book, const QString &number)
{
    auto loaded = TemplateStore(ctx.db()).loadInto(report, templateName(book));
    // A failed load, or a false value meaning no template is stored, is returned as it is before
    // any query runs.
    if (!loaded || !loaded.value())
        return loaded;
    auto header =
        sql::rows(ctx.db(), QStringLiteral("SELECT * FROM %1 WHERE 单据编号 = :no").arg(book.headerTable),
                  {{QStringLiteral(":no"), number}});
    if (!header)
        return header.status();
    auto lines = sql::rows(
        ctx.db(),
        QStringLiteral("SELECT * FROM %1 WHERE 单据编号 = :no ORDER BY 商品编号, ID").arg(book.lineTable),
        {{QStringLiteral(":no"), number}});
    if (!lines)
        return lines.status();
    // Worked out from the lines as read and used only for the amount in capitals. For example,
    // lines of 12.5 and 7.5 print the capitals of 20.
    double total = 0;
    for (const QVariantMap &line : lines.value())
        total += sql::num(line.value(QStringLiteral("金额")));

    const QString prefix = book.postable ? QStringLiteral("pur") : QStringLiteral("cg");
    // The functions are registered before the datasets are bound.
    NoteReportFactory::registerFunctions(report);
    report.bindRows(prefix + QStringLiteral("mdbt"), header.value());
    report.bindRows(prefix + QStringLiteral("ddbt"), lines.value());

    // Company name, address, phone and fax come from the stored settings on each print.
    const SettingsRecord settings = SettingsRecord::load(ctx.db());
    report.setText(QStringLiteral("gsmc"), settings.text(QStringLiteral("中文名称")));
    report.setText(QStringLiteral("gsdz"), settings.text(QStringLiteral("公司地址")));
    report.setText(QStringLiteral("dhcz"),
                   QStringLiteral("电话: ") + settings.text(QStringLiteral("公司电话")) +
                       QStringLiteral("  传真: ") + settings.text(QStringLiteral("公司传真")));
    // Written as the delivery note writes it, with the currency in front.
    report.setText(QStringLiteral("dxje"), QStringLiteral("人民币") + AmountToCapitals(total));
    report.setToday(ctx.today());
    return true;
}

} // namespace stockinprint
