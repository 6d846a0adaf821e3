/*
 * Decides rights by comparing the account's right text exactly with Manager or Finance. The
 * require variants also warn through the context's messenger when the check fails.
 */
#include "store/rights.h"

#include "platform/core/messenger.h"
#include "store/appcontext.h"

namespace rights
{

bool isManager(const Account &account)
{
    return account.right == Manager;
}

bool isManagerOrFinance(const Account &account)
{
    return account.right == Manager || account.right == Finance;
}

namespace
{
bool require(const AppContext &ctx, bool allowed, const QString &refusal)
{
    // Only a refusal warns; an allowed check stays silent.
    if (!allowed)
        ctx.messenger().warn(refusal);
    return allowed;
}
} // namespace

bool requireManager(const AppContext &ctx, const QString &refusal)
{
    return require(ctx, isManager(ctx.account), refusal);
}

bool requireManagerOrFinance(const AppContext &ctx, const QString &refusal)
{
    return require(ctx, isManagerOrFinance(ctx.account), refusal);
}

} // namespace rights
