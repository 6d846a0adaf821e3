/*
 * Checks three rounding helpers. roundHalfEven rounds to a whole number, roundTo to a given count
 * of decimals, and roundCents rounds money to two places. Exact halves go to the even neighbour,
 * and negative values mirror positive ones. roundCents also treats an amount whose double lies
 * just off a decimal half, such as 2.675, as that half, so the result matches the amount as
 * written.
 */
#include "platform/core/rounding.h"

#include <QtTest>

class TestRounding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void halfEven_data();
    void halfEven();
    void toDecimals_data();
    void toDecimals();
    void cents_data();
    void cents();
};

void TestRounding::halfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("rounded");

    QTest::newRow("half to even down") << 2.5 << 2.0;
    QTest::newRow("half to even up") << 3.5 << 4.0;
    // The even neighbour of 0.5 is 0, so half of one rounds down to zero.
    QTest::newRow("half of zero") << 0.5 << 0.0;
    QTest::newRow("below half") << 2.49 << 2.0;
    QTest::newRow("above half") << 2.51 << 3.0;
    QTest::newRow("negative half to even") << -2.5 << -2.0;
    QTest::newRow("negative half up in size") << -3.5 << -4.0;
    QTest::newRow("negative half of zero") << -0.5 << 0.0;
    QTest::newRow("negative above half") << -2.6 << -3.0;
    QTest::newRow("whole") << 7.0 << 7.0;
}

void TestRounding::halfEven()
{
    QFETCH(double, x);
    QFETCH(double, rounded);
    // The cast lets whatever numeric type roundHalfEven returns be compared with the double
    // column.
    QCOMPARE(double(rounding::roundHalfEven(x)), rounded);
}

void TestRounding::toDecimals_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("rounded");

    // Halves that binary holds exactly go to the even digit.
    QTest::newRow("0.125 to 2") << 0.125 << 2 << 0.12;
    // 0.375 × 100 is exactly 37.5, whose even neighbour is 38, giving 0.38.
    QTest::newRow("0.375 to 2") << 0.375 << 2 << 0.38;
    QTest::newRow("-0.125 to 2") << -0.125 << 2 << -0.12;
    QTest::newRow("2.5 to 0") << 2.5 << 0 << 2.0;
    // The product with the scale is taken in extended precision: 295.26 * 100 in doubles is
    // 29525.999…, which must still come back as 295.26.
    QTest::newRow("295.26 to 2") << 295.26 << 2 << 295.26;
    // 1.23456789 × 10^4 is 12345.6789, which rounds to 12346, giving 1.2346.
    QTest::newRow("4 places") << 1.23456789 << 4 << 1.2346;
    QTest::newRow("6 places") << 3.14159265 << 6 << 3.141593;
    QTest::newRow("negative 4 places") << -1.23456789 << 4 << -1.2346;
    QTest::newRow("already short") << 12.5 << 4 << 12.5;
}

void TestRounding::toDecimals()
{
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(double, rounded);
    QCOMPARE(rounding::roundTo(x, decimals), rounded);
}

void TestRounding::cents_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("cents");

    // Halves as the amount reads in decimals, though the double is just below or above them.
    QTest::newRow("10.135 reads as a half") << 10.135 << 10.14;
    QTest::newRow("2.675 reads as a half") << 2.675 << 2.68;
    // 1.005 reads as 100.5 cents, which goes to the even 100; 1.015 reads as 101.5, which goes to
    // 102.
    QTest::newRow("1.005 half to even 0") << 1.005 << 1.0;
    QTest::newRow("1.015 half to even 2") << 1.015 << 1.02;
    // 0.125 is exact in binary, so 1012.5 cents is a true half and goes to the even 1012.
    QTest::newRow("10.125 exact half") << 10.125 << 10.12;
    QTest::newRow("10.145") << 10.145 << 10.14;
    // Half a cent goes to the even neighbour 0, not up to 0.01.
    QTest::newRow("0.005 to zero") << 0.005 << 0.0;
    QTest::newRow("below half a cent") << 0.0049 << 0.0;
    QTest::newRow("above half a cent") << 0.0051 << 0.01;
    QTest::newRow("negative half") << -10.135 << -10.14;
    QTest::newRow("negative exact half") << -10.125 << -10.12;
    // 999.5 cents goes to the even 1000, carrying into the units as 10.00.
    QTest::newRow("carries into units") << 9.995 << 10.0;
    // 12345678912.5 cents goes to the even 12345678912; a nine-digit amount still keeps its cents
    // exact.
    QTest::newRow("large amount") << 123456789.125 << 123456789.12;
    QTest::newRow("whole") << 42.0 << 42.0;
}

void TestRounding::cents()
{
    QFETCH(double, amount);
    QFETCH(double, cents);
    QCOMPARE(rounding::roundCents(amount), cents);
}

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
