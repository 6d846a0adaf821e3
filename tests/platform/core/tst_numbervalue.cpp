/*
 * Checks numbervalue::isNumber, which decides from a QVariant's type alone whether the exports
 * write a value as a number or as its text. Integers of every width, signed or unsigned, and both
 * floating types count. Bool, text made of digits, bytes, dates and an invalid variant do not.
 */
#include "platform/core/numbervalue.h"

#include <QDate>
#include <QtTest>

class TestNumberValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void types_data();
    void types();
};

// The values the drivers, the grid models and the report datasets hand on: the exports write the
// numbers as numbers and everything else as its text.
void TestNumberValue::types_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("number");

    QTest::newRow("int") << QVariant(int(-3)) << true;
    QTest::newRow("uint") << QVariant(uint(3)) << true;
    // 9007199254740993 is 2^53 + 1, which no double holds exactly; it still counts, because the
    // type decides and the value is never looked at.
    QTest::newRow("long long") << QVariant(qlonglong(9007199254740993LL)) << true;
    QTest::newRow("unsigned long long") << QVariant(qulonglong(7)) << true;
    QTest::newRow("long") << QVariant::fromValue(long(5)) << true;
    QTest::newRow("short") << QVariant::fromValue(short(5)) << true;
    QTest::newRow("double") << QVariant(1.25) << true;
    QTest::newRow("float") << QVariant(1.5f) << true;
    // A null double has no value but still counts as a number.
    QTest::newRow("empty double") << QVariant(QMetaType(QMetaType::Double)) << true;
    QTest::newRow("bool") << QVariant(true) << false;
    // Digits held as text stay text, so leading zeros such as 007 survive the export.
    QTest::newRow("digits as text") << QVariant(QStringLiteral("007")) << false;
    QTest::newRow("digits as bytes") << QVariant(QByteArray("12")) << false;
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << false;
    QTest::newRow("invalid") << QVariant() << false;
}

void TestNumberValue::types()
{
    QFETCH(QVariant, value);
    QFETCH(bool, number);
    QCOMPARE(numbervalue::isNumber(value), number);
}

QTEST_GUILESS_MAIN(TestNumberValue)
#include "tst_numbervalue.moc"
