/*
 * Checks NotePrintData, which gathers what printing a delivery note needs: named text objects,
 * header and line rows, digit boxes, logo, format and a note summary. storedNote reads a saved
 * note from shd and shdsp and marks its source "s". newNote builds a new note from a NotePrintJob
 * and the customer's working lines and marks its source "z". Company settings in 销货单位 decide the
 * kdr object, memo22Format, the phone line and the logo. Preview and direct jobs differ in which
 * objects they add and which rows the fixed layouts receive.
 */
#include "issue/noteprintdata.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QtTest>

class TestNotePrintData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void companyObjects_data();
    void companyObjects();
    void newNoteTakesTheEntryTab();
    void storedNoteTakesItsOwnValues();
};

// Rows give the 打印用户名 flag, the 小数位数 text, the expected kdr object and the expected memo22Format.
void TestNotePrintData::companyObjects_data()
{
    QTest::addColumn<int>("printUser");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("kdr");
    QTest::addColumn<QString>("format");
    // With the flag set to 1, kdr becomes 管理员 instead of the stored 开单人 李会计.
    QTest::newRow("user name wins over 开单人") << 1 << "3"
                                                << "管理员"
                                                << "%2.3n";
    // With the flag at 0, kdr is the stored 开单人. The decimal count enters the format after "%2.",
    // so 8 gives "%2.8n".
    QTest::newRow("开单人") << 0 << "8"
                            << "李会计"
                            << "%2.8n";
    // A value of 9 gives an empty memo22Format, just like an empty value in the next row.
    QTest::newRow("9 keeps the template's format") << 0 << "9"
                                                   << "李会计"
                                                   << "";
    QTest::newRow("empty keeps the template's format") << 0 << ""
                                                       << "李会计"
                                                       << "";
}

void TestNotePrintData::companyObjects()
{
    QFETCH(int, printUser);
    QFETCH(QString, decimals);
    QFETCH(QString, kdr);
    QFETCH(QString, format);
    TestDb t;
    // One UPDATE sets the company row. 公司传真 is NULL on purpose: dhcz must still read "传真: "
    // followed by nothing.
    t.exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '本公司纸品包装厂', 打印用户名 = :u, 小数位数 = :d,"
                          " 开单人 = '李会计', 送货人 = '小陈',"
                          " 公司电话 = '0755-1', 公司传真 = NULL, 是否打印标志 = 1, 公司图标 = :logo"),
           {{QStringLiteral(":u"), printUser},
            {QStringLiteral(":d"), decimals},
            {QStringLiteral(":logo"), QByteArray::fromHex("89504E47")}});
    // A note with only a number and a date is enough for storedNote to succeed.
    t.exec(QStringLiteral("INSERT INTO shd (送货单号, 日期) VALUES ('X1', '2024年03月05日')"));
    const auto data = NotePrintData::storedNote(t.ctx(), QStringLiteral("X1"));
    QVERIFY2(data.ok(), qPrintable(data.error()));
    QCOMPARE(data.value().objects.value(QStringLiteral("kdr")), kdr);
    QCOMPARE(data.value().memo22Format, format);
    QCOMPARE(data.value().objects.value(QStringLiteral("shr")), QStringLiteral("小陈"));
    QCOMPARE(data.value().objects.value(QStringLiteral("gsmc")), QStringLiteral("本公司纸品包装厂"));
    // Phone and fax share one object in a fixed pattern, and the missing fax leaves the trailing
    // space.
    QCOMPARE(data.value().objects.value(QStringLiteral("dhcz")), QStringLiteral("电话: 0755-1 传真: "));
    // The logo shows because 是否打印标志 is 1, and its bytes come back unchanged.
    QVERIFY(data.value().logoVisible);
    QCOMPARE(data.value().logo, QByteArray::fromHex("89504E47"));
}

void TestNotePrintData::newNoteTakesTheEntryTab()
{
    TestDb t;
    // Creates customer 甲 with an address. The returned id links the working lines below and the
    // job to this customer.
    const int psid = build::customer(t.db(), QStringLiteral("甲"), 0,
                                     {{QStringLiteral("送货地址"), QStringLiteral("宝安")}});
    // Three working lines: A with 数量 2, B with only 散数 5, and C with 数量 -1.
    build::workingLine(t.db(), psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("A")}, {QStringLiteral("数量"), 2.0}});
    build::workingLine(t.db(), psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("B")}, {QStringLiteral("散数"), 5.0}});
    build::workingLine(t.db(), psid, QStringLiteral("甲"),
                       {{QStringLiteral("商品编号"), QStringLiteral("C")}, {QStringLiteral("数量"), -1.0}});

    // A preview job carrying what the entry tab holds: number, date, customer, capitals and total.
    NotePrintJob job;
    job.kind = NotePrintJob::Kind::Preview;
    job.number = QStringLiteral("2024030007");
    job.dateText = QStringLiteral("2024年03月05日");
    job.customerId = psid;
    job.customerName = QStringLiteral("甲");
    job.capitals = QStringLiteral("人民币壹仟贰佰叁拾肆元伍角");
    job.total = 1234.5;
    auto data = NotePrintData::newNote(t.ctx(), job);
    QVERIFY2(data.ok(), qPrintable(data.error()));
    // Source "z" marks data built from the entry tab, not from a stored note.
    QCOMPARE(data.value().source, QStringLiteral("z"));
    QCOMPARE(data.value().header.size(), 1);
    QCOMPARE(data.value().header.first().value(QStringLiteral("送货地址")).toString(),
             QStringLiteral("宝安"));
    QStringList codes;
    for (const QVariantMap &line : data.value().lines)
        codes << line.value(QStringLiteral("商品编号")).toString();
    // The printed lines keep A and the negative line C but drop B, which has loose pieces and no
    // 数量.
    QCOMPARE(codes, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(data.value().objects.value(QStringLiteral("shdno")), job.number);
    QCOMPARE(data.value().objects.value(QStringLiteral("shrq")), job.dateText);
    QCOMPARE(data.value().objects.value(QStringLiteral("dxje")), job.capitals);
    // The total 1234.5 fills eight boxes as 零 零 壹 貳 叁 肆 伍 零, so box m4 holds 貳.
    QCOMPARE(data.value().objects.value(QStringLiteral("m4")), QStringLiteral("貳"));
    // Preview data includes the gslxr object. The direct job below must not include it.
    QVERIFY(data.value().objects.contains(QStringLiteral("gslxr")));
    QCOMPARE(data.value().note.number, job.number);
    QCOMPARE(data.value().note.address, QStringLiteral("宝安"));
    QCOMPARE(data.value().note.total, job.total);
    // The fixed layouts of the format dialog print the loose-pieces line, not the returned one.
    auto codesOf = [](const QList<QVariantMap> &rows) {
        QStringList out;
        for (const QVariantMap &row : rows)
            out << row.value(QStringLiteral("商品编号")).toString();
        return out;
    };
    // The layout rows take A and the loose-pieces line B but leave out C, the opposite choice from
    // the printed lines.
    QCOMPARE(codesOf(data.value().layoutRows), QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    // Reuses the same job as a direct print, so only the kind changes between the two results.
    job.kind = NotePrintJob::Kind::Direct;
    data = NotePrintData::newNote(t.ctx(), job);
    // Direct printing gets no digit boxes: m1 is absent.
    QVERIFY(!data.value().objects.contains(QStringLiteral("m1")));
    QVERIFY(!data.value().objects.contains(QStringLiteral("gslxr")));
    // For direct printing the layout rows match the printed lines, A and C.
    QCOMPARE(codesOf(data.value().layoutRows), codes);
}

void TestNotePrintData::storedNoteTakesItsOwnValues()
{
    TestDb t;
    // The stored note has total 56.7, which fills the eight boxes as 零 零 零 零 伍 陆 柒 零, so m6 is 陆
    // and m8 is 零.
    t.exec(QStringLiteral("INSERT INTO shd (送货单号, 日期, 大写金额, 总金额, 客户名称)"
                          " VALUES ('2024020003', '2024年02月01日', '人民币伍拾陆元柒角', 56.7, '甲')"));
    // Lines go in with ids 9 then 4, plus a line of another note that must not be picked up.
    t.exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 商品编号) VALUES ('2024020003', 9, 'B'),"
                          " ('2024020003', 4, 'A'), ('OTHER', 1, 'X')"));
    const auto data = NotePrintData::storedNote(t.ctx(), QStringLiteral("2024020003"));
    QVERIFY2(data.ok(), qPrintable(data.error()));
    QCOMPARE(data.value().source, QStringLiteral("s"));
    QCOMPARE(data.value().objects.value(QStringLiteral("shdno")), QStringLiteral("2024020003"));
    QCOMPARE(data.value().objects.value(QStringLiteral("shrq")), QStringLiteral("2024年02月01日"));
    QCOMPARE(data.value().objects.value(QStringLiteral("dxje")), QStringLiteral("人民币伍拾陆元柒角"));
    QCOMPARE(data.value().objects.value(QStringLiteral("m8")), QStringLiteral("零"));
    QCOMPARE(data.value().objects.value(QStringLiteral("m6")), QStringLiteral("陆"));
    // Only this note's two lines are kept. A comes first although it was inserted second, so lines
    // follow id order.
    QCOMPARE(data.value().lines.size(), 2);
    QCOMPARE(data.value().lines.first().value(QStringLiteral("商品编号")).toString(), QStringLiteral("A"));
    QCOMPARE(data.value().header.first().value(QStringLiteral("客户名称")).toString(), QStringLiteral("甲"));

    // An unknown note number is an error, not empty data.
    QVERIFY(!NotePrintData::storedNote(t.ctx(), QStringLiteral("NONE")).ok());
}

QTEST_GUILESS_MAIN(TestNotePrintData)
#include "tst_noteprintdata.moc"
