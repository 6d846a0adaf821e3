/*
 * Checks AmountToCapitals, which writes a money amount in Chinese capital numerals. Digits go in
 * groups of four under 万 and 亿, with 圆 for units, 角 and 分 for tenths and hundredths, 整 when no 分
 * follows, and 负 before a negative amount. Each row pairs an amount with its exact expected text,
 * so the one table covers zeros, cent rounding, signs and the limit past which figures are
 * returned.
 */
#include "platform/core/capitals.h"

#include <QtTest>

class TestCapitals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void amounts_data();
    void amounts();
};

void TestCapitals::amounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    // The worked examples.
    QTest::newRow("0") << 0.0 << "零圆整";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.5") << 0.5 << "伍角整";
    QTest::newRow("0.56") << 0.56 << "伍角陆分";
    QTest::newRow("10") << 10.0 << "壹拾圆整";
    QTest::newRow("101") << 101.0 << "壹佰零壹圆整";
    QTest::newRow("1010") << 1010.0 << "壹仟零壹拾圆整";
    QTest::newRow("10001") << 10001.0 << "壹万零壹圆整";
    QTest::newRow("100000") << 100000.0 << "壹拾万圆整";
    QTest::newRow("102.03") << 102.03 << "壹佰零贰圆零叁分";
    QTest::newRow("10005.07") << 10005.07 << "壹万零伍圆零柒分";
    QTest::newRow("12345.67") << 12345.67 << "壹万贰仟叁佰肆拾伍圆陆角柒分";
    QTest::newRow("100000001") << 100000001.0 << "壹亿零壹圆整";
    QTest::newRow("101000000") << 101000000.0 << "壹亿零壹佰万圆整";
    QTest::newRow("123456789.1") << 123456789.1 << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖圆壹角整";
    // A 1 in the fourth group of four digits is named 万亿, joining the two group words rather than
    // using a higher unit.
    QTest::newRow("1000000000000") << 1e12 << "壹万亿圆整";

    // Zeros between and inside groups.
    QTest::newRow("zero group, next starts non-zero") << 100001000.0 << "壹亿壹仟圆整";
    QTest::newRow("zeros at group start only") << 10011.0 << "壹万零壹拾壹圆整";
    QTest::newRow("tens only") << 11.0 << "壹拾壹圆整";
    QTest::newRow("jiao and no fen after units") << 10.5 << "壹拾圆伍角整";
    QTest::newRow("whole with fen, no jiao") << 1.01 << "壹圆零壹分";
    // 8999999999999999 is below 2^53, so the double holds it exactly and every one of the sixteen
    // digits is written.
    QTest::newRow("sixteen digits") << 8999999999999999.0
                                    << "捌仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆整";
    QTest::newRow("note total") << 345.3 << "叁佰肆拾伍圆叁角整";

    // Cents are rounded half up, and a whole unit of cents carries into the units.
    QTest::newRow("cents round half up") << 0.125 << "壹角叁分";
    QTest::newRow("cents carry") << 0.999 << "壹圆整";
    // 9999.996 rounds to 10000.00; the carry runs through four nines into the 万 group.
    QTest::newRow("cents carry into groups") << 9999.996 << "壹万圆整";
    QTest::newRow("below half a cent") << 0.004 << "零圆整";

    // Negative amounts get a sign; nothing left after rounding stays unsigned.
    QTest::newRow("negative") << -102.03 << "负壹佰零贰圆零叁分";
    QTest::newRow("negative cents") << -0.5 << "负伍角整";
    QTest::newRow("negative rounding to zero") << -0.001 << "零圆整";

    // Beyond four groups of four digits the figures themselves are returned.
    QTest::newRow("10^16") << 1e16 << "10000000000000000.00";
    QTest::newRow("-10^17") << -1e17 << "-100000000000000000.00";
}

void TestCapitals::amounts()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(AmountToCapitals(amount), text);
}

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
