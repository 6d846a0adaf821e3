/*
 * Table tests for the chequenumerals functions. chequeDate splits a date into six boxes:
 * upper-case words and digits for year, month and day. chequeMonth and chequeDay give the word
 * forms, and capitalNumerals spells a signed 64-bit integer. digitString, stubAmount and
 * amountWords render one amount as digit box, stub text and words. Each _data slot lists inputs
 * with their expected text, and the matching slot compares one row. monthsAndDaysGuardedByZero
 * checks every month and day rather than samples.
 */
#include "cheques/chequenumerals.h"

#include <QtTest>
#include <limits>

using namespace chequenumerals;

class TestChequeNumerals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dates_data();
    void dates();
    void monthsAndDaysGuardedByZero();
    void numerals_data();
    void numerals();
    void amounts_data();
    void amounts();
};

void TestChequeNumerals::dates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("boxes"); // 年大 月大 日大 年小 月小 日小

    // Month and day 10 both get a leading 零 (零壹拾) and 11 does not. Month 3 has no 零, but day 5
    // does. The rows cover each of these cases.
    QTest::newRow("10 October") << QDate(2012, 10, 10)
                                << QStringList{"贰零壹贰", "零壹拾", "零壹拾", "2012", "10", "10"};
    QTest::newRow("20 February") << QDate(2012, 2, 20)
                                 << QStringList{"贰零壹贰", "零贰", "零贰拾", "2012", "02", "20"};
    QTest::newRow("11 November") << QDate(2012, 11, 11)
                                 << QStringList{"贰零壹贰", "壹拾壹", "壹拾壹", "2012", "11", "11"};
    QTest::newRow("31 December") << QDate(2009, 12, 31)
                                 << QStringList{"贰零零玖", "壹拾贰", "叁拾壹", "2009", "12", "31"};
    QTest::newRow("5 March") << QDate(2024, 3, 5)
                             << QStringList{"贰零贰肆", "叁", "零伍", "2024", "03", "05"};
}

void TestChequeNumerals::dates()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, boxes);
    const ChequeDate d = chequeDate(date);
    // The fields are read in the order the column's comment lists. The extra parentheses keep the
    // commas inside the braces from splitting QCOMPARE's macro arguments.
    QCOMPARE((QStringList{d.yearUpper, d.monthUpper, d.dayUpper, d.yearDigits, d.monthDigits, d.dayDigits}),
             boxes);
}

void TestChequeNumerals::monthsAndDaysGuardedByZero()
{
    // Every month and day, so a rule that holds for the examples but not between them shows.
    const QStringList months = {"零壹", "零贰", "叁", "肆",     "伍",     "陆",
                                "柒",   "捌",   "玖", "零壹拾", "壹拾壹", "壹拾贰"};
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(chequeMonth(m), months.at(m - 1));
    // Digit words indexed by value, so digits.at(7) is 柒 and digits.at(0) is 零.
    const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // The expected day is built by rule. Below 10 it is 零 plus the digit: 5 gives 零伍. A multiple
    // of ten is 零, the tens digit and 拾: 20 gives 零贰拾. Otherwise it is tens, 拾, units: 31 gives
    // 叁拾壹.
    for (int d = 1; d <= 31; ++d) {
        QString expected;
        if (d < 10)
            expected = QStringLiteral("零") + digits.at(d);
        else if (d % 10 == 0)
            expected = QStringLiteral("零") + digits.at(d / 10) + QStringLiteral("拾");
        else
            expected = digits.at(d / 10) + QStringLiteral("拾") + digits.at(d % 10);
        QCOMPARE(chequeDay(d), expected);
    }
}

void TestChequeNumerals::numerals_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    // A run of zeros inside a number becomes one 零: 1005 gives 壹仟零伍 and 100010000 gives 壹亿零壹万.
    // Trailing zeros vanish, and 10 keeps its 壹 as 壹拾.
    QTest::newRow("0") << qint64(0) << "零";
    QTest::newRow("10") << qint64(10) << "壹拾";
    QTest::newRow("1005") << qint64(1005) << "壹仟零伍";
    QTest::newRow("10010") << qint64(10010) << "壹万零壹拾";
    QTest::newRow("100000") << qint64(100000) << "壹拾万";
    QTest::newRow("100000000") << qint64(100000000) << "壹亿";
    QTest::newRow("100010000") << qint64(100010000) << "壹亿零壹万";
    // Above 亿 the units stack, so 10^12 is 壹万亿, while 10^16 has its own unit, 兆.
    QTest::newRow("10^12") << qint64(1000000000000) << "壹万亿";
    QTest::newRow("10^16") << qint64(10000000000000000) << "壹兆";
    // A negative number is 负 followed by the spelled magnitude.
    QTest::newRow("-3") << qint64(-3) << "负叁";
    QTest::newRow("-1005") << qint64(-1005) << "负壹仟零伍";
    // 8 x 10^18 is spelled, and one more gives an empty string, as do qint64's maximum and its
    // minimum. The minimum's magnitude has no positive qint64 counterpart.
    QTest::newRow("8 x 10^18") << qint64(8000000000000000000) << "捌佰兆";
    QTest::newRow("above 8 x 10^18") << qint64(8000000000000000001) << "";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "";
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "";
}

void TestChequeNumerals::numerals()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(capitalNumerals(n), text);
}

void TestChequeNumerals::amounts_data()
{
    // A QVariant, because the amount may arrive as a number, as text or empty.
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("words");

    // The digit box is the currency sign, then the amount with two decimals and the point removed:
    // 0.5 gives ￥050 and 1234.5 gives ￥123450. The stub keeps the point, ￥0.50. The words end in 整
    // when there are no 分.
    QTest::newRow("0.5 人民币") << QVariant(0.5) << "人民币"
                                << "￥050"
                                << "￥0.50"
                                << "伍角整";
    QTest::newRow("0.5 美元: only the sign changes") << QVariant(0.5) << "美元"
                                                     << "USD050"
                                                     << "USD0.50"
                                                     << "伍角整";
    QTest::newRow("1234.5") << QVariant(1234.5) << "人民币"
                            << "￥123450"
                            << "￥1234.50"
                            << "壹仟贰佰叁拾肆圆伍角整";
    // 港币, 美元 and 欧元 change only the prefix, to HKD, USD and EUR.
    QTest::newRow("港币") << QVariant(88) << "港币"
                          << "HKD8800"
                          << "HKD88.00"
                          << "捌拾捌圆整";
    QTest::newRow("欧元, stored as text") << QVariant(QStringLiteral("12.3")) << "欧元"
                                          << "EUR1230"
                                          << "EUR12.30"
                                          << "壹拾贰圆叁角整";
    // With no currency the digit box is empty, while the stub prints the bare 7.00 and the words
    // are unchanged.
    QTest::newRow("no currency") << QVariant(7) << ""
                                 << ""
                                 << "7.00"
                                 << "柒圆整";
    // An empty QVariant gives empty text in all three forms.
    QTest::newRow("empty amount") << QVariant() << "人民币"
                                  << ""
                                  << ""
                                  << "";
    // Words, digits and stub agree on the cent.
    QTest::newRow("half a cent to even") << QVariant(10.125) << "人民币"
                                         << "￥1012"
                                         << "￥10.12"
                                         << "壹拾圆壹角贰分";
    // 14 integer digits plus two decimals make sixteen. The digit box keeps the first fifteen, so
    // 1234567890123400 loses its final zero, while the stub and the words keep the whole amount.
    QTest::newRow("sixteen figures cut to fifteen")
        << QVariant(12345678901234.0) << "人民币"
        << "￥123456789012340"
        << "￥12345678901234.00"
        << "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆圆整";
}

void TestChequeNumerals::amounts()
{
    QFETCH(QVariant, amount);
    QFETCH(QString, currency);
    QFETCH(QString, digits);
    QFETCH(QString, stub);
    QFETCH(QString, words);
    QCOMPARE(digitString(amount, currency), digits);
    QCOMPARE(stubAmount(amount, currency), stub);
    // amountWords takes no currency, which is why the words never change between the currency
    // rows.
    QCOMPARE(amountWords(amount), words);
}

QTEST_GUILESS_MAIN(TestChequeNumerals)
#include "tst_chequenumerals.moc"
