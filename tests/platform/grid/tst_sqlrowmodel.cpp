/*
 * Exercises SqlRowModel over the lines table of a GridTestDb. Each slot builds a fresh database
 * and a model keyed on id, selects rows, changes them through setValue, setData, recomputeRow or
 * appendRow, and then checks both the model and the table through t.value. Edits stay in one
 * pending row until submitRow runs, or until another row is edited or recomputed, which first
 * writes the pending row. A beforeWrite hook may change values or refuse the write, and a writer
 * given to setWriter receives the fields in place of the table. The checks rely on the seeded
 * rows: id 1 is 甲 with 数量 1 and 单价 2.5, id 2 is 乙 with 数量 3 and 单价 1.25, and id 3 is 丙.
 */
#include "gridtestdb.h"
#include "platform/grid/sqlrowmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestSqlRowModel : public QObject
{
    Q_OBJECT

private:
    // Selects every row with id of at least :min, in id order. With min 1, model rows 0, 1 and 2
    // are ids 1, 2 and 3.
    static const QString kSelect;

private Q_SLOTS:
    void editsWaitForSubmit();
    void editingAnotherRowWritesThePendingOneFirst();
    void hookChangesValuesBeforeTheWrite();
    void recomputePutsBackOnlyWhatChanged();
    void recomputeReachesUnshownFields();
    void recomputeFromTheHookAndBesideAPendingRow();
    void refusedWriteKeepsEditsAndWritesNothing();
    void writerStoresRowsInsteadOfTheModel();
    void withoutWriterRowsAreReadOnly();
    void numberInput_data();
    void numberInput();
    void appendedRowIsInsertedOnSubmit();
    void revertDropsEditsAndUnwrittenRows();
    void removeRowDeletesAtOnce();
    void sortsNumbersByValueWithNullsFirst();
};

const QString TestSqlRowModel::kSelect = QStringLiteral("SELECT * FROM lines WHERE id >= :min ORDER BY id");

void TestSqlRowModel::editsWaitForSubmit()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QCOMPARE(m.rowCount(), 3);

    QVERIFY(m.setValue(0, "数量", 5));
    QVERIFY(m.isDirty(0));
    // The edit is held in the model only, so the table still has the seeded 1.
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 1.0);

    QSignalSpy written(&m, &SqlRowModel::rowWritten);
    QVERIFY(m.submitRow().ok());
    QCOMPARE(written.count(), 1);
    // A dirtyRow of -1 means no row is pending.
    QCOMPARE(m.dirtyRow(), -1);
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 5.0);
    // Only the edited field is written.
    QCOMPARE(t.value("SELECT 名称 FROM lines WHERE id = 1").toString(), QStringLiteral("甲"));
}

void TestSqlRowModel::editingAnotherRowWritesThePendingOneFirst()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QVERIFY(m.setValue(0, "名称", "甲甲"));
    // Editing row 1 while row 0 is pending writes row 0 first. That leaves row 1 as the only
    // pending row, with its edit not yet in the table.
    QVERIFY(m.setValue(1, "名称", "乙乙"));
    QCOMPARE(t.value("SELECT 名称 FROM lines WHERE id = 1").toString(), QStringLiteral("甲甲"));
    QCOMPARE(t.value("SELECT 名称 FROM lines WHERE id = 2").toString(), QStringLiteral("乙"));
    QCOMPARE(m.dirtyRow(), 1);
}

void TestSqlRowModel::hookChangesValuesBeforeTheWrite()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    // The hook runs inside submitRow before the write and may set fields itself. Here 金额 becomes
    // 数量 times 单价, 4 × 1.25 = 5 for id 2, and that value reaches both the table and the model.
    m.setBeforeWrite([](SqlRowModel &model, int row) {
        const double amount = model.value(row, "数量").toDouble() * model.value(row, "单价").toDouble();
        model.setValue(row, "金额", amount);
        return Status::success();
    });
    QVERIFY(m.setValue(1, "数量", 4));
    QVERIFY(m.submitRow().ok());
    QCOMPARE(t.value("SELECT 金额 FROM lines WHERE id = 2").toDouble(), 5.0);
    QCOMPARE(m.value(1, "金额").toDouble(), 5.0);
}

void TestSqlRowModel::recomputePutsBackOnlyWhatChanged()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    // Counts dataChanged so a recompute that changed nothing can be told apart from one that did.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    // Nothing changed: the row stays clean.
    QVERIFY(m.recomputeRow(1, [](QVariantMap &line) {
                 line.insert("名称", line.value("名称"));
                 return Status::success();
             }).ok());
    QVERIFY(!m.isDirty(1));
    QCOMPARE(changed.count(), 0);

    // For id 2 this gives 3 × 1.25 = 3.75. recomputeRow puts back only the field that differs, so
    // dataChanged fires once, for the 金额 column.
    const auto amount = [](QVariantMap &line) {
        line.insert("金额", line.value("数量").toDouble() * line.value("单价").toDouble());
        return Status::success();
    };
    QVERIFY(m.recomputeRow(1, amount).ok());
    QVERIFY(m.isDirty(1));
    QCOMPARE(m.value(1, "金额").toDouble(), 3.75);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().column(), m.fieldIndex("金额"));
    QVERIFY(t.value("SELECT 金额 FROM lines WHERE id = 2").isNull()); // written with the row only

    // A failing recompute leaves the row as it was, whatever it did to the values.
    const Status failed = m.recomputeRow(1, [](QVariantMap &line) {
        line.insert("数量", 99);
        return Status::failure("公式错误");
    });
    // The callback's own error text is returned as it was, and 数量 stays 3 despite the 99 the
    // callback inserted.
    QCOMPARE(failed.error(), QStringLiteral("公式错误"));
    QCOMPARE(m.value(1, "数量").toDouble(), 3.0);

    // Text that is no number is refused as typed text would be.
    const Status refused = m.recomputeRow(1, [](QVariantMap &line) {
        line.insert("数量", "abc");
        return Status::success();
    });
    // The refusal names the field, and the row keeps its 3.
    QVERIFY(refused.error().contains("数量"));
    QCOMPARE(m.value(1, "数量").toDouble(), 3.0);

    // Submitting now writes the 3.75 kept from the successful recompute.
    QVERIFY(m.submitRow().ok());
    QCOMPARE(t.value("SELECT 金额 FROM lines WHERE id = 2").toDouble(), 3.75);
}

void TestSqlRowModel::recomputeReachesUnshownFields()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    // The SELECT leaves out 类别 and 金额, yet setValue and recomputeRow still reach both.
    QVERIFY(m.select("SELECT id, 名称, 数量, 单价 FROM lines ORDER BY id").ok());
    QVERIFY(m.setValue(0, "类别", "普通箱")); // not shown
    QVariantMap seen;
    QVERIFY(m.recomputeRow(0, [&seen](QVariantMap &line) {
                 seen = line;
                 line.insert("金额", 2.5);   // a table field the SELECT does not show
                 line.insert("无此列", 1.0); // no field of the table: kept out
                 return Status::success();
             }).ok());
    // The map passed to the callback holds the pending, unselected 类别 and the selected 单价 of id 1.
    QCOMPARE(seen.value("类别").toString(), QStringLiteral("普通箱"));
    QCOMPARE(seen.value("单价").toDouble(), 2.5);
    QVERIFY(m.submitRow().ok());
    // Both unselected fields reach the table on submit, while 无此列 is dropped without failing the
    // recompute.
    QCOMPARE(t.value("SELECT 类别 || '/' || 金额 FROM lines WHERE id = 1").toString(),
             QStringLiteral("普通箱/2.5"));
}

void TestSqlRowModel::recomputeFromTheHookAndBesideAPendingRow()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    int hookRuns = 0;
    // The hook itself calls recomputeRow on the row being written. A hookRuns of 1 after one
    // submit shows that the nested recompute starts no second write.
    m.setBeforeWrite([&hookRuns](SqlRowModel &model, int row) {
        ++hookRuns;
        return model.recomputeRow(row, [](QVariantMap &line) {
            line.insert("金额", line.value("数量").toDouble() * line.value("单价").toDouble());
            return Status::success();
        });
    });
    // id 1 has 单价 2.5, so 数量 4 gives 金额 10 in the table.
    QVERIFY(m.setValue(0, "数量", 4));
    QVERIFY(m.submitRow().ok());
    QCOMPARE(hookRuns, 1);
    QCOMPARE(t.value("SELECT 金额 FROM lines WHERE id = 1").toDouble(), 10.0);

    // Recomputing another row first writes the pending one, as editing it would.
    QVERIFY(m.setValue(0, "数量", 2));
    // Recomputing row 2 while row 0 is pending runs the hook for row 0 and writes it (2 × 2.5 =
    // 5). Row 2 is then left pending.
    QVERIFY(m.recomputeRow(2, [](QVariantMap &line) {
                 line.insert("名称", "丙丙");
                 return Status::success();
             }).ok());
    QCOMPARE(hookRuns, 2);
    QCOMPARE(t.value("SELECT 金额 FROM lines WHERE id = 1").toDouble(), 5.0);
    QCOMPARE(m.dirtyRow(), 2);
}

void TestSqlRowModel::refusedWriteKeepsEditsAndWritesNothing()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    // The hook sets 金额 before refusing; the test checks that this change never reaches the table.
    m.setBeforeWrite([](SqlRowModel &model, int row) {
        model.setValue(row, "金额", 99); // a change made before refusing must not reach the table
        if (model.value(row, "数量").toDouble() < 0)
            return Status::failure("数量不能为负数");
        return Status::success();
    });
    // writeRefused carries the refusal text as its second argument.
    QSignalSpy refused(&m, &SqlRowModel::writeRefused);
    QVERIFY(m.setValue(0, "数量", -2));
    const Status s = m.submitRow();
    QVERIFY(!s.ok());
    QCOMPARE(s.error(), QStringLiteral("数量不能为负数"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("数量不能为负数"));
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 1.0);
    QVERIFY(t.value("SELECT 金额 FROM lines WHERE id = 1").isNull());
    // After a refusal the row stays pending with the typed -2, so it can be corrected and
    // submitted again.
    QVERIFY(m.isDirty(0));
    QCOMPARE(m.value(0, "数量").toDouble(), -2.0);

    // Editing another row is refused too while the pending row cannot be written.
    QVERIFY(!m.setValue(1, "数量", 8));
    // Row 1 keeps its seeded 3.
    QCOMPARE(m.value(1, "数量").toDouble(), 3.0);

    // Correcting the value lets the same pending row be written.
    QVERIFY(m.setValue(0, "数量", 2));
    QVERIFY(m.submitRow().ok());
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 2.0);
}

// The model writes nothing of its own: without a writer no cell is editable, a pending row is
// refused and nothing reaches the table.
void TestSqlRowModel::withoutWriterRowsAreReadOnly()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QVERIFY(!(m.flags(m.index(0, m.fieldIndex("数量"))) & Qt::ItemIsEditable));
    // setValue still succeeds in the model; only writing is refused. submitRow and removeRow both
    // fail, and the table keeps its 1 and its three rows.
    QVERIFY(m.setValue(0, "数量", 9));
    QVERIFY(!m.submitRow().ok());
    QVERIFY(!m.removeRow(0).ok());
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 1").toDouble(), 1.0);
    QCOMPARE(t.value("SELECT COUNT(*) FROM lines").toInt(), 3);
}

void TestSqlRowModel::writerStoresRowsInsteadOfTheModel()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QList<QVariantMap> given;
    // The writer gets the fields and whether the row is new, and returns the stored fields. The
    // model takes those back as the row's values, including 金额 7.5 and, for a new row, the key 42.
    m.setWriter([&](const QVariantMap &fields, bool isNew) -> Result<QVariantMap> {
        given.append(fields);
        if (fields.value("数量").toDouble() < 0)
            return Status::failure("数量不能为负数");
        QVariantMap stored = fields;
        stored.insert("金额", 7.5); // what the writer's store computed
        if (isNew)
            stored.insert("id", 42);
        return stored;
    });

    // An existing row: only its changed fields and its key; the model itself writes nothing.
    QVERIFY(m.setValue(1, "数量", 6));
    QVERIFY(m.submitRow().ok());
    // Only the key and the changed 数量 are passed, with 6 read back as a double.
    QCOMPARE(given.last(), (QVariantMap{{"id", 2}, {"数量", 6.0}}));
    QCOMPARE(m.value(1, "金额").toDouble(), 7.5);
    // The table keeps 3 because the writer stored nothing.
    QCOMPARE(t.value("SELECT 数量 FROM lines WHERE id = 2").toDouble(), 3.0);
    QVERIFY(!m.isDirty(1));

    // A refusal keeps the edits pending.
    QSignalSpy refused(&m, &SqlRowModel::writeRefused);
    QVERIFY(m.setValue(0, "数量", -1));
    QVERIFY(!m.submitRow().ok());
    QCOMPARE(refused.count(), 1);
    QVERIFY(m.isDirty(0));

    // A new row: every filled field, no key; the stored key comes back.
    m.revertRow();
    const int row = m.appendRow({{"名称", "丁"}});
    QVERIFY(m.submitRow().ok());
    QCOMPARE(given.last(), (QVariantMap{{"名称", "丁"}}));
    // The key 42 returned by the writer becomes the row's key, and the row stops counting as new.
    QCOMPARE(m.key(row).toInt(), 42);
    QVERIFY(!m.isNew(row));
}

void TestSqlRowModel::numberInput_data()
{
    // Each case gives the text typed into the 数量 cell, whether setData accepts it, and what the
    // table holds afterwards. A refused entry leaves the seeded 1.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    // Surrounding spaces are ignored and empty text stores null. A comma is not read as a
    // separator, so 1,5 is refused.
    QTest::newRow("decimal") << " 2.5 " << true << QVariant(2.5);
    QTest::newRow("empty is null") << "" << true << QVariant();
    QTest::newRow("text") << "abc" << false << QVariant(1.0);
    QTest::newRow("group separator") << "1,5" << false << QVariant(1.0);
}

void TestSqlRowModel::numberInput()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    // inputRejected fires once per refused entry, with a message naming the field as its third
    // argument.
    QSignalSpy rejected(&m, &SqlRowModel::inputRejected);
    QCOMPARE(m.setData(m.index(0, m.fieldIndex("数量")), typed), accepted);
    QCOMPARE(rejected.count(), accepted ? 0 : 1);
    if (!accepted)
        QVERIFY(rejected.at(0).at(2).toString().contains("数量"));
    // submitRow must succeed in every case, whether the input was accepted or not.
    QVERIFY(m.submitRow().ok());
    const QVariant inTable = t.value("SELECT 数量 FROM lines WHERE id = 1");
    QCOMPARE(inTable.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(inTable.toDouble(), stored.toDouble());
}

void TestSqlRowModel::appendedRowIsInsertedOnSubmit()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select("SELECT id, 名称, 数量 FROM lines ORDER BY id").ok());
    // appendRow returns the new row's index, 3 after the three selected rows, and keeps 类别 even
    // though it is not selected.
    const int row = m.appendRow({{"名称", "丁"}, {"类别", "普通箱"}}); // 类别 is not in the SELECT
    QCOMPARE(row, 3);
    QVERIFY(m.isNew(row));
    // Appending writes nothing to the table until submit.
    QCOMPARE(t.value("SELECT COUNT(*) FROM lines").toInt(), 3);
    QVERIFY(m.setValue(row, "数量", 6));
    QVERIFY(m.submitRow().ok());
    QVERIFY(!m.isNew(row));
    // The key the table assigned, 4, is read back into the row.
    QCOMPARE(m.key(row).toInt(), 4);
    QSqlQuery stored(t.db);
    QVERIFY(stored.exec("SELECT 名称, 类别, 数量, 选择 FROM lines WHERE id = 4") && stored.next());
    QCOMPARE(stored.value(0).toString(), QStringLiteral("丁"));
    QCOMPARE(stored.value(1).toString(), QStringLiteral("普通箱"));
    QCOMPARE(stored.value(2).toDouble(), 6.0);
    // 选择 was never given, yet it reads 0 in the table.
    QCOMPARE(stored.value(3).toInt(), 0);
}

void TestSqlRowModel::revertDropsEditsAndUnwrittenRows()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QVERIFY(m.setValue(0, "名称", "改"));
    // revertRow restores 甲 and clears the pending row.
    m.revertRow();
    QCOMPARE(m.value(0, "名称").toString(), QStringLiteral("甲"));
    QCOMPARE(m.dirtyRow(), -1);

    m.appendRow({{"名称", "丁"}});
    QCOMPARE(m.rowCount(), 4);
    // For an appended row that was never written, revertRow removes it from the model; the table
    // never had it.
    m.revertRow();
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(t.value("SELECT COUNT(*) FROM lines").toInt(), 3);
}

void TestSqlRowModel::removeRowDeletesAtOnce()
{
    GridTestDb t;
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    QVERIFY(m.setValue(2, "名称", "丙丙"));
    // removeRow deletes id 1 from the table at once, without submitRow. The pending edit on what
    // was row 2 moves with it to row 1.
    QVERIFY(m.removeRow(0).ok());
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.dirtyRow(), 1); // the pending edit follows its row
    QCOMPARE(t.value("SELECT COUNT(*) FROM lines WHERE id = 1").toInt(), 0);
    QVERIFY(m.submitRow().ok());
    QCOMPARE(t.value("SELECT 名称 FROM lines WHERE id = 3").toString(), QStringLiteral("丙丙"));
}

void TestSqlRowModel::sortsNumbersByValueWithNullsFirst()
{
    GridTestDb t;
    // Seeding 9 and 10 checks that sorting is by number: compared as text, 10 would sort before 9.
    t.exec("UPDATE lines SET 数量 = 10 WHERE id = 2");
    t.exec("UPDATE lines SET 数量 = 9 WHERE id = 1");
    SqlRowModel m(t.db, "lines", "id");
    t.writeThrough(m);
    QVERIFY(m.select(kSelect, {{"min", 1}}).ok());
    // The persistent index on id 2 must follow that row to index 2 after the sort.
    QPersistentModelIndex second(m.index(1, 0)); // row with 10
    m.sort(m.fieldIndex("数量"), Qt::AscendingOrder);
    // The order is 丙 first, then 甲 with 9, then 乙 with 10.
    QCOMPARE(m.value(0, "名称").toString(), QStringLiteral("丙"));
    QCOMPARE(m.value(1, "名称").toString(), QStringLiteral("甲"));
    QCOMPARE(m.value(2, "名称").toString(), QStringLiteral("乙"));
    QCOMPARE(second.row(), 2);
    m.sort(m.fieldIndex("数量"), Qt::DescendingOrder);
    // Descending order puts 乙, with 10, first.
    QCOMPARE(m.value(0, "名称").toString(), QStringLiteral("乙"));
}

QTEST_GUILESS_MAIN(TestSqlRowModel)
#include "tst_sqlrowmodel.moc"
