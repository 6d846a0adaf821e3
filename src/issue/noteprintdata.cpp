/*
 * Builds `NotePrintData` from the database for either print source. `newNote` reads the customer
 * row from cust by psid and the working lines from cust_sp by customer name, and takes the number,
 * date, capitals and total from the job. `storedNote` reads the note row from shd and its lines
 * from shdsp by number, and takes those values from the stored row. Both then fill the
 * settings-driven objects and the company block, set the date, number and capitals objects and
 * fill the digit boxes. The fixed-layout note is filled from the same header fields.
 */
#include "issue/noteprintdata.h"

#include "issue/fixedlayouts.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextDocument>

namespace
{

// Lines with any nonzero quantity are kept, so negative quantities print too. `LayoutRows` instead
// keeps a positive quantity or positive loose pieces, so it includes zero-quantity lines that have
// loose pieces and drops negative-quantity lines.
const QString DeliveredLines =
    QStringLiteral("SELECT * FROM cust_sp WHERE (数量 > 0 OR 数量 < 0) AND 客户名称 = :kmc ORDER BY id");
// A new note's rows in a fixed layout printed from the format dialog: lines with only loose
// pieces print too.
const QString LayoutRows =
    QStringLiteral("SELECT * FROM cust_sp WHERE (数量 > 0 OR 散数 > 0) AND 客户名称 = :kmc ORDER BY id");

// The note remark may be stored formatted (HTML); text objects of a template print plain text.
QString printableText(const QString &stored)
{
    // Text that does not look like markup is returned unchanged. Anything else is parsed as HTML
    // and only its plain text is kept.
    if (!Qt::mightBeRichText(stored))
        return stored;
    QTextDocument doc;
    doc.setHtml(stored);
    return doc.toPlainText();
}

QString field(const QList<QVariantMap> &rows, const char *column)
{
    // Only the first row is read. With no rows, or a column the row lacks, the field is an empty
    // string rather than a failure.
    return rows.isEmpty() ? QString() : rows.first().value(QString::fromUtf8(column)).toString();
}

} // namespace

void NotePrintData::fillDigitBoxes(double amount)
{
    // Amounts the boxes cannot hold (a million and more, negative) leave the template's texts.
    const QStringList boxes = fixedlayouts::digitBoxes(amount);
    // Objects are named from m1 up, one per string returned, so an empty list inserts nothing.
    for (int i = 0; i < boxes.size(); ++i)
        objects.insert(QStringLiteral("m%1").arg(i + 1), boxes[i]);
}

void NotePrintData::fillCompany(const AppContext &ctx, const SettingsRecord &settings, bool withContact)
{
    logoVisible = settings.flag(QStringLiteral("是否打印标志"));
    logo = settings.blob(QStringLiteral("公司图标"));
    // When the 打印用户名 flag is set, `kdr` shows the account name; otherwise it shows the fixed text
    // stored in the settings.
    objects.insert(QStringLiteral("kdr"), settings.flag(QStringLiteral("打印用户名"))
                                              ? ctx.account.name
                                              : settings.text(QStringLiteral("开单人")));
    objects.insert(QStringLiteral("shr"), settings.text(QStringLiteral("送货人")));
    objects.insert(QStringLiteral("shdbz"), printableText(settings.text(QStringLiteral("送货单备注"))));
    const QString decimals = settings.text(QStringLiteral("小数位数")).trimmed();
    // Only a single digit from 1 to 8 sets the format; for example "3" gives "%2.3n". Blank, "0",
    // "9" or "12" leave it empty.
    if (decimals.size() == 1 && decimals[0] >= QLatin1Char('1') && decimals[0] <= QLatin1Char('8'))
        memo22Format = QStringLiteral("%2.") + decimals + QStringLiteral("n");
    company.name = settings.text(QStringLiteral("中文名称"));
    company.address = settings.text(QStringLiteral("公司地址"));
    // A missing phone or fax prints as an empty part rather than blanking the whole line.
    company.phoneFax = QStringLiteral("电话: ") + settings.text(QStringLiteral("公司电话")) +
                       QStringLiteral(" 传真: ") + settings.text(QStringLiteral("公司传真"));
    company.website = settings.text(QStringLiteral("公司网址"));
    company.contact = settings.text(QStringLiteral("联系人"));
    englishName = settings.text(QStringLiteral("英文名称"));
    objects.insert(QStringLiteral("gsmc"), company.name);
    objects.insert(QStringLiteral("gsdz"), company.address);
    objects.insert(QStringLiteral("dhcz"), company.phoneFax);
    // `newNote` passes false for a direct print, and `storedNote` always passes true.
    if (withContact)
        objects.insert(QStringLiteral("gslxr"), company.contact);
}

Result<NotePrintData> NotePrintData::newNote(const AppContext &ctx, const NotePrintJob &job,
                                             const SettingsRecord *settings)
{
    const QSqlDatabase db = ctx.db();
    NotePrintData out;
    out.source = QStringLiteral("z");
    // An empty result is not an error here; the header fields then read as empty strings through
    // `field`.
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
    // A direct print lays out the same lines as `sdbst`; only a preview re-reads with
    // `LayoutRows`.
    out.layoutRows = out.lines;
    if (!direct) {
        auto rows = sql::rows(db, LayoutRows, {{QStringLiteral(":kmc"), job.customerName}});
        if (!rows)
            return rows.status();
        out.layoutRows = rows.value();
    }

    // The caller's settings are used when given, which avoids reading the row a second time.
    out.fillCompany(ctx, settings ? *settings : SettingsRecord::load(ctx.db()), !direct);
    out.objects.insert(QStringLiteral("shrq"), job.dateText);
    out.objects.insert(QStringLiteral("shdno"), job.number);
    out.objects.insert(QStringLiteral("dxje"), job.capitals);
    // Digit boxes are filled for previews only; a direct print keeps the template's box texts.
    if (!direct)
        out.fillDigitBoxes(job.total);

    fixedlayouts::Note &note = out.note;
    note.number = job.number;
    note.dateText = job.dateText;
    note.customer = job.customerName;
    note.address = field(out.header, "送货地址");
    note.remark = field(out.header, "备注");
    note.contact = field(out.header, "联系人");
    note.phone = field(out.header, "联系电话");
    note.orderNumber = field(out.header, "订单号码");
    note.salesman = field(out.header, "业务员");
    note.capitals = job.capitals;
    note.total = job.total;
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
    // Unlike a new note, a missing stored note is refused. This also keeps `header.first()` below
    // from reading an empty list.
    if (header.value().isEmpty())
        return Status::failure(QStringLiteral("找不到送货单“%1”。").arg(number));
    out.header = header.value();
    auto lines = sql::rows(db, QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :no ORDER BY id"),
                           {{QStringLiteral(":no"), number}});
    if (!lines)
        return lines.status();
    out.lines = lines.value();
    out.layoutRows = out.lines;

    fixedlayouts::Note &note = out.note;
    note.stored = true;
    note.number = field(out.header, "送货单号");
    note.dateText = field(out.header, "日期");
    note.customer = field(out.header, "客户名称");
    note.address = field(out.header, "送货地址");
    note.phone = field(out.header, "联系电话");
    // The note's own salesman: the entry tab's header belongs to whichever customer is open there.
    note.salesman = field(out.header, "业务员");
    note.capitals = field(out.header, "大写金额");
    note.other1 = field(out.header, "其它1");
    note.other2 = field(out.header, "其它2");
    // The total comes from the stored 总金额 column, not from summing the lines.
    note.total = sql::num(out.header.first().value(QStringLiteral("总金额")));

    // A stored note always prints `gslxr` and the digit boxes, whatever its original print kind.
    out.fillCompany(ctx, SettingsRecord::load(ctx.db()), true);
    out.objects.insert(QStringLiteral("shrq"), note.dateText);
    out.objects.insert(QStringLiteral("shdno"), note.number);
    out.objects.insert(QStringLiteral("dxje"), note.capitals);
    out.fillDigitBoxes(note.total);
    return out;
}
