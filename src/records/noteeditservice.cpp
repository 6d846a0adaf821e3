/*
 * Edits stored delivery notes: the header's editable fields and totals, single lines, and a copy
 * of a whole note under a new number. Line deletes, line saves and header saves each run in one
 * transaction that moves the note's stamp first, then do their checks and writes, then record an
 * audit entry. A fault inside rolls back and ends with a failure. Line saves work out amounts the
 * entry screen's way. Header saves sum the lines again to write 总金额, 大写金额 and 欠款金额. A copy
 * duplicates the header and lines with INSERT…SELECT and moves the note counter on.
 */
#include "records/noteeditservice.h"

#include "platform/sql/sqldialect.h"

#include "entry/linecalculator.h"
#include "platform/core/capitals.h"
#include "platform/core/datetext.h"
#include "platform/core/numbertext.h"
#include "platform/core/rounding.h"
#include "records/notecounter.h"
#include "records/notestamp.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/sqlutil.h"
#include "store/tablerowwriter.h"
#include "store/transaction.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

// The one status under which a line may be added, edited or deleted, and the status every copy
// starts in.
const QString Unprinted = QStringLiteral("未打印");
// Shared by confirmationForDeleteLine and deleteLine, so both refuse with the same words.
const QString DeleteLineRefusal = QStringLiteral("送货单记录不是未打印状态，不能删除资料!");

// What the log tells of a line added or deleted.
QString lineText(const QVariantMap &line)
{
    // Only these five columns go into the log; a column the line lacks is inserted as an invalid
    // QVariant. They are listed as changes from an empty map.
    QVariantMap shown;
    for (const char *column : {"商品编号", "名称", "数量", "售价", "金额"})
        shown.insert(QString::fromUtf8(column), line.value(QString::fromUtf8(column)));
    return auditlog::changes({}, shown);
}

// Gives no value for text that does not parse as a number; owed and save rely on this.
std::optional<double> number(const QString &text)
{
    return numbertext::parse(text);
}

// The header columns a copy takes over. 送货单号 and 状态 are left out because copy supplies the new
// number and 未打印 itself.
const QStringList HeaderCopyColumns{
    QStringLiteral("客户名称"), QStringLiteral("送货地址"), QStringLiteral("联系电话"),
    QStringLiteral("送货车牌"), QStringLiteral("开单人员"), QStringLiteral("备注"),
    QStringLiteral("业务员"),   QStringLiteral("录入人员"), QStringLiteral("录入时间"),
    QStringLiteral("签回人员"), QStringLiteral("签回时间"), QStringLiteral("总金额"),
    QStringLiteral("其它1"),    QStringLiteral("其它2"),    QStringLiteral("其它3"),
    QStringLiteral("大写金额"), QStringLiteral("日期"),     QStringLiteral("日期2"),
    QStringLiteral("发货方式"), QStringLiteral("收款方式"), QStringLiteral("客户编号"),
    QStringLiteral("采购单号"), QStringLiteral("联系人"),   QStringLiteral("订单号码"),
    QStringLiteral("预存金额"), QStringLiteral("手机"),     QStringLiteral("开票方式"),
    QStringLiteral("已收金额"), QStringLiteral("欠款金额")};

// id is among them, so copied lines keep their ids. 送货单号 is left out and replaced by the new
// number.
const QStringList LineCopyColumns{
    QStringLiteral("id"),       QStringLiteral("商品编号"), QStringLiteral("名称"),
    QStringLiteral("规格型号"), QStringLiteral("产地"),     QStringLiteral("单位"),
    QStringLiteral("数量"),     QStringLiteral("售价"),     QStringLiteral("金额"),
    QStringLiteral("备注"),     QStringLiteral("客户名称"), QStringLiteral("类别"),
    QStringLiteral("折扣"),     QStringLiteral("条码"),     QStringLiteral("散数"),
    QStringLiteral("散数单价"), QStringLiteral("其它1"),    QStringLiteral("其它2"),
    QStringLiteral("其它3"),    QStringLiteral("税率"),     QStringLiteral("含税单价"),
    QStringLiteral("税额"),     QStringLiteral("单位数量"), QStringLiteral("散数单位"),
    QStringLiteral("采购单号"), QStringLiteral("长"),       QStringLiteral("宽"),
    QStringLiteral("高"),       QStringLiteral("参数1"),    QStringLiteral("参数2"),
    QStringLiteral("平方价"),   QStringLiteral("面积"),     QStringLiteral("单据编号"),
    QStringLiteral("订单行号")};

} // namespace

// The lambda holds its own copy of the database handle, so it does not need the context when it
// runs.
NoteEditService::NoteEditService(const AppContext &ctx) : m_ctx(ctx)
{
    // A carton line is worked out as the entry screen does, with the line's own 参数1 and 参数2
    // standing in for the customer's and its 客户名称 left as it is.
    m_recompute = [db = ctx.db()](QVariantMap &line) {
        const CustomerAllowances own{sql::num(line.value(QStringLiteral("参数1"))),
                                     sql::num(line.value(QStringLiteral("参数2")))};
        return LineCalculator(db).recompute(line, line.value(QStringLiteral("客户名称")).toString(), own);
    };
}

Status NoteEditService::recomputeLine(QVariantMap &line) const
{
    // A line with no 类别 skips LineCalculator. When ComputeLineAmount gives no value, 金额 is left as
    // it was, and the method still succeeds.
    if (line.value(QStringLiteral("类别")).toString().isEmpty()) {
        // Without a category the line still follows the amount rule of the entry screen: a
        // changed quantity or price must not leave the old amount to be stored and printed.
        if (auto amount = ComputeLineAmount(sql::num(line.value(QStringLiteral("平方价"))),
                                            sql::num(line.value(QStringLiteral("数量"))),
                                            sql::num(line.value(QStringLiteral("单位数量")))))
            line.insert(QStringLiteral("金额"), *amount);
        return Status::success();
    }
    // A line with a category goes through m_recompute; if that function is empty, the line is left
    // unchanged.
    return m_recompute ? m_recompute(line) : Status::success();
}

// save refuses any header key outside this list before it opens a transaction.
QStringList NoteEditService::editableColumns()
{
    // 送货单号 is not among them: the lines are stored under the number, so it stays as issued.
    return {QStringLiteral("客户编号"), QStringLiteral("送货地址"), QStringLiteral("联系电话"),
            QStringLiteral("手机"),     QStringLiteral("备注"),     QStringLiteral("送货车牌"),
            QStringLiteral("开票方式"), QStringLiteral("联系人"),   QStringLiteral("发货方式"),
            QStringLiteral("收款方式"), QStringLiteral("业务员"),   QStringLiteral("订单号码")};
}

// Both date columns are written together: 日期 in the note's date text and 日期2 as ISO.
QVariantMap NoteEditService::dateColumns(const QDate &date)
{
    return {{QStringLiteral("日期"), datetext::noteDate(date)},
            {QStringLiteral("日期2"), datetext::iso(date)}};
}

Result<double> NoteEditService::owed(double linesSum, const QString &receivedText)
{
    // Blank or whitespace-only received text counts as nothing received, so the owed amount is the
    // line sum rounded to cents.
    if (receivedText.trimmed().isEmpty())
        return rounding::roundCents(linesSum);
    const auto received = number(receivedText);
    if (!received)
        return Status::failure(QStringLiteral("已收金额“%1”不是有效的数字，请输入金额，例如 100.50。")
                                   .arg(receivedText.trimmed()));
    // For example, a line sum of 120.456 with "20" received gives roundCents(100.456), which is
    // 100.46.
    return rounding::roundCents(linesSum - *received);
}

Status NoteEditService::requireUnprinted(const QString &noteNo, const QString &refusal) const
{
    // An invalid scalar means no header row. That case gets the "no longer exists" message rather
    // than the caller's refusal, and a query fault is passed on unchanged.
    auto status = sql::scalar(m_ctx.db(), QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :sno"),
                              {{QStringLiteral(":sno"), noteNo}});
    if (!status)
        return status.status();
    if (!status.value().isValid())
        return Status::failure(QStringLiteral("送货单“%1”已不存在。").arg(noteNo));
    if (status.value().toString() != Unprinted)
        return Status::failure(refusal);
    return Status::success();
}

// This wrapper and the two below differ only in the refusal text given to requireUnprinted.
Status NoteEditService::beginModify(const QString &noteNo) const
{
    return requireUnprinted(noteNo, QStringLiteral("送货单记录不是未打印状态，不能修改资料!"));
}

Status NoteEditService::canAddLine(const QString &noteNo) const
{
    return requireUnprinted(noteNo, QStringLiteral("送货单记录不是未打印状态，不能增加资料!"));
}

Status NoteEditService::canEditLine(const QString &noteNo) const
{
    return requireUnprinted(noteNo, QStringLiteral("送货单不是未打印状态，不能再修改!"));
}

Result<Question> NoteEditService::confirmationForDeleteLine(const QString &noteNo) const
{
    // Checked before the question is asked; deleteLine checks again inside its transaction, since
    // the status can change while the question is open.
    if (Status s = requireUnprinted(noteNo, DeleteLineRefusal); !s)
        return s;
    return Question{QStringLiteral("信息"), QStringLiteral("您真的要删除这个记录吗?")};
}

Status NoteEditService::stamp(const QString &noteNo, std::optional<qint64> seen) const
{
    // With a version the caller read, the stamp is claimed against it. Without one, the stamp
    // terms are set with no version check.
    if (seen)
        return notestamp::claim(m_ctx, noteNo, *seen);
    QVariantMap binds = notestamp::binds(m_ctx);
    binds.insert(QStringLiteral(":sno"), noteNo);
    return sql::run(m_ctx.db(),
                    QStringLiteral("UPDATE shd SET %1 WHERE 送货单号 = :sno").arg(notestamp::setTerms()),
                    binds);
}

Result<qint64> NoteEditService::storedVersion(const QString &noteNo) const
{
    return notestamp::version(m_ctx, noteNo);
}

Status NoteEditService::deleteLine(const QString &noteNo, int lineId, std::optional<qint64> seen)
{
    const QString what = QStringLiteral("删除送货单明细");
    Transaction t(m_ctx.db());
    if (!t.active())
        return t.failure(what);
    // Stamping comes before the status check, so the 未打印 test reads the header after this
    // transaction has already written it.
    if (Status s = stamp(noteNo, seen); !s)
        return s;
    if (Status s = requireUnprinted(noteNo, DeleteLineRefusal); !s)
        return s;
    // The row is read before deletion only for the log text.
    const auto deleted =
        sql::rows(m_ctx.db(), QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :sno AND id = :id"),
                  {{QStringLiteral(":sno"), noteNo}, {QStringLiteral(":id"), lineId}});
    if (!deleted)
        return rolledBack(what, deleted.status());
    if (Status s =
            sql::run(m_ctx.db(), QStringLiteral("DELETE FROM shdsp WHERE 送货单号 = :sno AND id = :id"),
                     {{QStringLiteral(":sno"), noteNo}, {QStringLiteral(":id"), lineId}});
        !s)
        return rolledBack(what, s);
    // A line id that does not exist deletes nothing and logs nothing, and the call still commits
    // and reports success.
    if (!deleted.value().isEmpty())
        if (Status s = auditlog::record(
                m_ctx, auditlog::Kind::NoteModified, noteNo,
                QStringLiteral("删除明细第%1行：%2").arg(lineId).arg(lineText(deleted.value().first())));
            !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return Status::success();
}

Result<QVariantMap> NoteEditService::header(const QString &noteNo) const
{
    QSqlQuery q(m_ctx.db());
    // The dialect's streaming setting is applied before exec. The first row comes back keyed by
    // column name, and save uses it as the before-image for the audit diff.
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :dh"),
                             {{QStringLiteral(":dh"), noteNo}});
        !s)
        return s;
    if (!q.next())
        return Status::failure(QStringLiteral("送货单“%1”已不存在。").arg(noteNo));
    const QSqlRecord r = q.record();
    QVariantMap row;
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i), r.value(i));
    return row;
}

Result<double> NoteEditService::linesSum(const QString &noteNo) const
{
    // COALESCE counts a line whose 金额 is NULL as 0 in the sum.
    auto sum = sql::scalar(m_ctx.db(),
                           QStringLiteral("SELECT SUM(COALESCE(金额, 0)) FROM shdsp WHERE 送货单号 = :sno"),
                           {{QStringLiteral(":sno"), noteNo}});
    if (!sum)
        return sum.status();
    return sql::num(sum.value());
}

Result<QVariantMap> NoteEditService::saveLine(const QString &noteNo, QVariantMap line,
                                              std::optional<qint64> seen)
{
    const QSqlDatabase db = m_ctx.db();
    const QString what = QStringLiteral("保存送货单明细");
    // The row is checked by TableRowWriter before the transaction opens, so a refused line never
    // stamps the note.
    const Result<QVariantMap> checked =
        TableRowWriter(db, QStringLiteral("shdsp"), QStringLiteral("id")).checked(line);
    if (!checked)
        return checked.status();
    line = checked.value();
    // The stamp moves first: on the server it locks the note's header, so the stored line read
    // below and the new line id are this clerk's alone until the write ends.
    Transaction t(db);
    if (!t.active())
        return t.failure(what);
    if (Status s = stamp(noteNo, seen); !s)
        return s;
    // The note number comes from noteNo alone; any 送货单号 in the line is dropped and added back only
    // in the returned map.
    line.remove(QStringLiteral("送货单号"));
    // A line is new when it has no id or a null id.
    const bool isNew = !line.contains(QStringLiteral("id")) || line.value(QStringLiteral("id")).isNull();
    QVariantMap storedLine;
    if (!isNew) {
        // The formula needs the whole line, not only the cells the user changed.
        QSqlQuery stored(db);
        if (Status s =
                sql::exec(stored, QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :sno AND id = :id"),
                          {{QStringLiteral(":sno"), noteNo}, {QStringLiteral(":id"), line.value("id")}});
            !s)
            return s;
        // Columns the caller did not send are filled from the stored row, apart from 送货单号.
        // storedLine keeps the full stored row as the audit before-image. If no row matches, the
        // line stays as sent.
        if (stored.next()) {
            const QSqlRecord r = stored.record();
            for (int i = 0; i < r.count(); ++i) {
                storedLine.insert(r.fieldName(i), r.value(i));
                if (!line.contains(r.fieldName(i)) && r.fieldName(i) != QStringLiteral("送货单号"))
                    line.insert(r.fieldName(i), r.value(i));
            }
        }
    }
    if (Status s = recomputeLine(line); !s)
        return s;

    // Column names come from the grid; only real columns of shdsp reach the statement.
    const QSqlRecord columns = SqlDialect::tableRecord(db, QStringLiteral("shdsp"));
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        if (!columns.contains(it.key()))
            return Status::failure(QStringLiteral("送货单明细没有“%1”这一栏。").arg(it.key()));

    if (isNew) {
        // The new id is one past this note's highest line id. A note with no lines gives a NULL
        // MAX, which toInt turns into 0, so the first line gets id 1.
        auto last = sql::scalar(db, QStringLiteral("SELECT MAX(id) FROM shdsp WHERE 送货单号 = :sno"),
                                {{QStringLiteral(":sno"), noteNo}});
        if (!last)
            return last.status();
        line.insert(QStringLiteral("id"), last.value().toInt() + 1);
    }

    // Values are bound as :c0, :c1… in the map's key order. id is bound twice: once as its :cN for
    // the SET or VALUES, and once as :id for the UPDATE's WHERE.
    QStringList names, params, sets;
    QVariantMap binds{{QStringLiteral(":sno"), noteNo}};
    int i = 0;
    for (auto it = line.cbegin(); it != line.cend(); ++it, ++i) {
        const QString p = QStringLiteral(":c%1").arg(i);
        binds.insert(p, it.value());
        if (it.key() == QLatin1String("id"))
            binds.insert(QStringLiteral(":id"), it.value());
        names << it.key();
        params << p;
        sets << it.key() + QStringLiteral(" = ") + p;
    }
    Status s = isNew ? sql::run(db,
                                QStringLiteral("INSERT INTO shdsp (送货单号, %1) VALUES (:sno, %2)")
                                    .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                                binds)
                     : sql::run(db,
                                QStringLiteral("UPDATE shdsp SET %1 WHERE 送货单号 = :sno AND id = :id")
                                    .arg(sets.join(QStringLiteral(", "))),
                                binds);
    // A new line is logged with its five summary columns. An existing line is logged as the diff
    // between the stored and the saved values, and an empty diff writes no log entry.
    const QString changed =
        isNew ? QStringLiteral("增加明细第%1行：%2").arg(line.value("id").toInt()).arg(lineText(line))
              : auditlog::changes(storedLine, line);
    if (s && !changed.isEmpty())
        s = auditlog::record(
            m_ctx, auditlog::Kind::NoteModified, noteNo,
            isNew ? changed : QStringLiteral("明细第%1行：%2").arg(line.value("id").toInt()).arg(changed));
    if (!s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    line.insert(QStringLiteral("送货单号"), noteNo);
    return line;
}

Result<NoteEditService::Totals> NoteEditService::save(const QString &noteNo, const HeaderEdit &edit)
{
    // Checking the keys and parsing the received text with owed(0, …) refuses bad input before any
    // transaction starts.
    const QStringList editable = editableColumns();
    for (auto it = edit.fields.cbegin(); it != edit.fields.cend(); ++it)
        if (!editable.contains(it.key()))
            return Status::failure(QStringLiteral("送货单的“%1”不能在这里修改。").arg(it.key()));
    // A received text that is no number is refused before the transaction begins.
    if (Result<double> typed = owed(0, edit.received); !typed)
        return typed.status();

    const QSqlDatabase db = m_ctx.db();
    const QString what = QStringLiteral("保存送货单");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);

    // A save on the stamp the form read locks the header first, so that the lines summed below
    // cannot change underneath before the totals are written.
    if (edit.seen) {
        if (Status s = notestamp::claim(m_ctx, noteNo, *edit.seen); !s)
            return s;
    }
    // The lines are summed inside the transaction, after the stamp claim.
    auto sum = linesSum(noteNo);
    if (!sum)
        return rolledBack(what, sum.status());
    auto owedAmount = owed(sum.value(), edit.received);
    if (!owedAmount)
        return owedAmount.status();

    Totals totals;
    totals.linesSum = sum.value();
    totals.total = rounding::roundCents(sum.value());
    // 总金额 is the sum rounded to cents, while the capitals text is built from the unrounded sum
    // with "人民币" in front.
    totals.capitals = QStringLiteral("人民币") + AmountToCapitals(sum.value());
    totals.owed = owedAmount.value();

    QVariantMap columns = edit.fields;
    if (edit.date)
        columns.insert(dateColumns(*edit.date));
    const auto received = number(edit.received);
    // Text that does not parse is stored as NULL in 已收金额; non-empty text that is not a number was
    // already refused above.
    columns.insert(QStringLiteral("已收金额"), received ? QVariant(*received) : QVariant());
    columns.insert(QStringLiteral("总金额"), totals.total);
    columns.insert(QStringLiteral("大写金额"), totals.capitals);
    columns.insert(QStringLiteral("欠款金额"), totals.owed);

    // The before-image is read after the claim, so the audit diff compares against the header as
    // locked.
    const Result<QVariantMap> before = header(noteNo);
    if (!before)
        return rolledBack(what, before.status());

    QStringList sets;
    QVariantMap binds{{QStringLiteral(":sno"), noteNo}};
    int i = 0;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
        const QString p = QStringLiteral(":h%1").arg(i);
        sets << it.key() + QStringLiteral(" = ") + p;
        binds.insert(p, it.value());
    }
    // Without a version to claim, the stamp terms go into this same UPDATE, so the stamp moves
    // only when the header is written.
    if (!edit.seen) {
        sets << notestamp::setTerms();
        binds.insert(notestamp::binds(m_ctx));
    }
    QSqlQuery q(db);
    if (Status s = sql::exec(
            q, QStringLiteral("UPDATE shd SET %1 WHERE 送货单号 = :sno").arg(sets.join(QStringLiteral(", "))),
            binds);
        !s)
        return rolledBack(what, s);
    // No affected row means the note was deleted in the meantime.
    if (q.numRowsAffected() != 1)
        return Status::failure(QStringLiteral("送货单“%1”已不存在，没有保存。").arg(noteNo));
    // Only the columns written here are compared, so changes elsewhere in the header do not reach
    // the log.
    if (const QString changed = auditlog::changes(before.value(), columns); !changed.isEmpty())
        if (Status s = auditlog::record(m_ctx, auditlog::Kind::NoteModified, noteNo, changed); !s)
            return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return totals;
}

Question NoteEditService::confirmationForCopy()
{
    return {QStringLiteral("信息"), QStringLiteral("您是否确定要复制当前送货单记录吗?")};
}

Result<QString> NoteEditService::copy(const QString &sourceNo, const QString &newNo)
{
    // An empty source number does nothing and returns an empty message.
    if (sourceNo.isEmpty())
        return QString();
    const QString number = newNo.trimmed();
    if (number.isEmpty())
        return Status::failure(QStringLiteral("没有新的送货单号，不能复制送货单。"));

    const QSqlDatabase db = m_ctx.db();
    const QString what = QStringLiteral("复制送货单");
    Transaction t(db);
    if (!t.active())
        return t.failure(what);

    // The new number must be unused in shd. The check runs inside the transaction that inserts it.
    auto taken = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = :n"),
                             {{QStringLiteral(":n"), number}});
    if (!taken)
        return rolledBack(what, taken.status());
    if (taken.value().toInt() > 0)
        return Status::failure(
            QStringLiteral("送货单号“%1”已经被使用，不能复制。请检查送货单号设置。").arg(number));

    const QVariantMap binds{{QStringLiteral(":n"), number},
                            {QStringLiteral(":zt"), Unprinted},
                            {QStringLiteral(":sno"), sourceNo}};
    QSqlQuery header(db);
    if (Status s =
            sql::exec(header,
                      QStringLiteral("INSERT INTO shd (送货单号, 状态, %1) SELECT :n, :zt, %1 FROM shd "
                                     "WHERE 送货单号 = :sno")
                          .arg(HeaderCopyColumns.join(QStringLiteral(", "))),
                      binds);
        !s)
        return rolledBack(what, s);
    // Zero inserted header rows means the source note is gone. Any line inserts never run in that
    // case.
    if (header.numRowsAffected() != 1)
        return Status::failure(QStringLiteral("送货单“%1”已不存在，不能复制。").arg(sourceNo));
    if (Status s = sql::run(db,
                            QStringLiteral("INSERT INTO shdsp (送货单号, %1) SELECT :n, %1 FROM shdsp "
                                           "WHERE 送货单号 = :sno ORDER BY id")
                                .arg(LineCopyColumns.join(QStringLiteral(", "))),
                            {{QStringLiteral(":n"), number}, {QStringLiteral(":sno"), sourceNo}});
        !s)
        return rolledBack(what, s);
    // The counter moves on only after both inserts, inside the same transaction, so a failed copy
    // leaves it where it was.
    if (Status s = notecounter::advance(db); !s)
        return rolledBack(what, s);
    // The log entry goes under the new number and names the source.
    if (Status s = auditlog::record(m_ctx, auditlog::Kind::NoteCopied, number,
                                    QStringLiteral("复制自 %1").arg(sourceNo));
        !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    return QStringLiteral("送货单记录已复制");
}
