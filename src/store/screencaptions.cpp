/*
 * Holds the caption settings kept in the first row of setlm, together with the fixed tables that
 * say where each setting goes. headers() and productColumns() build their lists once, and both
 * load() and save() walk them, so those lists alone decide which setlm columns are read and
 * written. load() fills three hashes from the row with the lowest id. save() writes every name,
 * shown flag and title back in one UPDATE, adding a row first if the table is empty. textFor()
 * falls back to a target's standard text when the stored name is blank.
 */
#include "store/screencaptions.h"

#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

namespace
{

using Kind = ScreenCaptions::Target::Kind;

// The window parts holding the targets: the entry tab, the records tab's filter bar and page, and
// the statistics window.
const QString Entry = QStringLiteral("entryPage");
const QString Filter = QStringLiteral("GroupBox1");
const QString Records = QStringLiteral("recordsPage");
const QString Statistics = QStringLiteral("Ttj_Form");
const QString Profit = QStringLiteral("Tlrform");
const QString Modify = QStringLiteral("TShdxgForm");

// Builds a field-label target; the field part stays empty because a label belongs to its widget
// alone.
ScreenCaptions::Target label(const QString &scope, const char16_t *widget, const char16_t *standard)
{
    return {Kind::FieldLabel, scope, QString::fromUtf16(widget), QString(), QString::fromUtf16(standard)};
}

// Shorthand for a label on the entry tab, the scope used when none is named.
ScreenCaptions::Target label(const char16_t *widget, const char16_t *standard)
{
    return label(Entry, widget, standard);
}

// The grid name picks the scope: tjgrid lies in the statistics window, lrgrid in the profit
// window, and any other grid, such as shdgrid, in the records tab.
ScreenCaptions::Target title(const char16_t *grid, const char16_t *field, const char16_t *standard)
{
    const QString scope = QStringView(grid) == u"tjgrid"   ? Statistics
                          : QStringView(grid) == u"lrgrid" ? Profit
                                                           : Records;
    return {Kind::GridTitle, scope, QString::fromUtf16(grid), QString::fromUtf16(field),
            QString::fromUtf16(standard)};
}

// Where each header name goes: the entry tab's labels, the records tab's filter labels and note
// grid `shdgrid`, the note-modify window's labels (its boxes carry the entry tab's names), the
// statistics window's filter labels and grid `tjgrid` (the group title of a report by plate or
// salesperson is the statistics window's own) and the profit window's filter labels and grid
// `lrgrid`.
QList<ScreenCaptions::Header> makeHeaders()
{
    // Each header pairs a setlm column with the caption the dialog shows. The two can differ:
    // column 收款方式 is captioned 付款方式, and 开单人员 is captioned 开票方式.
    auto header = [](const char16_t *column, const char16_t *caption, QList<ScreenCaptions::Target> targets) {
        return ScreenCaptions::Header{QString::fromUtf16(column), QString::fromUtf16(caption),
                                      std::move(targets)};
    };
    return {
        header(u"客户编号", u"客户编号",
               {label(u"khno", u"客户编号"), title(u"shdgrid", u"客户编号", u"客户编号"),
                label(Modify, u"khno", u"客户编号")}),
        header(u"发货方式", u"发货方式",
               {label(u"fhedit", u"发货方式"), title(u"shdgrid", u"发货方式", u"发货方式"),
                label(Modify, u"fhedit", u"发货方式")}),
        header(u"送货车牌", u"送货车牌",
               {label(u"shcp", u"送货车牌"), label(Filter, u"cpedit", u"车牌"),
                title(u"shdgrid", u"送货车牌", u"送货车牌"), label(Statistics, u"cpEdit", u"车牌"),
                title(u"tjgrid", u"送货车牌", u"送货车牌"), label(Modify, u"shcp", u"送货车牌"),
                label(Profit, u"cpedit", u"车牌"), title(u"lrgrid", u"送货车牌", u"送货车牌")}),
        header(u"收款方式", u"付款方式",
               {label(u"skfs", u"付款方式"), label(Filter, u"skedit", u"付款方式"),
                title(u"shdgrid", u"收款方式", u"付款方式"), label(Modify, u"skfs", u"付款方式")}),
        header(u"送货地址", u"送货地址",
               {label(u"shdz", u"送货地址"), title(u"shdgrid", u"送货地址", u"送货地址"),
                label(Modify, u"shdz", u"送货地址")}),
        header(u"联系电话", u"联系电话",
               {label(u"lxdh", u"联系电话"), title(u"shdgrid", u"联系电话", u"联系电话"),
                label(Modify, u"lxdh", u"联系电话")}),
        header(u"手机", u"手机", {label(u"sjedit", u"手机"), label(Modify, u"sjedit", u"手机")}),
        header(u"联系人", u"联系人", {label(u"lxr", u"联系人"), label(Modify, u"lxr", u"联系人")}),
        header(u"开单人员", u"开票方式",
               {label(u"kpfs", u"开票方式"), title(u"shdgrid", u"开票方式", u"开票方式"),
                label(Modify, u"kpfs", u"开票方式")}),
        header(u"业务员", u"业务员",
               {label(u"ywy", u"业务员"), label(Filter, u"ywedit", u"业务员"),
                title(u"shdgrid", u"业务员", u"业务员"), label(Statistics, u"ywEdit", u"业务员"),
                title(u"tjgrid", u"业务员", u"业务员"), label(Modify, u"ywy", u"业务员"),
                label(Profit, u"ywedit", u"业务员"), title(u"lrgrid", u"业务员", u"业务员")}),
        header(u"订单号码", u"订单号码",
               {label(u"ddno", u"订单号码"), title(u"shdgrid", u"订单号码", u"订单号码"),
                label(Modify, u"ddno", u"订单号码")}),
        header(u"客户备注", u"备注",
               {label(u"bz", u"备注"), title(u"shdgrid", u"备注", u"备注"), label(Modify, u"bz", u"备  注")}),
    };
}

QList<ScreenCaptions::ProductColumn> makeProductColumns()
{
    QList<ScreenCaptions::ProductColumn> out;
    const std::pair<const char16_t *, const char16_t *> columns[] = {
        {u"商品编号", u"产品编号/条码"},
        {u"名称", u"品名"},
        {u"规格型号", u"规格型号"},
        {u"产地", u"产地"},
        {u"单位", u"单位"},
        {u"数量", u"数量"},
        {u"折扣", u"折扣"},
        {u"售价", u"单价"},
        {u"金额", u"金额"},
        {u"备注", u"备注"},
        {u"类别", u"类别"},
        {u"散数", u"散数"},
        {u"散数单价", u"散数单价"},
        {u"税率", u"税率"},
        {u"含税单价", u"含税单价"},
        {u"税额", u"税额"},
        {u"采购单号", u"采购单号"},
    };
    // load() and save() walk the product columns in this order.
    for (const auto &[column, caption] : columns)
        out.append({QString::fromUtf16(column), QString::fromUtf16(caption)});
    return out;
}

// The title of a product column lives in a sibling column, so 数量 has its title in 数量s.
QString titleColumn(const QString &column)
{
    return column + QLatin1Char('s');
}

} // namespace

const QList<ScreenCaptions::Header> &ScreenCaptions::headers()
{
    // Built on first use and kept for the program's life; a function-local static is initialised
    // only once, even across threads.
    static const QList<Header> list = makeHeaders();
    return list;
}

const QList<ScreenCaptions::ProductColumn> &ScreenCaptions::productColumns()
{
    static const QList<ProductColumn> list = makeProductColumns();
    return list;
}

QString ScreenCaptions::textFor(const Header &header, const Target &target) const
{
    const QString name = headerName(header.column);
    // A name made only of blanks counts as none, so "  " shows the target's standard text.
    return name.trimmed().isEmpty() ? target.standard : name;
}

Result<ScreenCaptions> ScreenCaptions::load(const QSqlDatabase &db)
{
    // Only the first row by id is read; the dialect's limit(1) supplies the right syntax for each
    // database.
    auto rows =
        sql::rows(db, QStringLiteral("SELECT * FROM setlm ORDER BY id") + SqlDialect::of(db).limit(1));
    if (!rows)
        return rows.status();
    ScreenCaptions out;
    // An empty table gives empty names and no flags, so isShown() reports every column as shown
    // through its default.
    if (rows.value().isEmpty())
        return out;
    const QVariantMap &row = rows.value().first();
    for (const Header &h : headers())
        out.m_names.insert(h.column, row.value(h.column).toString());
    for (const ProductColumn &c : productColumns()) {
        // An empty flag shows the column, as a grid does that nobody has set up.
        const QVariant flag = row.value(c.column);
        // A null flag counts as shown. A stored 0 hides the column and any other number shows it.
        out.m_shown.insert(c.column, flag.isNull() || flag.toInt() != 0);
        out.m_titles.insert(c.column, row.value(titleColumn(c.column)).toString());
    }
    return out;
}

Status ScreenCaptions::save(const QSqlDatabase &db) const
{
    const QString what = QStringLiteral("保存界面设置");
    QStringList sets;
    sql::Binds binds;
    int i = 0;
    // Each value gets its own placeholder, :v0, :v1 and so on, in call order. With 12 headers and
    // 17 product columns, the UPDATE sets 12 + 17×2 = 46 columns.
    auto set = [&](const QString &column, const QVariant &value) {
        const QString name = QStringLiteral(":v%1").arg(i++);
        sets << QStringLiteral("%1 = %2").arg(column, name);
        binds.insert(name, value);
    };
    for (const Header &h : headers())
        set(h.column, headerName(h.column));
    for (const ProductColumn &c : productColumns()) {
        set(c.column, isShown(c.column) ? 1 : 0);
        set(titleColumn(c.column), title(c.column));
    }

    Transaction tx(db);
    if (!tx.active())
        return rolledBack(what, Status::failure(tx.error()));
    // The id is read inside the transaction, and the UPDATE below targets MIN(id), the same row
    // load() reads first.
    auto id =
        sql::scalar(db, QStringLiteral("SELECT id FROM setlm ORDER BY id") + SqlDialect::of(db).limit(1));
    if (!id)
        return rolledBack(what, id.status());
    // An invalid id means there is no row yet. An empty row is inserted first, so the UPDATE has a
    // row to change.
    if (!id.value().isValid())
        if (Status s = sql::run(db, QStringLiteral("INSERT INTO setlm (客户编号) VALUES ('')")); !s)
            return rolledBack(what, s);
    // Column names come from the fixed lists above; every value is bound.
    if (Status s = sql::run(db,
                            QStringLiteral("UPDATE setlm SET %1 WHERE id = (SELECT MIN(id) FROM setlm)")
                                .arg(sets.join(QStringLiteral(", "))),
                            binds);
        !s)
        return rolledBack(what, s);
    if (!tx.commit())
        return rolledBack(what, Status::failure(tx.error()));
    return Status::success();
}
