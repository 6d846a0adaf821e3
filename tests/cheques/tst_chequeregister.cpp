/*
 * Tests ChequeRegister, an editable row model over table zp. load reads the stored rows, add
 * appends an unsaved row, setValue records an edit, remove drops a row, and save writes the
 * pending inserts and updates. The cases check that a save writes only what was edited. A save
 * that fails part way must leave both the table and the pending edits as they were. remove must
 * act on the table at once, while edits to other rows stay pending.
 */
#include "cheques/chequeregister.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

class TestChequeRegister : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addEditSaveAndReadBack();
    void failedSaveKeepsEveryEdit();
    void removeDeletesOnlyThatCheque();
};

void TestChequeRegister::addEditSaveAndReadBack()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    // build::row returns the stored row's key, later compared with the key save assigns to the
    // added row.
    const int stored = build::row(db.db(), QStringLiteral("zp"),
                                  {{QStringLiteral("收款人"), QStringLiteral("旧收款人")},
                                   {QStringLiteral("用途"), QStringLiteral("货款")},
                                   {QStringLiteral("金额小写"), 100.0}});
    ChequeRegister reg(db.db());
    QVERIFY(reg.load().ok());
    QCOMPARE(reg.rowCount(), 1);

    // With one row loaded, add returns index 1. The new row starts as new, with 币别 set to 人民币.
    const int row = reg.add();
    QCOMPARE(row, 1);
    QVERIFY(reg.isNew(row));
    QCOMPARE(reg.value(row, QStringLiteral("币别")).toString(), QStringLiteral("人民币"));
    // Quotes and the like are bound, never pasted into the statement.
    const QString payee = QStringLiteral("O'Brien'); DELETE FROM zp; --");
    QVERIFY(reg.setValue(row, QStringLiteral("收款人"), payee));
    QVERIFY(reg.setValue(row, QStringLiteral("金额小写"), 1234.5));
    QVERIFY(reg.setValue(0, QStringLiteral("收款人"), QStringLiteral("新收款人")));
    // setValue refuses the key column 编号 and a name that is not a column, returning false for
    // each.
    QVERIFY(!reg.setValue(0, QStringLiteral("编号"), 99));
    QVERIFY(!reg.setValue(0, QStringLiteral("没有这列"), 1));
    QVERIFY(reg.hasPendingEdits());

    const Status s = reg.save();
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QVERIFY(!reg.hasPendingEdits());
    // The added row gets its key only on save, and that key is greater than the stored row's.
    QVERIFY(reg.key(row).toInt() > stored);
    QCOMPARE(db.count(QStringLiteral("zp")), 2);
    QCOMPARE(db.value(QStringLiteral("SELECT 收款人 || '|' || 用途 FROM zp WHERE 编号 = :k"),
                      {{QStringLiteral(":k"), stored}})
                 .toString(),
             QStringLiteral("新收款人|货款")); // only the changed column is written
    QCOMPARE(db.value(QStringLiteral("SELECT 收款人 FROM zp WHERE 编号 = :k"),
                      {{QStringLiteral(":k"), reg.key(row)}})
                 .toString(),
             payee);

    // A fresh register reads both rows back, with the added cheque at index 1 holding its amount
    // and default currency.
    ChequeRegister again(db.db());
    QVERIFY(again.load().ok());
    QCOMPARE(again.rowCount(), 2);
    QCOMPARE(again.value(1, QStringLiteral("币别")).toString(), QStringLiteral("人民币"));
    QCOMPARE(again.value(1, QStringLiteral("金额小写")).toDouble(), 1234.5);
    // An emptied box is an empty column.
    QVERIFY(again.setValue(0, QStringLiteral("用途"), QString()));
    QVERIFY(again.save().ok());
    // Saving an empty string writes NULL, not an empty text, as the isNull check shows.
    QVERIFY(db.value(QStringLiteral("SELECT 用途 FROM zp WHERE 编号 = :k"), {{QStringLiteral(":k"), stored}})
                .isNull());
}

void TestChequeRegister::failedSaveKeepsEveryEdit()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    build::row(db.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QStringLiteral("甲")}});
    ChequeRegister reg(db.db());
    QVERIFY(reg.load().ok());
    QVERIFY(reg.setValue(0, QStringLiteral("收款人"), QStringLiteral("乙")));
    const int row = reg.add();
    QVERIFY(reg.setValue(row, QStringLiteral("收款人"), QStringLiteral("丙")));

    // The update goes through, the insert after it fails: neither stays.
    const QString before = fault::snapshot(db.db(), {QStringLiteral("zp")});
    fault::refuse(db.db(), QStringLiteral("zp"), QStringLiteral("INSERT"));
    const Status s = reg.save();
    QVERIFY(!s.ok());
    QVERIFY2(s.error().startsWith(QStringLiteral("保存支票资料没有完成，资料保持原样。")),
             qPrintable(s.error()));
    QVERIFY2(s.error().contains(fault::DiskFull), qPrintable(s.error()));
    // The table must equal the snapshot, so any change written before the failure would show here.
    QCOMPARE(fault::snapshot(db.db(), {QStringLiteral("zp")}), before);
    // The register still holds both edits: row 0 is dirty, and the added row is new with no key,
    // so a later save can retry them unchanged.
    QVERIFY(reg.isDirty(0));
    QVERIFY(reg.isNew(row));
    QVERIFY(reg.key(row).isNull());

    // Once inserts are allowed, the same register saves with no new edits. Ordered by key, the
    // payees read 乙 then 丙.
    fault::allow(db.db());
    QVERIFY(reg.save().ok());
    QSqlQuery payees(db.db());
    QVERIFY(payees.exec(QStringLiteral("SELECT 收款人 FROM zp ORDER BY 编号")));
    QStringList stored;
    while (payees.next())
        stored << payees.value(0).toString();
    QCOMPARE(stored.join(QLatin1Char(',')), QStringLiteral("乙,丙"));
}

void TestChequeRegister::removeDeletesOnlyThatCheque()
{
    TestDb db;
    QVERIFY2(db.ok(), qPrintable(db.error()));
    for (const char *payee : {"甲", "乙"})
        build::row(db.db(), QStringLiteral("zp"), {{QStringLiteral("收款人"), QString::fromUtf8(payee)}});
    ChequeRegister reg(db.db());
    QVERIFY(reg.load().ok());
    // Row 1 is edited first, so the test can see that the edit outlives removing row 0.
    QVERIFY(reg.setValue(1, QStringLiteral("用途"), QStringLiteral("运费")));
    const int fresh = reg.add();

    // A cheque never saved goes without a statement; the stored one is deleted at once; the
    // other cheque's edit is still there to be saved.
    QVERIFY(reg.remove(fresh).ok());
    // Row 0 (甲) is deleted from the table without any save, leaving one stored row.
    QVERIFY(reg.remove(0).ok());
    QCOMPARE(db.count(QStringLiteral("zp")), 1);
    QCOMPARE(reg.rowCount(), 1);
    // The edited 乙 row has moved to index 0 and is still dirty. Saving then writes its 用途.
    QVERIFY(reg.isDirty(0));
    QVERIFY(reg.save().ok());
    QCOMPARE(db.value(QStringLiteral("SELECT 收款人 || 用途 FROM zp")).toString(), QStringLiteral("乙运费"));
}

QTEST_GUILESS_MAIN(TestChequeRegister)
#include "tst_chequeregister.moc"
