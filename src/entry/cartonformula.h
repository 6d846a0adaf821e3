#pragma once

#include "platform/core/status.h"

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

// One row of gs: the carton category and its 31 formula cells, read as
// ( A2 × A4 + A6 × A8 + A10 ) × ( A14 × A16 + A18 × A20 + A22 ) × A25 × A27 × A29 / A31.
struct CartonFormula {
    static constexpr int CellCount = 31;

    int id = 0; // 编号; 0 for a row not yet stored
    QString category;
    std::array<QVariant, CellCount> cells; // cells[0] is A1; a null QVariant is an empty cell

    const QVariant &cell(int n) const { return cells[n - 1]; }
    void setCell(int n, const QVariant &value) { cells[n - 1] = value; }
    static QString cellName(int n) { return QStringLiteral("A%1").arg(n); }

    // A new row as the formula window creates it: operators in place, coefficients 1, the
    // allowances following the customer, divisor 10000, dimension names still to be chosen.
    static CartonFormula defaults();
};

// The values of a working line the carton computation reads. An empty number is 0 here.
struct CartonLineInput {
    double length = 0;     // 长
    double width = 0;      // 宽
    double height = 0;     // 高
    double boardPrice = 0; // 售价, the board price per square metre
    double quantity = 0;   // 数量
    double plateFee = 0;   // 单位数量, added once to the amount
};

// The customer's own allowances, taken when a formula cell holds the word "参数1" or "参数2".
struct CustomerAllowances {
    double param1 = 0;
    double param2 = 0;
};

// What the computation writes into the line. An empty optional leaves that field as it was.
struct CartonLineValues {
    double param1 = 0;            // 参数1
    double param2 = 0;            // 参数2
    double piecePrice = 0;        // 平方价
    std::optional<double> area;   // 面积, only when 长, 宽 and 高 are all non-zero
    std::optional<double> amount; // 金额, only when 数量 and 平方价 are non-zero
};

// Area, piece price and amount of a carton line by its category's formula, in extended precision
// with ties to even. `priceDecimals` is 2 or 3. A cell that is not a number or a zero divisor gives
// an error naming the category and the cell, and nothing of the line is to be changed.
Result<CartonLineValues> ComputeCartonLine(const CartonFormula &formula, const CartonLineInput &line,
                                           int priceDecimals, const CustomerAllowances &customer);

// The amount rule of every working line: round(平方价 × 数量 × 100) / 100 + 单位数量 when 数量 and
// 平方价 are both non-zero; otherwise no new amount (the line keeps its 金额).
std::optional<double> ComputeLineAmount(double piecePrice, double quantity, double plateFee);
