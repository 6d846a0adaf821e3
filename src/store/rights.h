#pragma once

#include "store/account.h"

class AppContext;

// The two rights checks every protected opener uses.
namespace rights
{

inline const QString Manager = QStringLiteral("管理");
inline const QString Finance = QStringLiteral("财务");
inline const QString Operator = QStringLiteral("操作");

bool isManager(const Account &account);
bool isManagerOrFinance(const Account &account);

// The opener checks: when the logged-in account lacks the right, `refusal` is shown under
// "信息" with the warning icon and false comes back.
bool requireManager(const AppContext &ctx, const QString &refusal);
bool requireManagerOrFinance(const AppContext &ctx, const QString &refusal);

} // namespace rights
