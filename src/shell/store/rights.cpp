/*
 * Compares an account's right text exactly with the Manager and Finance constants.
 */
#include "rights.h"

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

} // namespace rights
