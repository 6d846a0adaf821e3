/*
 * Tests SettingsStore, the option lists and ScreenCaptions against a test database. Most cases
 * change something, read it back through the loaders or raw SQL, and compare. The failure cases
 * make one table reject a statement with fault::refuse, then compare fault::snapshot of the
 * touched tables with one taken before, which shows that a failed save or delete leaves nothing
 * half-written.
 */
#include "store/optionlists.h"
#include "store/screencaptions.h"
#include "store/settingsrecord.h"
#include "store/settingsstore.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void periodKeyOfEachRule_data();
    void periodKeyOfEachRule();
    void saveWritesOnlyWhatChanged();
    void failedSaveKeepsEverything();
    void unknownColumnIsRefused();
    void deletingCategoryTakesItsValues();
    void captionsRoundTrip();
};

void TestSettingsStore::periodKeyOfEachRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("key");
    // For the test's fixed day, the month rules give year and month digits, the day rule adds the
    // day digits, and the custom rule gives an empty key.
    QTest::newRow("month") << "每月从1开始"
                           << "201207";
    QTest::newRow("day") << "每天从1开始"
                         << "20120706";
    QTest::newRow("custom") << "自定格式"
                            << "";
    QTest::newRow("running month") << "分月累加"
                                   << "201207";
}

// Saving a rule also writes its period key, and only the key: the counter stays.
void TestSettingsStore::periodKeyOfEachRule()
{
    QFETCH(QString, rule);
    QFETCH(QString, key);
    TestDb t;
    // Counter and key start at values that no rule produces here, so the test can tell the key was
    // rewritten while the counter kept its 7.
    QVERIFY(t.exec("UPDATE djno SET 送货单号 = 7, 送货单日期 = '201001'"));
    const QDate day(2012, 7, 6);
    QCOMPARE(SettingsStore::periodKeyFor(rule, day), key);
    QVERIFY(SettingsStore(t.db()).saveWithPeriodKey({}, rule, day).ok());
    QCOMPARE(SettingsRecord::load(t.db()).numberingRule(), rule);
    const QVariant stored = t.value("SELECT 送货单日期 FROM djno");
    // The custom rule's empty key must be stored as empty text, not as NULL.
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.toString(), key);
    QCOMPARE(t.value("SELECT 送货单号 FROM djno").toInt(), 7);
}

void TestSettingsStore::saveWritesOnlyWhatChanged()
{
    TestDb t;
    QVERIFY(t.exec("UPDATE djno SET 送货单日期 = '201001'"));
    QVERIFY(SettingsStore(t.db())
                .save({{"公司地址", "深圳市宝安区"}, {"是否打印标志", 1}, {"公司图标", QByteArray("png")}},
                      QDate(2012, 7, 6))
                .ok());
    const SettingsRecord r = SettingsRecord::load(t.db());
    QCOMPARE(r.text("公司地址"), QStringLiteral("深圳市宝安区"));
    QVERIFY(r.flag("是否打印标志"));
    QCOMPARE(r.blob("公司图标"), QByteArray("png"));
    // A field left out of the save keeps the text the fresh test database starts with.
    QCOMPARE(r.text("送货单备注"), QStringLiteral("请核对货物数量与规格，如有异议请于三日内提出。"));
    // No rule among the changes: the period key is left alone.
    QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), QStringLiteral("201001"));
    // A rule among the changes writes its key in the same save.
    QVERIFY(SettingsStore(t.db()).save({{"月天格式", "每天从1开始"}}, QDate(2012, 7, 6)).ok());
    QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), QStringLiteral("20120706"));
}

void TestSettingsStore::failedSaveKeepsEverything()
{
    TestDb t;
    const QStringList tables{"销货单位", "djno"};
    const QString before = fault::snapshot(t.db(), tables);
    // Only the UPDATE on djno is refused, so any write the save made to 销货单位 must be undone too
    // for the snapshot to match.
    fault::refuse(t.db(), "djno", "UPDATE");
    const Status s =
        SettingsStore(t.db()).saveWithPeriodKey({{"公司地址", "新地址"}}, "每天从1开始", QDate(2012, 7, 6));
    QVERIFY(!s);
    // The refused statement's error text is kept inside the message, after the save's own prefix.
    QVERIFY2(s.error().contains(fault::DiskFull), qPrintable(s.error()));
    QVERIFY(s.error().startsWith(QStringLiteral("保存系统设置没有完成")));
    QCOMPARE(fault::snapshot(t.db(), tables), before);
}

void TestSettingsStore::unknownColumnIsRefused()
{
    TestDb t;
    const QString before = fault::snapshot(t.db(), {"销货单位"});
    // The second key is a column name carrying SQL text, and the whole save is refused, including
    // the valid 公司地址 change.
    const Status s = SettingsStore(t.db()).save({{"公司地址", "x"}, {"id = 5, 中文名称", "y"}}, QDate());
    QVERIFY(!s);
    QCOMPARE(fault::snapshot(t.db(), {"销货单位"}), before);
}

void TestSettingsStore::deletingCategoryTakesItsValues()
{
    TestDb t;
    const QVariant zid = t.value("SELECT zid FROM zllb WHERE 资料类别 = '业务员'");
    const QStringList tables{"zllb", "ZLMC"};
    const int values = t.count("ZLMC");

    // A failure midway leaves the category and every value.
    const QString before = fault::snapshot(t.db(), tables);
    // With the category's own DELETE refused, anything the call removed from ZLMC must also be
    // back in the snapshot.
    fault::refuse(t.db(), "zllb", "DELETE");
    const Status refused = optionlists::deleteCategory(t.db(), zid);
    QVERIFY(!refused);
    QVERIFY(refused.error().startsWith(QStringLiteral("删除资料类别没有完成")));
    QCOMPARE(fault::snapshot(t.db(), tables), before);
    fault::allow(t.db());

    QVERIFY(optionlists::deleteCategory(t.db(), zid).ok());
    QCOMPARE(t.value("SELECT COUNT(*) FROM ZLMC WHERE ZID = :z", {{":z", zid}}).toInt(), 0);
    // Only the two values of the seeded 业务员 category are deleted.
    QCOMPARE(t.count("ZLMC"), values - 2);
    QVERIFY(optionlists::values(t.db(), "业务员", true).isEmpty());
}

void TestSettingsStore::captionsRoundTrip()
{
    TestDb t;
    auto fresh = ScreenCaptions::load(t.db());
    QVERIFY(fresh.ok());
    // A new database shows the standard names.
    const ScreenCaptions::Header &payment = ScreenCaptions::headers()[3];
    QCOMPARE(payment.column, QStringLiteral("收款方式"));
    QCOMPARE(fresh.value().textFor(payment, payment.targets[0]), QStringLiteral("付款方式"));
    QVERIFY(fresh.value().isShown("商品编号"));
    QVERIFY(!fresh.value().isShown("散数"));

    ScreenCaptions c = fresh.value();
    c.setHeaderName("送货车牌", "司机");
    c.setShown("商品编号", false);
    c.setTitle("名称", "货品");
    QVERIFY(c.save(t.db()).ok());
    const auto back = ScreenCaptions::load(t.db());
    QVERIFY(back.ok());
    QCOMPARE(back.value().headerName("送货车牌"), QStringLiteral("司机"));
    QVERIFY(!back.value().isShown("商品编号"));
    QCOMPARE(back.value().title("名称"), QStringLiteral("货品"));
    // Saving the captions keeps a single setlm row rather than adding a row per save.
    QCOMPARE(t.count("setlm"), 1);

    fault::refuse(t.db(), "setlm", "UPDATE");
    c.setHeaderName("送货车牌", "车号");
    // With the UPDATE on setlm refused the save fails, and loading again still shows the name
    // saved before.
    QVERIFY(!c.save(t.db()));
    QCOMPARE(ScreenCaptions::load(t.db()).value().headerName("送货车牌"), QStringLiteral("司机"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
