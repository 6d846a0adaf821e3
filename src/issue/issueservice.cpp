#include "issue/issueservice.h"

#include "platform/core/numbertext.h"

#include "entry/workinglinesservice.h"
#include "issue/customerpricememory.h"
#include "issue/notenumbering.h"
#include "issue/noteprintdata.h"
#include "issue/noteprintlog.h"
#include "platform/core/datetext.h"
#include "platform/core/messenger.h"
#include "platform/core/rounding.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/notestock.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/transaction.h"
#include "store/workinglisthold.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

namespace
{

const QString NoQuantity = QStringLiteral("送货数量不能为零!");
// A customer's lines are saved only by the clerk whose program holds them.
const QString NotHeld = QStringLiteral("%1，这些送货清单不在您这里，送货单没有保存。\n"
                                       "要由您来开这张单，请先按“接手开单”。");
const QString Printed = QStringLiteral("已打印");
const QString NotPrinted = QStringLiteral("未打印");
const QString NothingChanged = QStringLiteral("送货单没有保存，库存、订单和送货清单都保持原样。");

// The delivered lines: every working line with a quantity other than zero, in the grid's order.
const QString DeliveredLines =
    QStringLiteral("SELECT id, 商品编号, 数量, 散数, 单位数量, 订单行号 FROM cust_sp"
                   " WHERE (数量 > 0 OR 数量 < 0) AND 客户名称 = :kmc ORDER BY id");
const QString WorkingTotal =
    QStringLiteral("SELECT COALESCE(SUM(金额), 0) FROM cust_sp WHERE 客户名称 = :kmc");
const QString NumberTaken = QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = :no");
const QString InsertNote = QStringLiteral(
    "INSERT INTO shd (送货单号, 客户名称, 送货地址, 联系电话, 送货车牌, 开票方式, 发货方式, 备注,"
    " 业务员, 收款方式, 客户编号, 订单号码, 联系人, 手机, 录入人员, 录入时间, 日期2, 日期, 总金额,"
    " 状态, 大写金额, 已收金额, 欠款金额)"
    " VALUES (:no, :kmc, :shdz, :lxdh, :shcp, :kpfs, :fhfs, :bz, :ywy, :skfs, :khbh, :ddno, :lxr,"
    " :sj, :lrry, :lrsj, :rq2, :rq, :zje, :zt, :dxje, :ysje, :qkje)");
// A stored line keeps the id of its working line, which orders the lines of the note.
const QString InsertNoteLines = QStringLiteral(
    "INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 折扣, 金额,"
    " 备注, 散数, 散数单价, 税率, 含税单价, 税额, 单位数量, 散数单位, 采购单号, 长, 宽, 高, 参数1,"
    " 参数2, 面积, 平方价, 客户名称, 类别, 单据编号, 订单行号)"
    " SELECT :no, id, 商品编号, 名称, 规格型号, 产地, 单位, 数量, 售价, 折扣, 金额, 备注, 散数,"
    " 散数单价, 税率, 含税单价, 税额, 单位数量, 散数单位, 采购单号, 长, 宽, 高, 参数1, 参数2, 面积,"
    " 平方价, 客户名称, 类别, 单据编号, 订单行号"
    " FROM cust_sp WHERE 数量 > 0 AND 客户名称 = :kmc ORDER BY id");
const QString ClearAmounts =
    QStringLiteral("UPDATE cust SET 已收金额 = NULL, 欠款金额 = NULL WHERE 客户名称 = :kfmc");
const QString ClearQuantities = QStringLiteral(
    "UPDATE cust_sp SET 数量 = NULL, 散数 = NULL, 税额 = NULL, 金额 = NULL WHERE 客户名称 = :kfmc");
const QString DeleteWorkingSet = QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :kfmc");

struct DeliveredLine {
    QString code;
    QVariant quantity;
    QVariant loose;
    QVariant perUnit;
    QVariant orderLine;
};

// An amount box: empty stores NULL, a number is stored as it is, anything else is refused.
Result<QVariant> amountOf(const QString &text, const QString &label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    const std::optional<double> v = numbertext::parse(t);
    if (!v)
        return Status::failure(QStringLiteral("%1“%2”不是有效的数字，送货单没有保存。").arg(label, text));
    return QVariant(*v);
}

// "（原显示的 HD0012 已被另一张送货单使用）" when the note was stored under another number than the
// clerk saw, so that he writes the right number on the goods; empty otherwise.
QString numberChange(const QString &shown, const QString &stored, bool shownTaken)
{
    if (shown.trimmed().isEmpty() || shown.trimmed() == stored)
        return {};
    return shownTaken ? QStringLiteral("（原显示的 %1 已被另一张送货单使用）").arg(shown.trimmed())
                      : QStringLiteral("（原显示的是 %1）").arg(shown.trimmed());
}

QString savedMessage(const QString &number, const QString &change)
{
    return QStringLiteral("送货单已经保存，单号 %1%2。").arg(number, change);
}

// The note is in the database by the time the printer fails: say so, and where to print it again.
QString printFailed(const QString &number, const QString &change, const QString &error)
{
    QString why = error.trimmed();
    while (why.endsWith(QStringLiteral("。")))
        why.chop(1);
    if (why.isEmpty())
        why = QStringLiteral("没有打印出来");
    return QStringLiteral("送货单已保存为 %1 号%2，但打印失败：%3；请在送货单记录中重新打印。")
        .arg(number, change, why);
}

// A failure in the middle of a save: the transaction is rolled back, the clerk is told so.
Status abandoned(const Status &s)
{
    return s.reworded(s.error() + QStringLiteral("\n") + NothingChanged);
}

} // namespace

IssueService::IssueService(const AppContext &ctx, NotePrinter *printer) : m_ctx(ctx), m_printer(printer) {}

Result<IssueOutcome> IssueService::previewPrint(const IssueRequest &request)
{
    return sql::retried([&] { return issue(Mode::Preview, request); });
}

Result<IssueOutcome> IssueService::directPrint(const IssueRequest &request)
{
    return sql::retried([&] { return issue(Mode::Direct, request); });
}

Result<IssueOutcome> IssueService::printLater(const IssueRequest &request)
{
    return sql::retried([&] { return issue(Mode::Later, request); });
}

double IssueService::stockQuantity(const QVariant &quantity, const QVariant &loose, const QVariant &perUnit)
{
    const double q = sql::num(quantity);
    const double l = sql::num(loose);
    const double u = sql::num(perUnit);
    if (l == 0.0 || u == 0.0)
        return q;
    const long double part = rounding::roundHalfEven(static_cast<long double>(l) / u * 100.0L) / 100.0L;
    return static_cast<double>(static_cast<long double>(q) + part);
}

void IssueService::report(const Result<IssueOutcome> &result, Messenger &messenger)
{
    if (!result)
        messenger.warn(result.error());
    else if (!result.value().message.isEmpty())
        messenger.warn(result.value().message);
}

Status IssueService::checkDefaultFormat(const SettingsRecord &settings, QString *format) const
{
    const QSqlDatabase db = m_ctx.db();
    const QString name = settings.defaultFormat();
    if (name.trimmed().isEmpty())
        return Status::failure(
            QStringLiteral("系统设置中没有默认的送货单格式，无法直接打印，送货单没有保存。\n"
                           "请先在“送货单设置”中选择格式并设为默认打印。"));
    QSqlQuery q(db);
    if (Status s = sql::exec(
            q,
            QStringLiteral("SELECT bc FROM bbmc WHERE LOWER(报表名称) = LOWER(:name) ORDER BY 编号") +
                SqlDialect::of(db).limit(1),
            {{QStringLiteral(":name"), name}});
        !s)
        return s;
    if (!q.next())
        return Status::failure(QStringLiteral("默认送货单格式“%1”不存在，无法直接打印，送货单没有保存。\n"
                                              "请在“送货单设置”中重新设定默认打印格式。")
                                   .arg(name));
    if (q.value(0).toByteArray().isEmpty())
        return Status::failure(QStringLiteral("默认送货单格式“%1”是空的报表，无法直接打印，送货单没有保存。\n"
                                              "请在“送货单设置”中重新设定默认打印格式。")
                                   .arg(name));
    *format = name;
    return Status::success();
}

// What one save has read and decided so far, handed from step to step.
struct IssueService::Draft {
    Mode mode;
    const IssueRequest &request;
    SettingsRecord settings;
    QString format; // the default format, for a direct print
    QSqlRecord customer;
    QVariant received;
    std::vector<DeliveredLine> lines;
    QString number;
    double total = 0;
    QString capitals;
    double owed = 0;
};

Result<IssueOutcome> IssueService::issue(Mode mode, const IssueRequest &request)
{
    const QSqlDatabase db = m_ctx.db();
    Draft draft{mode, request, SettingsRecord::load(db), {}, {}, {}, {}, {}, 0, {}, 0};
    if (Status s = checkRequest(draft); !s)
        return s;

    Transaction tx(db);
    if (!tx.active())
        return tx.failure(QStringLiteral("开始保存送货单"));
    // First, so that a takeover waits for this save or this save sees the takeover.
    if (Status s = WorkingListHold(m_ctx).claim(request.customerId, NotHeld); !s)
        return s;

    const NoteNumbering numbering(m_ctx, draft.settings);
    auto checked = numbering.check(request.shownNumber);
    if (!checked)
        return checked.status();
    if (Status s = readDeliveredLines(draft); !s)
        return s;
    if (Status s = takeFreeNumber(numbering, checked.value(), draft); !s)
        return abandoned(s);
    QString change;
    if (draft.number != request.shownNumber.trimmed()) {
        auto shownTaken =
            sql::scalar(db, NumberTaken, {{QStringLiteral(":no"), request.shownNumber.trimmed()}});
        if (!shownTaken)
            return abandoned(shownTaken.status());
        change = numberChange(request.shownNumber, draft.number, shownTaken.value().toInt() > 0);
    }
    if (mode != Mode::Later)
        if (Status s = moveStockAndOrders(draft); !s)
            return abandoned(s);
    if (Status s = computeAmounts(draft); !s)
        return abandoned(s);

    IssueOutcome out;
    out.number = draft.number;
    out.status = mode == Mode::Later ? NotPrinted : Printed;
    NotePrintJob job;
    NotePrintData printData;
    if (mode != Mode::Later)
        if (Status s = preparePrint(draft, &job, &printData); !s)
            return abandoned(s);
    if (Status s = storeNote(draft, out.status); !s)
        return abandoned(s);
    if (Status s =
            auditlog::record(m_ctx, auditlog::Kind::NoteIssued, draft.number,
                             QStringLiteral("客户: %1；总金额: %2；状态: %3")
                                 .arg(request.customerName, auditlog::valueText(draft.total), out.status));
        !s)
        return abandoned(s);

    auto next = numbering.takeNumber();
    if (!next)
        return abandoned(next.status());
    out.nextNumber = next.value();
    if (Status s = clearWorkingSet(draft); !s)
        return abandoned(s);

    if (!tx.commit())
        return abandoned(tx.failure(QStringLiteral("保存送货单")));
    if (mode == Mode::Later) {
        out.message = savedMessage(draft.number, change);
        return out;
    }

    const NotePrinter::Reply reply = m_printer->print(job, printData);
    out.printed = reply.outcome;
    // The note went to paper: every later print of it is a reprint.
    if (reply.outcome == NotePrinter::Outcome::Printed)
        if (const Result<int> counted = noteprintlog::recordAlone(m_ctx, draft.number); !counted)
            out.message = QStringLiteral("送货单 %1%2 已打印，但打印次数没有记下：%3")
                              .arg(draft.number, change, counted.error());
    if (reply.outcome == NotePrinter::Outcome::Failed ||
        (mode == Mode::Direct && reply.outcome != NotePrinter::Outcome::Printed))
        out.message = printFailed(draft.number, change, reply.error);
    // A printed note needs no word, unless it went out under another number than the one shown.
    if (out.message.isEmpty() && !change.isEmpty())
        out.message = savedMessage(draft.number, change);
    return out;
}

// Everything that can be refused is refused before the first write.
Status IssueService::checkRequest(Draft &draft) const
{
    const IssueRequest &request = draft.request;
    if (request.customerName.trimmed().isEmpty())
        return Status::failure(QStringLiteral("请先选择客户。"));
    if (!request.noteDate.isValid())
        return Status::failure(QStringLiteral("送货日期不正确，送货单没有保存。"));
    auto received = amountOf(request.receivedText, QStringLiteral("本单已收款"));
    if (!received)
        return received.status();
    draft.received = received.value();
    if (draft.mode == Mode::Direct)
        if (Status s = checkDefaultFormat(draft.settings, &draft.format); !s)
            return s;
    if (draft.mode != Mode::Later && !m_printer)
        return Status::failure(QStringLiteral("没有可用的打印功能，送货单没有保存。"));

    QSqlQuery header(m_ctx.db());
    if (Status s = sql::exec(header, QStringLiteral("SELECT * FROM cust WHERE psid = :psid"),
                             {{QStringLiteral(":psid"), request.customerId}});
        !s)
        return s;
    if (!header.next())
        return Status::failure(QStringLiteral("找不到客户“%1”，送货单没有保存。").arg(request.customerName));
    draft.customer = header.record();
    return Status::success();
}

Status IssueService::readDeliveredLines(Draft &draft) const
{
    QSqlQuery q(m_ctx.db());
    if (Status s = sql::exec(q, DeliveredLines, {{QStringLiteral(":kmc"), draft.request.customerName}}); !s)
        return abandoned(s);
    while (q.next())
        draft.lines.push_back({q.value(1).toString(), q.value(2), q.value(3), q.value(4), q.value(5)});
    if (draft.lines.empty())
        return Status::failure(NoQuantity);
    return Status::success();
}

// The number must be new in shd: a taken one moves the counter on to the next free number.
Status IssueService::takeFreeNumber(const NoteNumbering &numbering, const NoteNumbering::Checked &checked,
                                    Draft &draft) const
{
    QString number = checked.number;
    qint64 sequence = checked.counter;
    for (;;) {
        auto taken = sql::scalar(m_ctx.db(), NumberTaken, {{QStringLiteral(":no"), number}});
        if (!taken)
            return taken.status();
        if (taken.value().toInt() == 0)
            break;
        ++sequence;
        number = checked.base + NoteNumbering::sequenceText(sequence);
    }
    if (sequence != checked.counter)
        if (Status s = numbering.setCounter(sequence); !s)
            return s;
    draft.number = number;
    return Status::success();
}

// A printed note takes its stock (a preview counts the loose pieces too) and moves the order lines
// it was picked from, as the first print of a note stored for later does.
Status IssueService::moveStockAndOrders(const Draft &draft) const
{
    QList<notestock::Line> moves;
    for (const DeliveredLine &line : draft.lines) {
        const double sl = draft.mode == Mode::Preview ? stockQuantity(line.quantity, line.loose, line.perUnit)
                                                      : sql::num(line.quantity);
        moves.append({line.code, sl, sql::num(line.quantity), line.orderLine});
    }
    return notestock::take(m_ctx.db(), moves);
}

// The amounts the note stores come from its own lines, whatever the entry tab showed.
Status IssueService::computeAmounts(Draft &draft) const
{
    auto total =
        sql::scalar(m_ctx.db(), WorkingTotal, {{QStringLiteral(":kmc"), draft.request.customerName}});
    if (!total)
        return total.status();
    draft.total = rounding::roundTo(sql::num(total.value()), 4);
    draft.capitals = WorkingLinesService::capitalsText(draft.total);
    draft.owed = WorkingLinesService::owedFor(draft.total, draft.received);
    return Status::success();
}

// What the printer gets after the commit, read now: storing the note clears the working quantities
// and the customer's amounts.
Status IssueService::preparePrint(const Draft &draft, NotePrintJob *job, NotePrintData *printData) const
{
    job->kind = draft.mode == Mode::Direct ? NotePrintJob::Kind::Direct : NotePrintJob::Kind::Preview;
    job->format = draft.format;
    job->number = draft.number;
    job->date = draft.request.noteDate;
    job->dateText = datetext::noteDate(draft.request.noteDate);
    job->customerId = draft.request.customerId;
    job->customerName = draft.request.customerName;
    job->capitals = draft.capitals;
    job->total = draft.total;
    auto data = NotePrintData::newNote(m_ctx, *job, &draft.settings);
    if (!data)
        return data.status();
    *printData = data.value();
    // A note stored as printed brings its new products into the product list, whether or not
    // the clerk sends the preview to the printer: its stock has been counted out already.
    return customerpricememory::AppendNewProducts(m_ctx.db(), draft.request.customerName,
                                                  draft.settings.flag(QStringLiteral("是否追加")));
}

Status IssueService::storeNote(const Draft &draft, const QString &status) const
{
    const QSqlDatabase db = m_ctx.db();
    auto text = [&](const char *column) { return draft.customer.value(QString::fromUtf8(column)); };
    const sql::Binds note{
        {QStringLiteral(":no"), draft.number},
        {QStringLiteral(":kmc"), draft.request.customerName},
        {QStringLiteral(":shdz"), text("送货地址")},
        {QStringLiteral(":lxdh"), text("联系电话")},
        {QStringLiteral(":shcp"), text("送货车牌")},
        {QStringLiteral(":kpfs"), text("开票方式")},
        {QStringLiteral(":fhfs"), text("发货方式")},
        {QStringLiteral(":bz"), text("备注")},
        {QStringLiteral(":ywy"), text("业务员")},
        {QStringLiteral(":skfs"), text("收款方式")},
        {QStringLiteral(":khbh"), text("客户编号")},
        {QStringLiteral(":ddno"), text("订单号码")},
        {QStringLiteral(":lxr"), text("联系人")},
        {QStringLiteral(":sj"), text("手机")},
        {QStringLiteral(":lrry"), m_ctx.account.name},
        {QStringLiteral(":lrsj"), m_ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral(":rq2"), datetext::iso(draft.request.noteDate)},
        {QStringLiteral(":rq"), datetext::noteDate(draft.request.noteDate)},
        {QStringLiteral(":zje"), draft.total},
        {QStringLiteral(":zt"), status},
        {QStringLiteral(":dxje"), draft.capitals},
        {QStringLiteral(":ysje"), draft.received},
        {QStringLiteral(":qkje"), draft.owed},
    };
    if (Status s = sql::run(db, InsertNote, note); !s)
        return s;
    return sql::run(
        db, InsertNoteLines,
        {{QStringLiteral(":no"), draft.number}, {QStringLiteral(":kmc"), draft.request.customerName}});
}

// The customer's prices are remembered and the working set is cleared (or deleted) for the next note.
Status IssueService::clearWorkingSet(const Draft &draft) const
{
    const QSqlDatabase db = m_ctx.db();
    if (Status s = customerpricememory::RememberCustomerPrices(
            db, draft.request.customerName, draft.customer.value(QStringLiteral("客户编号")).toString());
        !s)
        return s;
    const sql::Binds clearBinds{{QStringLiteral(":kfmc"), draft.request.customerName}};
    if (Status s = sql::run(db, ClearAmounts, clearBinds); !s)
        return s;
    if (Status s = sql::run(db, ClearQuantities, clearBinds); !s)
        return s;
    if (draft.settings.flag(QStringLiteral("是否删除")))
        return sql::run(db, DeleteWorkingSet, clearBinds);
    return Status::success();
}
