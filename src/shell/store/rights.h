#pragma once

#include "account.h"

// The two rights checks every protected opener uses.
namespace rights
{

inline const QString Manager = QStringLiteral("管理");
inline const QString Finance = QStringLiteral("财务");
inline const QString Operator = QStringLiteral("操作");

bool isManager(const Account &account);
bool isManagerOrFinance(const Account &account);

} // namespace rights
