/*
 * Edits two linked tables through two SqlRowModel grids. The left grid lists categories, and
 * moving its current row refetches the right grid with the values whose ZID is that category's id.
 * Writes and removals go through the optionlists store functions installed on the models, so the
 * models hold rows and hand them to the store to persist. m_shownCategory remembers which category
 * the value grid was last filled for, and pending rows are submitted before either grid changes
 * what it shows.
 */
#include "settings/optionlisteditor.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/detachchildren.h"
#include "store/appcontext.h"
#include "store/optionlists.h"

#include <QHBoxLayout>
#include <QMenu>

namespace
{

// Field names used both as grid column keys and as the column argument of setCurrentCell.
const QString Category = QStringLiteral("资料类别");
const QString Name = QStringLiteral("名称");

} // namespace

OptionListEditor::OptionListEditor(AppContext &ctx, const QString &categoryTitle, QWidget *parent)
    : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("optionListEditor"));
    const QSqlDatabase db = ctx.db();
    m_categories = new SqlRowModel(db, QStringLiteral("zllb"), QStringLiteral("zid"), this);
    m_values = new SqlRowModel(db, QStringLiteral("ZLMC"), QStringLiteral("id"), this);
    // Categories get a writer but no remover. A saved category is deleted through
    // optionlists::deleteCategory in deleteCategory() instead.
    m_categories->setWriter([this](const QVariantMap &fields, bool isNew) {
        return optionlists::writeCategory(m_ctx.db(), fields, isNew);
    });
    m_values->setWriter([this](const QVariantMap &fields, bool isNew) {
        return optionlists::writeValue(m_ctx.db(), fields, isNew);
    });
    m_values->setRemover([this](const QVariant &id) { return optionlists::deleteValue(m_ctx.db(), id); });

    m_categoryGrid = new DataGrid(this);
    m_categoryGrid->setObjectName(QStringLiteral("categoryGrid"));
    m_categoryGrid->setMessenger(ctx.messenger());
    m_categoryGrid->setModel(m_categories);
    m_categoryGrid->setColumns({GridColumn(Category, categoryTitle, 140)});
    m_categoryGrid->setMinimumWidth(170);

    m_valueGrid = new DataGrid(this);
    m_valueGrid->setObjectName(QStringLiteral("valueGrid"));
    m_valueGrid->setMessenger(ctx.messenger());
    m_valueGrid->setModel(m_values);
    m_valueGrid->setColumns({GridColumn(Name, QStringLiteral("名称"), 200)});
    m_valueGrid->setMinimumWidth(230);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("valueMenu"));
    m_menu->addAction(QStringLiteral("增加"), this, &OptionListEditor::addValue);
    m_menu->addAction(QStringLiteral("修改"), this, &OptionListEditor::editValue);
    m_menu->addAction(QStringLiteral("删除"), this, &OptionListEditor::deleteValue);
    m_valueGrid->setContextMenu(m_menu);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_categoryGrid, 2);
    layout->addWidget(m_valueGrid, 3);

    connect(m_categoryGrid, &DataGrid::currentRowChanged, this, [this] { showValuesOfCurrent(); });
}

OptionListEditor::~OptionListEditor()
{
    ui::detachChildren(*this);
}

bool OptionListEditor::report(const Status &s)
{
    // Shows a failed status as a warning and returns whether it succeeded, so each caller can stop
    // with a single test.
    if (!s)
        m_ctx.messenger().warn(s.error());
    return s.ok();
}

QVariant OptionListEditor::currentCategoryId() const
{
    const int row = m_categoryGrid->currentRow();
    // Gives a null QVariant when no category row is current.
    return row < 0 ? QVariant() : m_categories->key(row);
}

void OptionListEditor::reload()
{
    // The key is remembered rather than the row number, because the reselect can reorder or drop
    // rows. For example, the category with zid 7 at row 3 is found at row 2 after an earlier row
    // is gone.
    const QVariant keep = currentCategoryId();
    if (!report(m_categories->select(QStringLiteral("SELECT * FROM zllb ORDER BY zid"))))
        return;
    int row = keep.isValid() ? m_categories->rowOfKey(keep) : -1;
    if (row < 0 && m_categories->rowCount() > 0)
        row = 0;
    // Clearing m_shownCategory forces showValuesOfCurrent to refetch even when the same category
    // stays current, so the values are read afresh as well.
    m_shownCategory = QVariant();
    if (row >= 0)
        m_categoryGrid->setCurrentCell(row, Category);
    showValuesOfCurrent();
}

void OptionListEditor::showValuesOfCurrent()
{
    const QVariant zid = currentCategoryId();
    // Skipped only when the same category is shown and already has rows. An empty value list is
    // always refetched, which also covers a first call where both ids are null.
    if (zid == m_shownCategory && m_values->rowCount() > 0)
        return;
    // A value being typed belongs to the category it was started under.
    if (!report(m_values->submitRow()))
        return;
    // Set only after the pending value has been written. A failed submit leaves the old category's
    // values in the grid, and the next move tries again.
    m_shownCategory = zid;
    // A category not written yet has no values; its id is null and matches nothing.
    report(m_values->select(QStringLiteral("SELECT * FROM ZLMC WHERE ZID = :zid ORDER BY id"),
                            {{QStringLiteral(":zid"), zid}}));
}

void OptionListEditor::addValue()
{
    // The current category is written first, so a value is never added under a category row still
    // being typed. If that write fails, nothing is added.
    if (!report(m_categories->submitRow()))
        return;
    const QVariant zid = currentCategoryId();
    if (zid.isNull() || !zid.isValid()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择或增加一个资料类别。"));
        return;
    }
    // Makes sure the value grid shows this category before the row is appended, so the new row
    // sits among that category's values.
    showValuesOfCurrent();
    // The new row is prefilled with ZID so the writer stores it under this category. A negative
    // row means the model added nothing.
    const int row = m_values->appendRow({{QStringLiteral("ZID"), zid}});
    if (row < 0)
        return;
    m_valueGrid->setCurrentCell(row, Name);
    m_valueGrid->setFocus();
    m_valueGrid->edit(m_valueGrid->currentIndex());
}

void OptionListEditor::editValue()
{
    // With no values shown, the action falls to the category grid so the button still has
    // something to edit. An empty grid leaves currentIndex invalid, and no editor opens.
    DataGrid *grid = m_values->rowCount() > 0 ? m_valueGrid : m_categoryGrid;
    if (grid->currentRow() < 0)
        grid->setCurrentCell(0, grid == m_valueGrid ? Name : Category);
    grid->setFocus();
    if (grid->currentIndex().isValid())
        grid->edit(grid->currentIndex());
}

void OptionListEditor::deleteValue()
{
    // Only the value grid is affected here; categories are removed through deleteCategory.
    const int row = m_valueGrid->currentRow();
    if (row >= 0)
        report(m_values->removeRow(row));
}

void OptionListEditor::save()
{
    // Categories are written before values. If the category write fails, the value row is left
    // pending and not written.
    if (report(m_categories->submitRow()))
        report(m_values->submitRow());
}

void OptionListEditor::addCategory()
{
    // Any pending value and category are written before a new category row appears. Nothing is
    // added if either write fails.
    if (!report(m_values->submitRow()) || !report(m_categories->submitRow()))
        return;
    const int row = m_categories->appendRow();
    if (row < 0)
        return;
    m_categoryGrid->setCurrentCell(row, Category);
    m_categoryGrid->setFocus();
    m_categoryGrid->edit(m_categoryGrid->currentIndex());
}

void OptionListEditor::deleteCategory()
{
    const int row = m_categoryGrid->currentRow();
    if (row < 0)
        return;
    // An unwritten category exists only in the model, so dropping its row is enough and the store
    // is not called.
    if (m_categories->isNew(row)) {
        report(m_categories->removeRow(row));
        return;
    }
    // Discards a value being typed, since it would belong to the category about to be deleted.
    m_values->revertRow();
    if (!report(optionlists::deleteCategory(m_ctx.db(), m_categories->key(row))))
        return;
    m_shownCategory = QVariant();
    // reload() keeps the current key if it is still present; otherwise it falls back to the first
    // category, so the value grid follows whichever category becomes current.
    reload();
}
