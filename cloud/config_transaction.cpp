// Running the steps of a settings change in one transaction.
#include "cloud/config_transaction.h"

#include "store/sqlite_base.h"

bool ConfigTransaction::Run()
{
    if (steps.empty()) return true;
    if (database == nullptr || !database->Begin()) return false;
    Tavrik::TransactionGuard guard(database);
    for (const auto& step : steps)
        if (!step()) return false;
    if (!database->Commit()) return false;
    guard.committed = true;
    return true;
}
