/*
 * Checks taxrule::apply on one line held as a field map, for each kind of field change. A change
 * to 税率 or 含税单价 recomputes 售价 from the gross price and the rate, rounded to two places for a rate
 * change and four places for a gross change. Emptying the rate clears 税额. A missing gross price,
 * or a change to any other field, leaves 售价 at its starting 5.0.
 */
#include "entry/taxrule.h"

#include <QtTest>

class TestTaxRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void priceBeforeTax_data();
    void priceBeforeTax();
};

void TestTaxRule::priceBeforeTax_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("gross");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<bool>("taxCleared");
    // A null QVariant is how an emptied field is given to apply.
    const QVariant none;
    // 10.0 / 1.13 = 8.849557…, which rounds to 8.85 when the rate changed and to 8.8496 when the
    // gross price changed.
    QTest::newRow("rate changed: cents")
        << "税率" << QVariant(13) << QVariant(10.0) << QVariant(8.85) << false;
    QTest::newRow("gross changed: four places")
        << "含税单价" << QVariant(13) << QVariant(10.0) << QVariant(8.8496) << false;
    QTest::newRow("rate emptied clears tax") << "税率" << none << QVariant(10.0) << QVariant(5.0) << true;
    QTest::newRow("no gross price") << "含税单价" << QVariant(13) << none << QVariant(5.0) << false;
    QTest::newRow("other field") << "数量" << QVariant(13) << QVariant(10.0) << QVariant(5.0) << false;
}

void TestTaxRule::priceBeforeTax()
{
    QFETCH(QString, changed);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, gross);
    QFETCH(QVariant, price);
    QFETCH(bool, taxCleared);
    // 售价 starts at 5.0 and 税额 at 1.5, so an expected 5.0 means the price was not touched.
    QVariantMap line{{"税率", rate}, {"含税单价", gross}, {"售价", 5.0}, {"税额", 1.5}};
    taxrule::apply(line, changed);
    QCOMPARE(line.value("售价").toDouble(), price.toDouble());
    // Only whether 税额 was cleared is checked, not any new tax amount.
    QCOMPARE(line.value("税额").isNull(), taxCleared);
}

QTEST_GUILESS_MAIN(TestTaxRule)
#include "tst_taxrule.moc"
