#include "noteprintdata.h"

#include "appcontext.h"
#include "fixedlayouts.h"
#include "settingsrecord.h"
#include "sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

const QString DeliveredLines =
    QStringLiteral("SELECT * FROM cust_sp WHERE (数量 > 0 OR 数量 < 0) AND 客户名称 = :kmc ORDER BY id");

} // namespace

void NotePrintData::fillDigitBoxes(double amount)
{
    // Amounts the boxes cannot hold (a million and more, negative) leave the template's texts.
    const QStringList boxes = fixedlayouts::digitBoxes(amount);
    for (int i = 0; i < boxes.size(); ++i)
        objects.insert(QStringLiteral("m%1").arg(i + 1), boxes[i]);
}

void NotePrintData::fillCompany(const AppContext &ctx, bool withContact)
{
    const SettingsRecord settings = SettingsRecord::load(ctx.db());
    logoVisible = settings.flag(QStringLiteral("是否打印标志"));
    logo = settings.blob(QStringLiteral("公司图标"));
    objects.insert(QStringLiteral("kdr"), settings.flag(QStringLiteral("打印用户名"))
                                              ? ctx.account.name
                                              : settings.text(QStringLiteral("开单人")));
    objects.insert(QStringLiteral("shr"), settings.text(QStringLiteral("送货人")));
    objects.insert(QStringLiteral("shdbz"), settings.text(QStringLiteral("送货单备注")));
    const QString decimals = settings.text(QStringLiteral("小数位数")).trimmed();
    if (decimals.size() == 1 && decimals[0] >= QLatin1Char('1') && decimals[0] <= QLatin1Char('8'))
        memo22Format = QStringLiteral("%2.") + decimals + QStringLiteral("n");
    objects.insert(QStringLiteral("gsmc"), settings.text(QStringLiteral("中文名称")));
    objects.insert(QStringLiteral("gsdz"), settings.text(QStringLiteral("公司地址")));
    // A missing phone or fax prints as an empty part rather than blanking the whole line.
    objects.insert(QStringLiteral("dhcz"),
                   QStringLiteral("电话: ") + settings.text(QStringLiteral("公司电话")) +
                       QStringLiteral(" 传真: ") + settings.text(QStringLiteral("公司传真")));
    if (withContact)
        objects.insert(QStringLiteral("gslxr"), settings.text(QStringLiteral("联系人")));
}

Result<NotePrintData> NotePrintData::newNote(const AppContext &ctx, const NotePrintJob &job)
{
    const QSqlDatabase db = ctx.db();
    NotePrintData out;
    out.source = QStringLiteral("z");
    auto header = sql::rows(db, QStringLiteral("SELECT * FROM cust WHERE psid = :psid"),
                            {{QStringLiteral(":psid"), job.customerId}});
    if (!header)
        return header.status();
    out.header = header.value();
    auto lines = sql::rows(db, DeliveredLines, {{QStringLiteral(":kmc"), job.customerName}});
    if (!lines)
        return lines.status();
    out.lines = lines.value();

    const bool direct = job.kind == NotePrintJob::Kind::Direct;
    out.fillCompany(ctx, !direct);
    out.objects.insert(QStringLiteral("shrq"), job.dateText);
    out.objects.insert(QStringLiteral("shdno"), job.number);
    out.objects.insert(QStringLiteral("dxje"), job.capitals);
    if (!direct)
        out.fillDigitBoxes(job.total);
    return out;
}

Result<NotePrintData> NotePrintData::storedNote(const AppContext &ctx, const QString &number)
{
    const QSqlDatabase db = ctx.db();
    NotePrintData out;
    out.source = QStringLiteral("s");
    auto header = sql::rows(db, QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :no"),
                            {{QStringLiteral(":no"), number}});
    if (!header)
        return header.status();
    if (header.value().isEmpty())
        return Status::failure(QStringLiteral("找不到送货单“%1”。").arg(number));
    out.header = header.value();
    auto lines = sql::rows(db, QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :no ORDER BY id"),
                           {{QStringLiteral(":no"), number}});
    if (!lines)
        return lines.status();
    out.lines = lines.value();

    const QVariantMap &note = out.header.first();
    out.fillCompany(ctx, true);
    out.objects.insert(QStringLiteral("shrq"), note.value(QStringLiteral("日期")).toString());
    out.objects.insert(QStringLiteral("shdno"), note.value(QStringLiteral("送货单号")).toString());
    out.objects.insert(QStringLiteral("dxje"), note.value(QStringLiteral("大写金额")).toString());
    out.fillDigitBoxes(sql::num(note.value(QStringLiteral("总金额"))));
    return out;
}
