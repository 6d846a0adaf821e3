#include "store/tablerowwriter.h"
#include "support/testdb.h"

#include <QtTest>

// Every grid's row reaches the database through this writer; these cases are what it must never
// let through (text or NaN in a number column) and what it must hand back.
class TestTableRowWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberColumns_data();
    void numberColumns();
    void insertUpdateRemove();
    void limitedUpdate();
};

void TestTableRowWriter::numberColumns_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("number") << QVariant(12.5) << true << QVariant(12.5);
    QTest::newRow("number text") << QVariant(QStringLiteral(" 3.25 ")) << true << QVariant(3.25);
    QTest::newRow("full-width text") << QVariant(QStringLiteral("１２．５")) << true << QVariant(12.5);
    QTest::newRow("empty text is nothing") << QVariant(QString()) << true << QVariant();
    QTest::newRow("NaN text") << QVariant(QStringLiteral("NaN")) << false << QVariant();
    QTest::newRow("inf text") << QVariant(QStringLiteral("inf")) << false << QVariant();
    QTest::newRow("NaN number") << QVariant(qQNaN()) << false << QVariant();
    QTest::newRow("text") << QVariant(QStringLiteral("十二")) << false << QVariant();
    QTest::newRow("grouped digits") << QVariant(QStringLiteral("1,5")) << false << QVariant();
}

void TestTableRowWriter::numberColumns()
{
    QFETCH(QVariant, given);
    QFETCH(bool, taken);
    QFETCH(QVariant, stored);
    TestDb t;
    QVERIFY(t.exec("INSERT INTO cust_sp (客户名称, 商品编号, 数量) VALUES ('甲', 'P1', 5)"));
    const QVariant id = t.value("SELECT id FROM cust_sp");
    const TableRowWriter writer(t.db(), "cust_sp", "id");

    const Result<QVariantMap> row = writer.write({{"id", id}, {"数量", given}}, false);
    QCOMPARE(row.ok(), taken);
    const QVariant now = t.value("SELECT 数量 FROM cust_sp");
    if (!taken) {
        QVERIFY2(row.error().contains("数量"), qPrintable(row.error()));
        QCOMPARE(now.toDouble(), 5.0); // nothing written
        return;
    }
    QCOMPARE(now.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(now.toDouble(), stored.toDouble());
}

void TestTableRowWriter::insertUpdateRemove()
{
    TestDb t;
    const TableRowWriter writer(t.db(), "cust_sp", "id");

    // A new row gets its key and comes back as stored; empty fields are left to the table.
    const Result<QVariantMap> added =
        writer.write({{"客户名称", "甲"}, {"数量", "2"}, {"备注", QVariant()}}, true);
    QVERIFY2(added.ok(), qPrintable(added.error()));
    const QVariant id = added.value().value("id");
    QVERIFY(id.toInt() > 0);
    QCOMPARE(added.value().value("数量").toDouble(), 2.0);
    QCOMPARE(t.value("SELECT 客户名称 FROM cust_sp WHERE id = :id", {{":id", id}}).toString(), "甲");

    // An update writes only the fields given.
    QVERIFY(writer.write({{"id", id}, {"备注", "加急"}}, false).ok());
    QCOMPARE(t.value("SELECT 数量 FROM cust_sp WHERE id = :id", {{":id", id}}).toDouble(), 2.0);
    QCOMPARE(t.value("SELECT 备注 FROM cust_sp WHERE id = :id", {{":id", id}}).toString(), "加急");

    // A field the table lacks refuses the row.
    const Result<QVariantMap> unknown = writer.write({{"id", id}, {"不存在", 1}}, false);
    QVERIFY(!unknown.ok());
    QVERIFY(unknown.error().contains("不存在"));

    QVERIFY(writer.remove(id).ok());
    QCOMPARE(t.count("cust_sp"), 0);

    // A row another clerk deleted meanwhile: the edit is refused, not reported as saved.
    const Result<QVariantMap> gone = writer.write({{"id", id}, {"备注", "迟到的修改"}}, false);
    QVERIFY(!gone.ok());
    QVERIFY2(gone.error().contains("已不在表中"), qPrintable(gone.error()));
    QCOMPARE(t.count("cust_sp"), 0);
}

// A picker's grid may change its tick and nothing else.
void TestTableRowWriter::limitedUpdate()
{
    TestDb t;
    QVERIFY(t.exec("INSERT INTO cust_sp (客户名称, 数量) VALUES ('甲', 5)"));
    const QVariant id = t.value("SELECT id FROM cust_sp");
    const TableRowWriter writer(t.db(), "cust_sp", "id");
    QVERIFY(writer.update({{"id", id}, {"备注", "x"}}, false, {"备注"}).ok());
    QVERIFY(!writer.update({{"id", id}, {"数量", 9}}, false, {"备注"}).ok());
    QVERIFY(!writer.update({{"备注", "y"}}, true, {"备注"}).ok());
    QCOMPARE(t.value("SELECT 数量 FROM cust_sp").toDouble(), 5.0);
    QCOMPARE(t.count("cust_sp"), 1);
}

QTEST_GUILESS_MAIN(TestTableRowWriter)
#include "tst_tablerowwriter.moc"
