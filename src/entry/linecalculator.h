#pragma once

#include "entry/cartonformula.h"
#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QVariantMap>

// Recomputes a working line before it is written: by its carton category's formula when the
// category has one, otherwise by the plain amount rule.
class LineCalculator
{
public:
    explicit LineCalculator(QSqlDatabase db) : m_db(std::move(db)) {}

    // `line` holds cust_sp columns by name. On success the computed columns (参数1, 参数2, 平方价,
    // 面积, 金额, 客户名称) are updated in it; on failure it is left exactly as it was.
    Status recompute(QVariantMap &line, const QString &customerName,
                     const CustomerAllowances &customer) const;

    // The same for a stored working line, written back when something changed.
    Status recomputeStored(int lineId) const;

private:
    QSqlDatabase m_db;
};
