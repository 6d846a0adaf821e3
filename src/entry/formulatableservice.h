#pragma once

#include "entry/cartonformula.h"
#include "platform/core/status.h"

#include <QList>
#include <QSqlDatabase>

// Keeps the gs table for the formula window: list, save all rows, delete one.
class FormulaTableService
{
public:
    explicit FormulaTableService(QSqlDatabase db) : m_db(std::move(db)) {}

    Result<QList<CartonFormula>> all() const;
    // Writes every row in one transaction: rows with id 0 are inserted and receive their 编号.
    Status save(QList<CartonFormula> &rows);
    Status remove(int id);

private:
    QSqlDatabase m_db;
};
