/*
 * Opens stored templates in the report designer. load reads a template's bytes, taking the label
 * sheet from LabelSheet and every other template from TemplateStore, and parses them. storedHost
 * builds a host that saves back to the store and gives each template of each data folder its own
 * autosave copy. noteFormatHost and labelHost add fields, datasets and a preview to that host.
 * exec wraps the host's save so it can report whether anything was saved. openStored treats every
 * name outside TemplateStore::otherDocuments() as a delivery-note format.
 */
#include "issue/templatedesigner.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "issue/fixedlayouts.h"
#include "issue/labelsheet.h"
#include "issue/noteformatfiller.h"
#include "issue/noteprintdata.h"
#include "platform/core/capitals.h"
#include "platform/core/datetext.h"
#include "platform/core/messenger.h"
#include "platform/report/report.h"
#include "platform/report/reportdesignerwindow.h"
#include "platform/report/templatereader.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/sqlutil.h"

#include <QDir>
#include <QSqlRecord>

namespace
{

// Turns the UTF-8 literals used as column names and sample values here into QString.
QString col(const char *name)
{
    return QString::fromUtf8(name);
}

// A note for the preview of a database without any stored note yet.
NotePrintData madeUpNote(const QDate &today)
{
    NotePrintData data;
    data.source = QStringLiteral("s");
    const QList<std::tuple<const char *, const char *, const char *, double, double>> lines = {
        {"C001", "三层瓦楞纸箱", "400×300×250", 120, 3.2},
        {"C002", "五层瓦楞纸箱", "600×400×400", 50, 6.85},
        {"H001", "彩印盒", "200×150×80", 300, 1.05}};
    // The made-up lines add up as 120×3.2=384, 50×6.85=342.5 and 300×1.05=315, so the total is
    // 1041.5.
    double total = 0;
    int id = 1;
    for (const auto &[code, name, size, quantity, price] : lines) {
        const double amount = quantity * price;
        total += amount;
        const QVariantMap line{{col("id"), id++},
                               {col("商品编号"), col(code)},
                               {col("名称"), col(name)},
                               {col("规格型号"), col(size)},
                               {col("单位"), col("个")},
                               {col("数量"), quantity},
                               {col("售价"), price},
                               {col("金额"), amount},
                               {col("采购单号"), col("PO-001")}};
        data.lines << line;
    }
    // The made-up note has no separate layout rows, so they are the same as its lines.
    data.layoutRows = data.lines;
    fixedlayouts::Note &note = data.note;
    note.stored = true;
    // The number is the year and month digits of today followed by 0001.
    note.number = today.toString(QStringLiteral("yyyyMM")) + QStringLiteral("0001");
    note.dateText = datetext::noteDate(today);
    note.customer = col("示例客户有限公司");
    note.address = col("示例市工业路 1 号");
    note.phone = col("0000-00000000");
    note.contact = col("张先生");
    note.total = total;
    note.capitals = AmountToCapitals(total);
    data.header << QVariantMap{{col("送货单号"), note.number},   {col("日期"), note.dateText},
                               {col("客户名称"), note.customer}, {col("送货地址"), note.address},
                               {col("联系电话"), note.phone},    {col("联系人"), note.contact},
                               {col("总金额"), total},           {col("大写金额"), note.capitals}};
    // These objects repeat the header's number, date and amount in capitals under the short object
    // names that the fill step uses.
    data.objects.insert(col("shdno"), note.number);
    data.objects.insert(col("shrq"), note.dateText);
    data.objects.insert(col("dxje"), note.capitals);
    // Each digit box becomes its own object m1, m2, and so on, numbered from 1 in the order
    // digitBoxes returns them.
    const QStringList boxes = fixedlayouts::digitBoxes(total);
    for (int i = 0; i < boxes.size(); ++i)
        data.objects.insert(QStringLiteral("m%1").arg(i + 1), boxes[i]);
    return data;
}

// Lists every column of `table` prefixed with the dataset name; for example, table shd with
// dataset xhbdbst gives entries such as xhbdbst.送货单号.
QStringList columns(const QSqlDatabase &db, const QString &table, const QString &dataset)
{
    QStringList out;
    const QSqlRecord record = SqlDialect::tableRecord(db, table);
    for (int i = 0; i < record.count(); ++i)
        out << dataset + QLatin1Char('.') + record.fieldName(i);
    return out;
}

} // namespace

Result<ReportTemplate> TemplateDesigner::load(const QString &name) const
{
    const Result<QByteArray> bytes = name == LabelSheet::templateName()
                                         ? LabelSheet(m_ctx.db()).templateBytes()
                                         : TemplateStore(m_ctx.db()).bytes(name);
    if (!bytes)
        return bytes.status();
    // Because TemplateStore::bytes returns no bytes for an empty name, an empty name ends up here
    // as well, not only a missing template.
    if (bytes.value().isEmpty())
        return Status::failure(QStringLiteral("报表格式“%1”不存在或是空的。").arg(name));
    Result<ReportTemplate> layout = TemplateReader::read(bytes.value());
    if (!layout)
        return Status::failure(QStringLiteral("报表格式“%1”无法打开：%2").arg(name, layout.error()));
    return layout;
}

DesignerHost TemplateDesigner::storedHost(const QString &name) const
{
    DesignerHost host;
    host.title = name;
    // One safety copy per template of each data folder.
    host.autosaveKey = QDir(m_ctx.dataDir).absolutePath() + QLatin1Char('|') + name;
    // The autosave key is built even when dataDir is empty, but the autosave folder is only set
    // when there is a data folder.
    if (!m_ctx.dataDir.isEmpty())
        host.autosaveFolder = QDir(m_ctx.dataDir).filePath(QStringLiteral("报表设计自动保存"));
    host.functions = {QStringLiteral("XiaoToDaMoney")};
    const QSqlDatabase db = m_ctx.db();
    // The database handle and the name are captured by value, so the save callback does not depend
    // on this TemplateDesigner staying alive.
    host.save = [db, name](const QByteArray &bytes, const ReportTemplate &) {
        return TemplateStore(db).save(name, bytes);
    };
    return host;
}

DesignerHost TemplateDesigner::noteFormatHost(const QString &name) const
{
    DesignerHost host = storedHost(name);
    const QSqlDatabase db = m_ctx.db();
    host.fields = columns(db, QStringLiteral("shd"), QStringLiteral("xhbdbst")) +
                  columns(db, QStringLiteral("shdsp"), QStringLiteral("sdbst"));
    host.datasets = {QStringLiteral("sdbst"), QStringLiteral("xhbdbst")};
    // The preview keeps only a pointer to the context and makes a new TemplateDesigner on each
    // call, so the context must outlive the designer window.
    const AppContext *ctx = &m_ctx;
    host.preview = [ctx, name](const ReportTemplate &layout) {
        return TemplateDesigner(*ctx).sampleNote(name, layout);
    };
    return host;
}

DesignerHost TemplateDesigner::labelHost(const QVariantMap &product) const
{
    DesignerHost host = storedHost(LabelSheet::templateName());
    host.fields = columns(m_ctx.db(), QStringLiteral("sp"), QStringLiteral("tmbdst"));
    host.datasets = {QStringLiteral("tmbdst")};
    QVariantMap sample = product;
    // A product without a product number is replaced entirely by the sample, not merged with it.
    if (sample.value(col("商品编号")).toString().isEmpty())
        sample = {
            {col("商品编号"), col("6901234567892")}, {col("名称"), col("示例纸箱")}, {col("售价"), 3.5}};
    host.preview = [sample](const ReportTemplate &layout) {
        return LabelSheet::build(layout, sample, LabelSheet::Slots);
    };
    return host;
}

Result<RenderedDocument> TemplateDesigner::sampleNote(const QString &format,
                                                      const ReportTemplate &layout) const
{
    const std::unique_ptr<Report> report = NoteReportFactory::create();
    report->setToday(m_ctx.today());
    report->setLayout(layout);
    // Takes the newest stored note, by 日期2 and then by number. An invalid value means shd has no
    // rows, and the made-up note is used instead.
    const Result<QVariant> last = sql::scalar(
        m_ctx.db(), QStringLiteral("SELECT 送货单号 FROM shd ORDER BY 日期2 DESC, 送货单号 DESC LIMIT 1"));
    if (!last)
        return last.status();
    NoteFormatFiller filler(m_ctx);
    if (last.value().isValid()) {
        if (Status s = filler.fillStored(*report, format, last.value().toString()); !s)
            return s;
    } else {
        filler.fill(*report, format, madeUpNote(m_ctx.today()));
    }
    return report->build();
}

bool TemplateDesigner::exec(const AppContext &ctx, const ReportTemplate &layout, const DesignerHost &host,
                            QWidget *parent)
{
    bool saved = false;
    DesignerHost counted = host;
    // saved becomes true after the first successful save and stays true, even if a later save
    // fails.
    counted.save = [&saved, save = host.save](const QByteArray &bytes, const ReportTemplate &tpl) {
        Status s = save(bytes, tpl);
        saved = saved || s.ok();
        return s;
    };
    ReportDesignerWindow window(layout, counted, ctx.messenger(), parent);
    window.exec();
    return saved;
}

bool TemplateDesigner::openNoteFormat(const QString &name, QWidget *parent) const
{
    // A blank name is refused with a warning before anything is read.
    if (name.trimmed().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择报表格式。"));
        return false;
    }
    const Result<ReportTemplate> layout = load(name);
    if (!layout) {
        m_ctx.messenger().warn(layout.error());
        return false;
    }
    return exec(m_ctx, layout.value(), noteFormatHost(name), parent);
}

std::function<void(const QString &, QWidget *)> TemplateDesigner::storedOpener(const AppContext &ctx)
{
    // The context is captured by reference, so the returned function must not be called after ctx
    // is gone. Whether the designer saved is ignored.
    return [&ctx](const QString &name, QWidget *parent) {
        (void)TemplateDesigner(ctx).openStored(name, parent);
    };
}

bool TemplateDesigner::openStored(const QString &name, QWidget *parent) const
{
    // Any name not in the other-documents list is opened as a delivery-note format, with note
    // fields and the sample-note preview.
    if (!TemplateStore::otherDocuments().contains(name))
        return openNoteFormat(name, parent);
    const Result<ReportTemplate> layout = load(name);
    if (!layout) {
        m_ctx.messenger().warn(layout.error());
        return false;
    }
    // Only the label sheet gets a preview; the other documents' templates open with the bare
    // saving host.
    const DesignerHost host = name == LabelSheet::templateName() ? labelHost({}) : storedHost(name);
    return exec(m_ctx, layout.value(), host, parent);
}
