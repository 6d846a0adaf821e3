/*
 * Qt Test cases drive OptionListDialog through its named buttons and its editor's two row models,
 * categories and values, then read what was stored back through optionlists::values or raw table
 * counts. chooseCategory makes a category current by its text so that the values grid follows it,
 * and click presses a button found by object name. Each case builds its own TestDb and relies on
 * its seeded categories and their values.
 */
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "settings/optionlistdialog.h"
#include "settings/optionlisteditor.h"
#include "store/optionlists.h"
#include "support/testdb.h"

#include <QPushButton>
#include <QtTest>

namespace
{

// Scans every category row and makes the one whose 资料类别 text equals name current in the category
// grid, which the values model then follows. With no match nothing changes; if two rows matched,
// the last one would stay current.
void chooseCategory(OptionListEditor &editor, const QString &name)
{
    SqlRowModel *categories = editor.categories();
    for (int r = 0; r < categories->rowCount(); ++r)
        if (categories->value(r, "资料类别").toString() == name)
            editor.categoryGrid()->setCurrentCell(r, "资料类别");
}

// Finds the push button by object name anywhere under form; if it is missing, QVERIFY2 records the
// failure with the name as its message and returns from this helper only.
void click(QWidget &form, const char *button)
{
    auto *b = form.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

} // namespace

class TestOptionLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newValueBelongsToCurrentCategory();
    void newCategoryWithValues();
    void deleteValueAndCategory();
};

void TestOptionLists::newValueBelongsToCurrentCategory()
{
    TestDb t;
    OptionListDialog form(t.ctx());
    form.show();
    OptionListEditor &editor = *form.editor();
    chooseCategory(editor, "业务员");
    // The seeded data gives this category two values.
    QCOMPARE(editor.values()->rowCount(), 2);
    click(form, "addButton");
    // addButton appends the blank row at the end of the values model, so the last index is the one
    // to fill.
    const int row = editor.values()->rowCount() - 1;
    QVERIFY(editor.values()->setValue(row, "名称", QStringLiteral("王五")));
    click(form, "saveButton");
    QCOMPARE(optionlists::values(t.db(), "业务员", true), QStringList({"张三", "李四", "王五"}));

    // Another category shows its own values; a value typed but not saved is kept on closing.
    chooseCategory(editor, "仓库");
    QCOMPARE(editor.values()->rowCount(), 2);
    click(form, "addButton");
    QVERIFY(editor.values()->setValue(editor.values()->rowCount() - 1, "名称", QStringLiteral("纸板仓")));
    click(form, "closeButton");
    QVERIFY(optionlists::values(t.db(), "仓库", false).contains("纸板仓"));
    QVERIFY(!optionlists::values(t.db(), "业务员", false).contains("纸板仓"));
}

void TestOptionLists::newCategoryWithValues()
{
    TestDb t;
    OptionListDialog form(t.ctx());
    form.show();
    OptionListEditor &editor = *form.editor();
    click(form, "addCategoryButton");
    const int row = editor.categories()->rowCount() - 1;
    QVERIFY(editor.categories()->setValue(row, "资料类别", QStringLiteral("颜色")));
    // A category that was only just typed has no values yet, so the values grid is empty.
    QCOMPARE(editor.values()->rowCount(), 0);
    // Adding a value writes the new category first, so the value has its id.
    click(form, "addButton");
    // Row 0 is the added row, because the values model was empty before addButton.
    QVERIFY(editor.values()->setValue(0, "名称", QStringLiteral("牛皮色")));
    click(form, "saveButton");
    QCOMPARE(optionlists::values(t.db(), "颜色", false), QStringList({"牛皮色"}));
}

void TestOptionLists::deleteValueAndCategory()
{
    TestDb t;
    OptionListDialog form(t.ctx());
    form.show();
    OptionListEditor &editor = *form.editor();
    chooseCategory(editor, "送货车牌");
    editor.valueGrid()->setCurrentCell(0, "名称");
    click(form, "deleteButton");
    QCOMPARE(optionlists::values(t.db(), "送货车牌", false).size(), 1);

    // Number of category rows in zllb before the current category is deleted.
    const int categories = t.count("zllb");
    click(form, "deleteCategoryButton");
    QCOMPARE(t.count("zllb"), categories - 1);
    // No ZLMC row keeps a ZID missing from zllb, so deleting a category removes its values as
    // well.
    QCOMPARE(t.value("SELECT COUNT(*) FROM ZLMC WHERE ZID NOT IN (SELECT zid FROM zllb)").toInt(), 0);
    // The category grid is reloaded and shows one row fewer, matching the table.
    QCOMPARE(editor.categories()->rowCount(), categories - 1);
}

QTEST_MAIN(TestOptionLists)
#include "tst_optionlistdialog.moc"
