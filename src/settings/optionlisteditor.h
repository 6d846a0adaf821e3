#pragma once

#include "platform/core/status.h"

#include <QWidget>

class AppContext;
class DataGrid;
class QMenu;
class SqlRowModel;

// The option lists as two grids: categories (zllb) on the left, the values (ZLMC) of the current
// category on the right. Rows are written when left or by save(); a new value belongs to the
// current category. The option-list window and the company settings window both hold one.
class OptionListEditor : public QWidget
{
    Q_OBJECT
public:
    // `categoryTitle` is the category column's title ("类别" or "项目").
    OptionListEditor(AppContext &ctx, const QString &categoryTitle, QWidget *parent = nullptr);
    ~OptionListEditor() override;

    // Reads both lists afresh, keeping the current category when it is still there.
    void reload();

    // The buttons and the value grid's popup menu.
    void addValue();
    void editValue();
    void deleteValue();
    void save();
    void addCategory();
    void deleteCategory();

    DataGrid *categoryGrid() const { return m_categoryGrid; }
    DataGrid *valueGrid() const { return m_valueGrid; }
    SqlRowModel *categories() const { return m_categories; }
    SqlRowModel *values() const { return m_values; }

private:
    void showValuesOfCurrent();
    QVariant currentCategoryId() const;
    bool report(const Status &s);

    AppContext &m_ctx;
    SqlRowModel *m_categories;
    SqlRowModel *m_values;
    DataGrid *m_categoryGrid;
    DataGrid *m_valueGrid;
    QMenu *m_menu;
    QVariant m_shownCategory;
};
