#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The forms a Chinese cheque asks for: the date in capital numerals with the 零 that stops a month
// or day from being altered, the amount in capital words, the currency sign and the digit string
// for the printed digit boxes. Pure functions, no database.
namespace chequenumerals
{

// The six date boxes of a cheque (columns 日期年大 … 日期日小 of zp).
struct ChequeDate {
    QString yearUpper;  // 贰零壹贰
    QString monthUpper; // 零壹拾
    QString dayUpper;   // 零贰拾
    QString yearDigits; // 2012
    QString monthDigits;
    QString dayDigits;
};

ChequeDate chequeDate(const QDate &date);

// An integer in capital numerals with units (1005 → 壹仟零伍, 100000 → 壹拾万, -3 → 负叁, 0 → 零);
// empty for a magnitude above 8 × 10^18.
QString capitalNumerals(qint64 n);
// Each figure replaced by its capital digit and "." by 点: 2012 → 贰零壹贰.
QString capitalDigits(const QString &figures);

// The month and the day as a cheque writes them: 零 before 1, 2 and 10 (months) and before days
// below 10 or a multiple of 10; ten always with its digit (壹拾).
QString chequeMonth(int month);
QString chequeDay(int day);

// "￥" for 人民币, "USD" for 美元, "HKD" for 港币, "EUR" for 欧元; empty for anything else.
QString currencySign(const QString &currency);

// The amount as its stored value: a number, or null for an empty amount.
QVariant amountValue(const QVariant &stored);
// Capital words of the amount rounded to the cent (the shared capitals conversion); empty for an
// empty amount.
QString amountWords(const QVariant &amount);
// The sign, then the amount with two decimals and no point, at most 15 characters: 1234.5 in
// 人民币 → ￥123450. Empty without a currency or an amount.
QString digitString(const QVariant &amount, const QString &currency);
// The stub's amount: the sign followed by the amount with two decimals (￥1234.50); empty
// for an empty amount.
QString stubAmount(const QVariant &amount, const QString &currency);

} // namespace chequenumerals
