/*
 * Checks numbertext::parse and wholeNumber, which read typed text into an optional double or int.
 * The result is empty unless the text is one finite number that can be read only one way.
 * Input-method forms count as their plain ones: full-width digits, point and minus, U+2212, the
 * ideographic full stop as a point, and ideographic spaces around the text. wholeNumber also needs
 * a whole value within 32-bit int range.
 */
#include "platform/core/numbertext.h"

#include <QtTest>
#include <optional>

class TestNumberText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void wholeNumber_data();
    void wholeNumber();
};

void TestNumberText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "12" << true << 12.0;
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("negative") << "-0.5" << true << -0.5;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("no leading digit") << ".5" << true << 0.5;
    QTest::newRow("blanks around") << "  7.25 \t" << true << 7.25;
    // Scientific notation is read as a number, 1e3 giving 1000, while other trailing letters such
    // as 12abc are refused.
    QTest::newRow("exponent") << "1e3" << true << 1000.0;

    // What a Chinese input method types.
    QTest::newRow("full-width digits and point") << "１２．５" << true << 12.5;
    QTest::newRow("full-width minus") << "－３" << true << -3.0;
    QTest::newRow("minus sign U+2212") << "−3" << true << -3.0;
    QTest::newRow("ideographic full stop as point") << "12。5" << true << 12.5;
    // The ideographic space (U+3000) is trimmed like an ASCII blank, but on its own it still
    // leaves nothing to read.
    QTest::newRow("ideographic space around") << "　８　" << true << 8.0;

    // Refused: nothing, no number, or a number that could be read two ways.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "  " << false << 0.0;
    QTest::newRow("ideographic space only") << "　" << false << 0.0;
    QTest::newRow("text") << "abc" << false << 0.0;
    QTest::newRow("number then text") << "12abc" << false << 0.0;
    QTest::newRow("Chinese numeral") << "十二" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    // A comma is refused in every role, since 1,5 and 1,000 could each be a decimal or a grouping.
    QTest::newRow("comma as decimal sign") << "1,5" << false << 0.0;
    QTest::newRow("thousands separator") << "1,000" << false << 0.0;
    QTest::newRow("thousands with decimals") << "1,000.50" << false << 0.0;
    QTest::newRow("full-width comma") << "１，０００" << false << 0.0;
    // Hexadecimal is not read, even though 0x10 could be taken as 16.
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("space inside") << "1 000" << false << 0.0;

    // No stored amount may be infinite or not a number.
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("-inf") << "-inf" << false << 0.0;
    QTest::newRow("+inf") << "+inf" << false << 0.0;
    QTest::newRow("Infinity") << "Infinity" << false << 0.0;
    // 1e400 is past the largest double, about 1.8e308, so it would become infinite and is refused
    // like inf.
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("negative overflow") << "-1e400" << false << 0.0;
}

void TestNumberText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> parsed = numbertext::parse(text);
    // On refused rows only the empty result is checked; their 0.0 in the value column is never
    // read.
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, value);
}

void TestNumberText::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isWhole");
    QTest::addColumn<int>("value");

    QTest::newRow("whole") << "12" << true << 12;
    QTest::newRow("full-width") << "１２" << true << 12;
    QTest::newRow("full-width minus") << "－３" << true << -3;
    // A fraction part of zero still counts as whole, so ３．０ gives 3 while 2.5 is refused.
    QTest::newRow("point and zero") << "３．０" << true << 3;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;

    QTest::newRow("fraction") << "2.5" << false << 0;
    QTest::newRow("full-width fraction") << "１２．５" << false << 0;
    // 2147483648 is 2^31, one past the largest 32-bit int, so it is refused.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("Chinese numeral") << "十" << false << 0;
}

void TestNumberText::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isWhole);
    QFETCH(int, value);
    const std::optional<int> n = numbertext::wholeNumber(text);
    QCOMPARE(n.has_value(), isWhole);
    if (isWhole)
        QCOMPARE(*n, value);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
