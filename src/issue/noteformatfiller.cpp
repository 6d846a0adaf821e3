#include "noteformatfiller.h"

#include "appcontext.h"
#include "fixedlayouts.h"
#include "noteprintdata.h"
#include "report.h"
#include "settingsrecord.h"
#include "sqlutil.h"

#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

// A new note's rows in a fixed layout: lines with only loose pieces print too.
const QString NewNoteRows =
    QStringLiteral("SELECT * FROM cust_sp WHERE (数量 > 0 OR 散数 > 0) AND 客户名称 = :kmc"
                   " ORDER BY id");

const QString Korvex = QStringLiteral("Korvex格式(套打)");
const QString OndrakFormats[] = {QStringLiteral("Ondrak格式"), QStringLiteral("Ondrak格式(不打单价)")};
const QString Pavrin = QStringLiteral("Pavrin格式");

QString field(const QList<QVariantMap> &rows, const char *column)
{
    return rows.isEmpty() ? QString() : rows.first().value(QString::fromUtf8(column)).toString();
}

void setTexts(Report &report, const fixedlayouts::ObjectTexts &texts)
{
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        report.setText(it.key(), it.value());
}

void setLogo(Report &report, const NotePrintData &data, bool picture)
{
    const QString logo = QStringLiteral("gsbz");
    if (!picture) {
        report.setVisible(logo, data.logoVisible);
        return;
    }
    report.setPicture(logo, QImage::fromData(data.logo));
}

fixedlayouts::Company companyOf(const SettingsRecord &settings, const NotePrintData &data)
{
    fixedlayouts::Company c;
    c.name = settings.text(QStringLiteral("中文名称"));
    c.address = settings.text(QStringLiteral("公司地址"));
    c.phoneFax = data.objects.value(QStringLiteral("dhcz"));
    c.website = settings.text(QStringLiteral("公司网址"));
    c.contact = settings.text(QStringLiteral("联系人"));
    return c;
}

// The fill once the note's values are at hand; `note` and `rows` feed the fixed layouts.
void fill(Report &report, const QString &format, const NotePrintData &data, const fixedlayouts::Note &note,
          const QList<QVariantMap> &rows, const AppContext &ctx)
{
    report.bindRows(QStringLiteral("xhbdbst"), data.header);
    report.bindRows(QStringLiteral("sdbst"), data.lines);
    const SettingsRecord settings = SettingsRecord::load(ctx.db());

    switch (fixedlayouts::layoutFor(format)) {
    case fixedlayouts::Layout::Korvex:
        setTexts(report, fixedlayouts::korvex(note, rows));
        return;
    case fixedlayouts::Layout::Lumbra:
        setTexts(report, fixedlayouts::lumbra(note, rows, ctx.account.name));
        return;
    case fixedlayouts::Layout::Tessil:
        setLogo(report, data, false);
        setTexts(report, fixedlayouts::tessil(note, companyOf(settings, data), rows));
        setLogo(report, data, true);
        return;
    case fixedlayouts::Layout::None:
        break;
    }

    auto put = [&](const QString &name) {
        if (data.objects.contains(name))
            report.setText(name, data.objects.value(name));
    };
    setLogo(report, data, false);
    for (const char *name : {"kdr", "shr", "shdbz"})
        put(QString::fromLatin1(name));
    if (!data.memo22Format.isEmpty())
        report.setFormat(QStringLiteral("memo22"), data.memo22Format);
    put(QStringLiteral("gsmc"));
    for (const QString &ondrak : OndrakFormats)
        if (format == ondrak)
            report.setText(QStringLiteral("ywmc"), settings.text(QStringLiteral("英文名称")));
    for (const char *name : {"gsdz", "dhcz", "gslxr"})
        put(QString::fromLatin1(name));
    setLogo(report, data, true);
    for (const char *name : {"shrq", "shdno", "dxje"})
        put(QString::fromLatin1(name));
    if (format == Pavrin)
        report.setBarcodeText(QStringLiteral("shdbc"), data.objects.value(QStringLiteral("shdno")));
    // The boxes belong to templates that say so with an object "M1" (not "m1").
    if (report.hasObject(QStringLiteral("M1")))
        for (int i = 1; i <= 8; ++i)
            put(QStringLiteral("m%1").arg(i));
}

} // namespace

NoteFormatFiller::NoteFormatFiller(const AppContext &ctx) : m_ctx(ctx) {}

Status NoteFormatFiller::fillNew(Report &report, const QString &format, const NotePrintJob &job) const
{
    const Result<NotePrintData> data = NotePrintData::newNote(m_ctx, job);
    if (!data)
        return data.status();
    const QList<QVariantMap> &header = data.value().header;

    fixedlayouts::Note note;
    note.number = job.number;
    note.dateText = job.dateText;
    note.customer = job.customerName;
    note.address = field(header, "送货地址");
    note.remark = field(header, "备注");
    note.contact = field(header, "联系人");
    note.phone = field(header, "联系电话");
    note.orderNumber = field(header, "订单号码");
    note.salesman = field(header, "业务员");
    note.capitals = job.capitals;
    note.total = job.total;

    QList<QVariantMap> rows = data.value().lines;
    if (job.kind == NotePrintJob::Kind::Preview &&
        fixedlayouts::layoutFor(format) != fixedlayouts::Layout::None) {
        auto loose = sql::rows(m_ctx.db(), NewNoteRows, {{QStringLiteral(":kmc"), job.customerName}});
        if (!loose)
            return loose.status();
        rows = loose.value();
    }
    fill(report, format, data.value(), note, rows, m_ctx);
    return Status::success();
}

Status NoteFormatFiller::fillStored(Report &report, const QString &format, const QString &number) const
{
    const Result<NotePrintData> data = NotePrintData::storedNote(m_ctx, number);
    if (!data)
        return data.status();
    const QList<QVariantMap> &header = data.value().header;

    fixedlayouts::Note note;
    note.stored = true;
    note.number = field(header, "送货单号");
    note.dateText = field(header, "日期");
    note.customer = field(header, "客户名称");
    note.address = field(header, "送货地址");
    note.phone = field(header, "联系电话");
    // The note's own salesman: the entry tab's header belongs to whichever customer is open there.
    note.salesman = field(header, "业务员");
    note.capitals = field(header, "大写金额");
    note.other1 = field(header, "其它1");
    note.other2 = field(header, "其它2");
    note.total = header.isEmpty() ? 0.0 : sql::num(header.first().value(QStringLiteral("总金额")));
    fill(report, format, data.value(), note, data.value().lines, m_ctx);
    return Status::success();
}
