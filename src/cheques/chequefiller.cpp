/*
 * Turns one cheque's stored columns into the texts of a cheque template's named memos and writes
 * them in. memoTexts builds the map from memo name to text, with the counterfoil memos only when
 * `stub` is set. missingMemos checks a template against BodyMemos, plus StubMemos for a stub
 * layout. fill refuses before writing anything when a memo is absent, while fillPresent writes
 * whatever it finds and reports the rest.
 */
#include "cheques/chequefiller.h"

#include "cheques/chequenumerals.h"
#include "platform/report/expressionevaluator.h"
#include "platform/report/report.h"
#include "platform/report/reporttemplate.h"

// Eleven names; missingMemos demands exactly these in every layout, so a name added here also
// needs a text in memoTexts, or fill will insist on a memo it never writes.
const QStringList ChequeFiller::BodyMemos = {
    QStringLiteral("yxmc"), QStringLiteral("yyd"),   QStringLiteral("mmd"), QStringLiteral("ddd"),
    QStringLiteral("fkh"),  QStringLiteral("cprzh"), QStringLiteral("skr"), QStringLiteral("jedx"),
    QStringLiteral("jexx"), QStringLiteral("yt"),    QStringLiteral("mm")};

// Twelve names, checked and filled only when `stub` is true.
const QStringList ChequeFiller::StubMemos = {
    QStringLiteral("cgyx"), QStringLiteral("fjxx1"), QStringLiteral("fjxx2"), QStringLiteral("fjxx3"),
    QStringLiteral("yyx"),  QStringLiteral("mmx"),   QStringLiteral("ddx"),   QStringLiteral("cskr"),
    QStringLiteral("cje"),  QStringLiteral("cyt"),   QStringLiteral("zg"),    QStringLiteral("hj")};

const QList<ChequeLayout> &ChequeFiller::layouts()
{
    // A function-local static is built once, on the first call; layout() hands out pointers into
    // it, which stay valid because the list is never changed.
    static const QList<ChequeLayout> all = {
        {QStringLiteral("支票打印(横打)"), QStringLiteral("横打"), true, false},
        {QStringLiteral("支票打印(纵打)"), QStringLiteral("纵打"), true, true},
        {QStringLiteral("无存根支票打印(横打)"), QStringLiteral("无存根横打"), false, false},
        {QStringLiteral("无存根支票打印(纵打)"), QStringLiteral("无存根纵打"), false, true}};
    return all;
}

const ChequeLayout *ChequeFiller::layout(const QString &templateName)
{
    // Exact match on the template name; any name outside the four gives null.
    for (const ChequeLayout &l : layouts())
        if (l.templateName == templateName)
            return &l;
    return nullptr;
}

QMap<QString, QString> ChequeFiller::memoTexts(const QVariantMap &cheque, const QString &freeText, bool stub)
{
    // A column missing from `cheque` reads as an empty string, so its box prints blank instead of
    // failing.
    const auto text = [&](const char *field) { return cheque.value(QString::fromUtf8(field)).toString(); };
    // Kept as a QVariant: chequenumerals gives empty words and digits for a null or blank amount.
    const QVariant amount = cheque.value(QStringLiteral("金额小写"));
    const QString currency = text("币别");
    QMap<QString, QString> out;
    out.insert(QStringLiteral("yxmc"), text("银行名称"));
    out.insert(QStringLiteral("yyd"), text("日期年大"));
    out.insert(QStringLiteral("mmd"), text("日期月大"));
    out.insert(QStringLiteral("ddd"), text("日期日大"));
    out.insert(QStringLiteral("fkh"), text("付款行名称"));
    out.insert(QStringLiteral("cprzh"), text("出票人帐号"));
    out.insert(QStringLiteral("skr"), text("收款人"));
    // The words are made from the amount here, not taken from the stored column: words and digits
    // on one cheque must never disagree.
    out.insert(QStringLiteral("jedx"), chequenumerals::amountWords(amount));
    // Empty when 币别 is not one of the four currencies currencySign knows, so jexx then prints
    // blank.
    out.insert(QStringLiteral("jexx"), chequenumerals::digitString(amount, currency).trimmed());
    out.insert(QStringLiteral("yt"), text("用途"));
    out.insert(QStringLiteral("mm"), freeText);
    // Without a stub these texts are not produced, so fillPresent leaves any counterfoil memo such
    // a template happens to have untouched.
    if (stub) {
        out.insert(QStringLiteral("cgyx"), text("存根银行"));
        out.insert(QStringLiteral("fjxx1"), text("附加信息1"));
        out.insert(QStringLiteral("fjxx2"), text("附加信息2"));
        out.insert(QStringLiteral("fjxx3"), text("附加信息3"));
        out.insert(QStringLiteral("yyx"), text("日期年小"));
        out.insert(QStringLiteral("mmx"), text("日期月小"));
        out.insert(QStringLiteral("ddx"), text("日期日小"));
        out.insert(QStringLiteral("cskr"), text("收款人"));
        out.insert(QStringLiteral("cje"), chequenumerals::stubAmount(amount, currency));
        out.insert(QStringLiteral("cyt"), text("用途"));
        out.insert(QStringLiteral("zg"), text("单位主管"));
        out.insert(QStringLiteral("hj"), text("会计"));
    }
    return out;
}

QStringList ChequeFiller::missingMemos(const ReportTemplate &tpl, bool stub)
{
    QStringList missing;
    // A memo of any kind other than Text counts as missing, the same as an absent one; names come
    // back in list order.
    for (const QString &name : stub ? BodyMemos + StubMemos : BodyMemos) {
        const ReportObject *o = tpl.find(name);
        if (!o || o->kind != ReportObject::Kind::Text)
            missing << name;
    }
    return missing;
}

QString ChequeFiller::missingMessage(const QStringList &missing)
{
    return Report::missingObjectsMessage(missing);
}

QStringList ChequeFiller::fillPresent(ReportTemplate &tpl, const QVariantMap &cheque, const QString &freeText,
                                      bool stub)
{
    const QMap<QString, QString> texts = memoTexts(cheque, freeText, stub);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // Absent or non-Text memos are skipped silently here; the list returned below names them.
        ReportObject *o = tpl.find(it.key());
        // What a clerk typed prints as typed: brackets in a payee's name are no expressions.
        if (o && o->kind == ReportObject::Kind::Text)
            o->text = ExpressionEvaluator::literal(it.value());
    }
    // Filling adds no objects, so this is the same list a check before filling would give.
    return missingMemos(tpl, stub);
}

Status ChequeFiller::fill(ReportTemplate &tpl, const QVariantMap &cheque, const QString &freeText, bool stub)
{
    // Checked before any memo is written, so a refused template is left exactly as it was.
    const QStringList missing = missingMemos(tpl, stub);
    if (!missing.isEmpty())
        return Status::failure(missingMessage(missing));
    // The result can only be empty: the check above has already found every memo.
    static_cast<void>(fillPresent(tpl, cheque, freeText, stub));
    return Status::success();
}

Status ChequeFiller::fill(Report &report, const QVariantMap &cheque, const QString &freeText, bool stub)
{
    // An unloaded report has no layout to look in, so it is refused with its own message before
    // any memo is checked.
    if (!report.isLoaded())
        return Status::failure(QStringLiteral("没有载入支票模板"));
    return fill(report.layout(), cheque, freeText, stub);
}
