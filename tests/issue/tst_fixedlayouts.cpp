/*
 * Tests the pure functions of fixedlayouts. digitBoxes splits an amount into eight capital digits.
 * layoutFor maps a print format name to a Layout. The layout functions fill a map from field name
 * to text, built from a Note and its lines.
 */
#include "issue/fixedlayouts.h"

#include <QtTest>

using namespace fixedlayouts;

class TestFixedLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void digitBoxesOfAmounts_data();
    void digitBoxesOfAmounts();
    void dispatchByName_data();
    void dispatchByName();
    void rowsStopAtTheLayoutsLastRow();
    void korvexAmounts();
    void tessilJoinsNameAndSpecification();
    void lumbraStoredNoteUsesSpareFields();
};

// Builds count lines where line i has quantity i, price 1.5, amount 1.5 × i and a null 散数.
static QList<QVariantMap> lines(int count)
{
    QList<QVariantMap> out;
    for (int i = 1; i <= count; ++i)
        out.append({{"名称", QStringLiteral("品名%1").arg(i)},
                    {"规格型号", "K=K"},
                    {"数量", i},
                    {"售价", 1.5},
                    {"金额", 1.5 * i},
                    {"散数", QVariant()}});
    return out;
}

void TestFixedLayouts::digitBoxesOfAmounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("boxes");
    QTest::newRow("zero") << 0.0 << "零零零零零零零零";
    // 1234.5 fills the boxes as 001234 and 50: six integer digits and two decimals. So 999999.99
    // is the largest amount that fits, and 1000000 or a negative amount gives no boxes.
    QTest::newRow("1234.5") << 1234.5 << "零零壹貳叁肆伍零";
    QTest::newRow("999999.99") << 999999.99 << "玖玖玖玖玖玖玖玖";
    QTest::newRow("a million does not fit") << 1000000.0 << "";
    QTest::newRow("negative") << -5.0 << "";
}

void TestFixedLayouts::digitBoxesOfAmounts()
{
    QFETCH(double, amount);
    QFETCH(QString, boxes);
    QCOMPARE(digitBoxes(amount).join(QString()), boxes);
}

void TestFixedLayouts::dispatchByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("layout");
    QTest::newRow("korvex") << "Korvex格式(套打)" << int(Layout::Korvex);
    QTest::newRow("lumbra") << "Lumbra格式(套打)" << int(Layout::Lumbra);
    QTest::newRow("tessil delivery") << "Tessil送货格式" << int(Layout::Tessil);
    QTest::newRow("tessil receipt") << "Tessil收据格式" << int(Layout::Tessil);
    QTest::newRow("ordinary") << "送货单" << int(Layout::None);
    QTest::newRow("ondrak is ordinary") << "Ondrak格式" << int(Layout::None);
}

void TestFixedLayouts::dispatchByName()
{
    QFETCH(QString, name);
    QFETCH(int, layout);
    QCOMPARE(int(layoutFor(name)), layout);
}

void TestFixedLayouts::rowsStopAtTheLayoutsLastRow()
{
    Note note;
    // With eight lines given, the first layout fills rows up to p6 and the second up to p4; extra
    // lines are dropped.
    const auto six = korvex(note, lines(8));
    QCOMPARE(six.value("p6"), QStringLiteral("品名6"));
    QVERIFY(!six.contains("p7"));
    const auto four = lumbra(note, lines(8), "管理员");
    QCOMPARE(four.value("p4"), QStringLiteral("品名4"));
    QVERIFY(!four.contains("p5"));
    // Lumbra clears its rows first; the loose-piece column stays empty when not stored.
    QCOMPARE(four.value("js1"), QString());
    // Row 3 shows quantity "3", and row 2 shows amount 1.5 × 2 with two decimals, "3.00".
    QCOMPARE(four.value("s3"), QStringLiteral("3"));
    QCOMPARE(four.value("je2"), QStringLiteral("3.00"));
    QCOMPARE(four.value("kdry"), QStringLiteral("管理员"));
}

void TestFixedLayouts::korvexAmounts()
{
    Note note;
    note.total = 56.7;
    note.dateText = "2024年03月05日";
    QList<QVariantMap> one{
        {{"名称", "箱"}, {"数量", 2.5}, {"售价", 22.68}, {"金额", 56.70}, {"采购单号", "PO-1"}}};
    const auto t = korvex(note, one);
    // The line amount 56.70 is written without its point as "5670", while the total keeps it in
    // "￥56.70".
    QCOMPARE(t.value("je1"), QStringLiteral("5670"));
    QCOMPARE(t.value("s1"), QStringLiteral("2.5"));
    QCOMPARE(t.value("j1"), QStringLiteral("22.68"));
    QCOMPARE(t.value("d1"), QStringLiteral("PO-1"));
    QCOMPARE(t.value("mxx"), QStringLiteral("￥56.70"));
    QCOMPARE(t.value("yy") + t.value("mm") + t.value("dd"), QStringLiteral("240305"));
    // 56.70 in eight boxes is 00005670, so boxes 6 to 8 read 陆柒零.
    QCOMPARE(t.value("m6") + t.value("m7") + t.value("m8"), QStringLiteral("陆柒零"));
    QCOMPARE(t.value("zzs"), QStringLiteral("√"));
    QCOMPARE(t.value("sl"), QStringLiteral("17%"));
    QVERIFY(!t.contains("gsmc"));
}

void TestFixedLayouts::tessilJoinsNameAndSpecification()
{
    Note note;
    QList<QVariantMap> rows{{{"名称", "外箱"}, {"规格型号", "K=K"}, {"备注", "加急"}, {"商品编号", "P1"}},
                            {{"名称", "内卡"}, {"规格型号", ""}, {"商品编号", "P2"}}};
    // For a fresh note the name and specification are joined by " / " in p, with 备注 in g. An empty
    // specification leaves the name alone.
    const auto fresh = tessil(note, {}, rows);
    QCOMPARE(fresh.value("p1"), QStringLiteral("外箱 / K=K"));
    QCOMPARE(fresh.value("g1"), QStringLiteral("加急"));
    QCOMPARE(fresh.value("p2"), QStringLiteral("内卡"));
    QCOMPARE(fresh.value("p6"), QString()); // cleared first
    note.stored = true;
    // For a stored note the name stands alone in p and the specification moves to g.
    const auto stored = tessil(note, {}, rows);
    QCOMPARE(stored.value("p1"), QStringLiteral("外箱"));
    QCOMPARE(stored.value("g1"), QStringLiteral("K=K"));
}

void TestFixedLayouts::lumbraStoredNoteUsesSpareFields()
{
    Note note;
    note.stored = true;
    note.contact = "不用";
    note.other1 = "王经理";
    // For a stored note the contact comes from other1 instead of contact, and no xslx field is
    // written.
    const auto t = lumbra(note, {}, "u");
    QCOMPARE(t.value("lxr"), QStringLiteral("王经理"));
    QVERIFY(!t.contains("xslx"));
}

QTEST_GUILESS_MAIN(TestFixedLayouts)
#include "tst_fixedlayouts.moc"
