/*
 * Computes a carton line's piece price, area and amount from a category formula stored as a row of
 * cells. Coefficient, multiplier, divisor and allowance cells are read as numbers. Dimension cells
 * are matched against 长, 宽 and 高 to pick the line's measurements. The parts are combined in long
 * double and rounded half to even. defaults() supplies a standard formula, and ComputeLineAmount()
 * produces the final amount.
 */
#include "entry/cartonformula.h"

#include "platform/core/numbertext.h"
#include "platform/core/rounding.h"

namespace
{

using Number = long double;

QString formulaError(const QString &category, int cell, const QString &what)
{
    return QStringLiteral("纸箱类别“%1”的计算公式中 %2 %3")
        .arg(category, CartonFormula::cellName(cell), what);
}

// A number cell: empty counts as 0; "参数1"/"参数2" (allowance cells) stand for the customer's values.
Result<Number> numberCell(const CartonFormula &f, int n, const CustomerAllowances *customer)
{
    const QVariant &v = f.cell(n);
    const QString text = v.isNull() ? QString() : v.toString().trimmed();
    if (text.isEmpty())
        return Number(0);
    // Only allowance cells receive a customer; in any other cell 参数1 fails as not a number.
    if (customer) {
        if (text == QStringLiteral("参数1"))
            return Number(customer->param1);
        if (text == QStringLiteral("参数2"))
            return Number(customer->param2);
    }
    const std::optional<double> d = numbertext::parse(text);
    if (!d)
        return Status::failure(formulaError(f.category, n, QStringLiteral("不是数字：") + v.toString()));
    return Number(*d);
}

Number dimension(const CartonFormula &f, int n, const CartonLineInput &line)
{
    const QString name = f.cell(n).toString();
    if (name == QStringLiteral("长"))
        return line.length;
    if (name == QStringLiteral("宽"))
        return line.width;
    if (name == QStringLiteral("高"))
        return line.height;
    // Any other text, including an empty or null cell, adds 0 to its sum.
    return 0;
}

} // namespace

CartonFormula CartonFormula::defaults()
{
    CartonFormula f;
    const char16_t *cells[CellCount] = {
        u"(", u"1", u"X", nullptr, u"+",    u"1", u"X",        nullptr, u"+",    u"参数1", u")",
        u"X", u"(", u"1", u"X",    nullptr, u"+", u"1",        u"X",    nullptr, u"+",     u"参数2",
        u")", u"X", u"1", u"X",    u"1",    u"X", u"纸板单价", u"/",    u"10000"};
    // A non-null entry becomes a string cell; a null one becomes an invalid QVariant, which both
    // readers treat as empty.
    for (int i = 0; i < CellCount; ++i)
        f.cells[i] = cells[i] ? QVariant(QString::fromUtf16(cells[i])) : QVariant();
    return f;
}

Result<CartonLineValues> ComputeCartonLine(const CartonFormula &formula, const CartonLineInput &line,
                                           int priceDecimals, const CustomerAllowances &customer)
{
    // Every cell is read before anything is computed, so a bad cell leaves the line untouched.
    Number c[4]{}, m1 = 0, m2 = 0, q = 0, p1 = 0, p2 = 0;
    // These four cells hold the coefficients and never take the customer's allowances.
    const int coefficientCells[4] = {2, 6, 14, 18};
    for (int i = 0; i < 4; ++i) {
        auto r = numberCell(formula, coefficientCells[i], nullptr);
        if (!r)
            return r.status();
        c[i] = r.value();
    }
    struct {
        int cell;
        Number *into;
        bool allowance;
    } const others[] = {
        {25, &m1, false}, {27, &m2, false}, {31, &q, false}, {10, &p1, true}, {22, &p2, true}};
    for (const auto &o : others) {
        auto r = numberCell(formula, o.cell, o.allowance ? &customer : nullptr);
        if (!r)
            return r.status();
        *o.into = r.value();
    }
    // The divisor is checked only after every cell has parsed, so a cell that is not a number is
    // reported ahead of a zero divisor.
    if (q == 0)
        return Status::failure(formulaError(formula.category, 31, QStringLiteral("是除数，不能为 0")));

    const Number d1 = dimension(formula, 4, line), d2 = dimension(formula, 8, line);
    const Number d3 = dimension(formula, 16, line), d4 = dimension(formula, 20, line);

    CartonLineValues out;
    // The line holds its allowances as doubles; the formula goes on from the stored values.
    out.param1 = static_cast<double>(p1);
    out.param2 = static_cast<double>(p2);
    // For example, with coefficients 1, dimensions 30 and 20, and allowance 5, x = 5 + 30 + 20 =
    // 55.
    const Number x = Number(out.param1) + (c[0] * d1 + c[1] * d2);
    const Number y = Number(out.param2) + (c[2] * d3 + c[3] * d4);
    const Number t = x * y * m1 * m2 / q;

    // Any priceDecimals other than 2 rounds to three places. For example, if t × boardPrice is
    // 1.23456, the result is 1.23 at two places and 1.235 at three.
    const Number k = priceDecimals == 2 ? 100 : 1000;
    out.piecePrice = static_cast<double>(rounding::roundHalfEven(t * Number(line.boardPrice) * k) / k);
    // Area is set only when all three dimensions are non-zero, rounded to four places; otherwise
    // it keeps its initial value.
    if (line.length != 0 && line.width != 0 && line.height != 0)
        out.area = static_cast<double>(rounding::roundHalfEven(t * 10000) / 10000);
    out.amount = ComputeLineAmount(out.piecePrice, line.quantity, line.plateFee);
    return out;
}

std::optional<double> ComputeLineAmount(double piecePrice, double quantity, double plateFee)
{
    // A zero quantity or price gives no amount at all rather than 0, even when there is a plate
    // fee.
    if (quantity == 0 || piecePrice == 0)
        return std::nullopt;
    // Only the product is rounded, to whole cents, and the plate fee is added unrounded. For
    // example, price 0.125 × quantity 1 gives 12.5 cents, which rounds half-even to 12, so the
    // amount is 0.12 plus the fee.
    const Number cents = rounding::roundHalfEven(Number(piecePrice) * Number(quantity) * 100);
    return static_cast<double>(cents / 100 + Number(plateFee));
}
