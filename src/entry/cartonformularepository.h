#pragma once

#include "entry/cartonformula.h"
#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <optional>

// Reads carton formulas from gs.
class CartonFormulaRepository
{
public:
    explicit CartonFormulaRepository(QSqlDatabase db) : m_db(std::move(db)) {}

    // The formula of a carton category (the first row by 编号 when several carry that name);
    // none for an empty category or one without a row.
    Result<std::optional<CartonFormula>> forCategory(const QString &category) const;

    static CartonFormula fromRecord(const QSqlRecord &record);

private:
    QSqlDatabase m_db;
};
