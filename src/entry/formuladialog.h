#pragma once

#include "entry/cartonformula.h"
#include "entry/formulatableservice.h"
#include "platform/core/status.h"

#include <QDialog>

class AppContext;
class QTableWidget;

// "设置计算公式": the carton formulas of gs, one row per carton category.
class FormulaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FormulaDialog(AppContext &ctx, QWidget *parent = nullptr);

    // The opener's rights check: managers only; others are told so and nothing opens.
    static bool mayOpen(AppContext &ctx);

    QTableWidget *grid() const { return m_grid; }
    Status load();
    void addRow();
    void editCurrent();
    void deleteCurrent();
    Status save();
    bool isModified() const { return m_modified; }

protected:
    void done(int result) override;

private:
    void fitToColumns();
    void setRow(int row, const CartonFormula &f);
    CartonFormula rowFormula(int row) const;

    AppContext &m_ctx;
    FormulaTableService m_service;
    QTableWidget *m_grid;
    bool m_modified = false;
    bool m_loading = false;
};
