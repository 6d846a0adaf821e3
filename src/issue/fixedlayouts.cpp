/*
 * Turns a note's header and its line maps into texts keyed by template object name, for three
 * pre-printed forms. layoutFor picks the form by its exact format name. korvex, lumbra and tessil
 * fill the header objects, then line rows numbered from 1 (p1, g1, …), with
 * unitQuantityPriceAmount writing the columns they share. The total goes into mxx, and for two of
 * the forms also into digit boxes m1..m8. Lumbra and Tessil first blank every row, so rows without
 * a line print empty; Korvex writes only the rows it has lines for.
 */
#include "issue/fixedlayouts.h"

#include <cmath>

namespace fixedlayouts
{

namespace
{

const QString Yuan = QStringLiteral("￥");

// A null value or one with empty text prints nothing, but a zero still prints ("0" or "0.00").
bool empty(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty();
}

QString text(const QVariantMap &line, const char *column)
{
    return line.value(QString::fromUtf8(column)).toString();
}

// Blanks rows 1..rows for every prefix, and also mxx; later inserts replace these blanks with real
// text.
void clearRows(ObjectTexts &out, const QStringList &prefixes, int rows)
{
    for (int r = 1; r <= rows; ++r)
        for (const QString &p : prefixes)
            out.insert(p + QString::number(r), QString());
    out.insert(QStringLiteral("mxx"), QString());
}

// NoPoint is used for the forms with digit boxes, TwoDecimals for Lumbra.
enum class AmountText { NoPoint, TwoDecimals };

// The columns every fixed layout prints alike: unit, quantity, price and amount of row `n`.
void unitQuantityPriceAmount(ObjectTexts &out, const QString &n, const QVariantMap &line, AmountText amount)
{
    out.insert(QStringLiteral("w") + n, text(line, "单位"));
    out.insert(QStringLiteral("s") + n, plainNumber(line.value(QStringLiteral("数量"))));
    out.insert(QStringLiteral("j") + n, twoDecimals(line.value(QStringLiteral("售价"))));
    const QVariant value = line.value(QStringLiteral("金额"));
    out.insert(QStringLiteral("je") + n,
               amount == AmountText::NoPoint ? amountNoPoint(value) : twoDecimals(value));
}

// When digitBoxes gives an empty list (a negative amount or 1,000,000 and more), no m object is
// written.
void digitObjects(ObjectTexts &out, double amount)
{
    const QStringList boxes = digitBoxes(amount);
    for (int i = 0; i < boxes.size(); ++i)
        out.insert(QStringLiteral("m%1").arg(i + 1), boxes.at(i));
}

} // namespace

// The match is exact and case-sensitive; any other name means an ordinary template.
Layout layoutFor(const QString &formatName)
{
    if (formatName == QStringLiteral("Korvex格式(套打)"))
        return Layout::Korvex;
    if (formatName == QStringLiteral("Lumbra格式(套打)"))
        return Layout::Lumbra;
    if (formatName == QStringLiteral("Tessil送货格式") || formatName == QStringLiteral("Tessil收据格式"))
        return Layout::Tessil;
    return Layout::None;
}

QString plainNumber(const QVariant &value)
{
    if (empty(value))
        return {};
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Numbers use up to 15 significant digits with no trailing zeros; text that is not a number
    // prints as it stands.
    return ok ? QString::number(d, 'g', 15) : value.toString();
}

QString twoDecimals(const QVariant &value)
{
    if (empty(value))
        return {};
    // Text that is not a number converts to 0 and prints as "0.00".
    return QString::number(value.toDouble(), 'f', 2);
}

QString amountNoPoint(const QVariant &value)
{
    if (empty(value))
        return {};
    // Keeps the first nine characters: 12345678.9 → "1234567890" → "123456789".
    return twoDecimals(value).remove(QLatin1Char('.')).left(9);
}

QStringList digitBoxes(double amount)
{
    static const QString numerals = QStringLiteral("零壹貳叁肆伍陆柒捌玖");
    const QString digits = QString::number(amount, 'f', 2).remove(QLatin1Char('.'));
    // The check comes after formatting, so the size limit counts cents: 999999.99 gives 8 digits
    // and fits.
    if (amount < 0 || digits.size() > 8)
        return {};
    QStringList boxes(8, numerals.at(0));
    // Digits are right-aligned into the eight boxes. For example, 1234.5 → "123450" fills boxes
    // 3..8 with 壹貳叁肆伍零, and boxes 1 and 2 keep 零.
    for (int i = 0; i < digits.size(); ++i)
        boxes[8 - digits.size() + i] = numerals.at(digits.at(i).digitValue());
    return boxes;
}

ObjectTexts korvex(const Note &note, const QList<QVariantMap> &lines)
{
    ObjectTexts out;
    out.insert(QStringLiteral("kfmc"), note.customer);
    out.insert(QStringLiteral("shdz"), note.address);
    // The remark prints only for a note not yet stored.
    if (!note.stored)
        out.insert(QStringLiteral("rem"), note.remark);
    // 2024年03月05日 → 24, 03, 05
    out.insert(QStringLiteral("yy"), note.dateText.mid(2, 2));
    out.insert(QStringLiteral("mm"), note.dateText.mid(5, 2));
    out.insert(QStringLiteral("dd"), note.dateText.mid(8, 2));
    // At most six lines print; later lines are not written.
    for (int r = 0; r < qMin(6, int(lines.size())); ++r) {
        const QVariantMap &l = lines.at(r);
        const QString n = QString::number(r + 1);
        out.insert(QStringLiteral("d") + n, text(l, "采购单号"));
        out.insert(QStringLiteral("p") + n, text(l, "名称"));
        out.insert(QStringLiteral("g") + n, text(l, "规格型号"));
        unitQuantityPriceAmount(out, n, l, AmountText::NoPoint);
    }
    digitObjects(out, note.total);
    out.insert(QStringLiteral("mxx"), Yuan + QString::number(note.total, 'f', 2));
    // These objects get a tick on every note, whatever the note holds.
    for (const char *tick : {"xj", "yj", "zp", "rmb", "gb", "my", "bhs", "ps", "zzs"})
        out.insert(QString::fromLatin1(tick), QStringLiteral("√"));
    out.insert(QStringLiteral("ts"), QStringLiteral("30"));
    out.insert(QStringLiteral("sl"), QStringLiteral("17%"));
    return out;
}

ObjectTexts lumbra(const Note &note, const QList<QVariantMap> &lines, const QString &loggedInUser)
{
    ObjectTexts out;
    // Four rows on this form.
    clearRows(out,
              {QStringLiteral("js"), QStringLiteral("p"), QStringLiteral("g"), QStringLiteral("w"),
               QStringLiteral("s"), QStringLiteral("j"), QStringLiteral("je")},
              4);
    out.insert(QStringLiteral("shdno"), note.number);
    out.insert(QStringLiteral("kfmc"), note.customer);
    out.insert(QStringLiteral("shdz"), note.address);
    out.insert(QStringLiteral("shrq"), note.dateText);
    // A stored note prints its other2 and other1 only when they are not empty; a new note prints
    // its contact as lxr.
    if (note.stored) {
        if (!note.other2.isEmpty())
            out.insert(QStringLiteral("xslx"), note.other2);
        if (!note.other1.isEmpty())
            out.insert(QStringLiteral("lxr"), note.other1);
    } else {
        out.insert(QStringLiteral("lxr"), note.contact);
    }
    out.insert(QStringLiteral("lxdh"), note.phone);
    for (int r = 0; r < qMin(4, int(lines.size())); ++r) {
        const QVariantMap &l = lines.at(r);
        const QString n = QString::number(r + 1);
        out.insert(QStringLiteral("js") + n, text(l, "散数"));
        out.insert(QStringLiteral("p") + n, text(l, "名称"));
        out.insert(QStringLiteral("g") + n, text(l, "规格型号"));
        unitQuantityPriceAmount(out, n, l, AmountText::TwoDecimals);
    }
    // Replaces the blank mxx that clearRows set.
    out.insert(QStringLiteral("mxx"), Yuan + QString::number(note.total, 'f', 2));
    out.insert(QStringLiteral("dxje"), note.capitals);
    out.insert(QStringLiteral("ywy"), note.salesman);
    out.insert(QStringLiteral("kdry"), loggedInUser);
    return out;
}

ObjectTexts tessil(const Note &note, const Company &company, const QList<QVariantMap> &lines)
{
    ObjectTexts out;
    clearRows(out,
              {QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("g"), QStringLiteral("w"),
               QStringLiteral("s"), QStringLiteral("j"), QStringLiteral("je")},
              6);
    out.insert(QStringLiteral("gsmc"), company.name);
    out.insert(QStringLiteral("gsdz"), company.address);
    out.insert(QStringLiteral("dhcz"), company.phoneFax);
    out.insert(QStringLiteral("wz"), company.website);
    if (note.stored)
        out.insert(QStringLiteral("gslxr"), company.contact);
    out.insert(QStringLiteral("kfmc"), note.customer);
    out.insert(QStringLiteral("shdz"), note.address);
    out.insert(QStringLiteral("shrq"), note.dateText);
    // A new note prints its order number; a stored one prints other1, and only when it is not
    // empty.
    if (!note.stored)
        out.insert(QStringLiteral("ddno"), note.orderNumber);
    else if (!note.other1.isEmpty())
        out.insert(QStringLiteral("ddno"), note.other1);
    for (int r = 0; r < qMin(6, int(lines.size())); ++r) {
        const QVariantMap &l = lines.at(r);
        const QString n = QString::number(r + 1);
        out.insert(QStringLiteral("d") + n, text(l, "商品编号"));
        if (note.stored) {
            out.insert(QStringLiteral("p") + n, text(l, "名称"));
            out.insert(QStringLiteral("g") + n, text(l, "规格型号"));
        } else {
            // Name and spec share one object, joined by " / ", with either left out when empty; 备注
            // then takes the spec object.
            QStringList parts;
            for (const char *c : {"名称", "规格型号"})
                if (!text(l, c).isEmpty())
                    parts << text(l, c);
            out.insert(QStringLiteral("p") + n, parts.join(QStringLiteral(" / ")));
            out.insert(QStringLiteral("g") + n, text(l, "备注"));
        }
        unitQuantityPriceAmount(out, n, l, AmountText::NoPoint);
    }
    digitObjects(out, note.total);
    out.insert(QStringLiteral("mxx"), Yuan + QString::number(note.total, 'f', 2));
    return out;
}

} // namespace fixedlayouts
