#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Report;
struct ReportTemplate;

// One of the four cheque print layouts and the stored template it prints with.
struct ChequeLayout {
    QString templateName; // "支票打印(横打)"
    QString name;         // "横打"
    bool stub = true;     // prints the counterfoil too
    bool vertical = false;
};

// Writes a cheque into a cheque template's memos by name. A template lacking one of the memos its
// layout fills is refused as a whole, naming what is missing, so that a cheque never prints with
// a box silently left blank.
class ChequeFiller
{
public:
    // Body memos, filled in every layout.
    static const QStringList BodyMemos;
    // Counterfoil memos, filled only in the layouts with a stub.
    static const QStringList StubMemos;

    // In menu order: 支票打印(横打), 支票打印(纵打), 无存根支票打印(横打), 无存根支票打印(纵打).
    static const QList<ChequeLayout> &layouts();
    static const ChequeLayout *layout(const QString &templateName);

    // The memo texts of a cheque: `cheque` holds zp columns by name (as the boxes on screen show
    // them), `freeText` the unstored box mm. The words and the digit string follow 金额小写 and 币别.
    static QMap<QString, QString> memoTexts(const QVariantMap &cheque, const QString &freeText, bool stub);

    // The memos of the layout the template lacks.
    static QStringList missingMemos(const ReportTemplate &tpl, bool stub);
    // Fills every memo of the layout; refused with "模板缺少对象 jexx" (the missing names) and
    // nothing changed when the template lacks any.
    static Status fill(ReportTemplate &tpl, const QVariantMap &cheque, const QString &freeText, bool stub);
    static Status fill(Report &report, const QVariantMap &cheque, const QString &freeText, bool stub);
    // Fills the memos the template has and returns the names of those it lacks: a template opened
    // for designing shows the cheque even while a memo is still to be added.
    static QStringList fillPresent(ReportTemplate &tpl, const QVariantMap &cheque, const QString &freeText,
                                   bool stub);
    static QString missingMessage(const QStringList &missing);
};
