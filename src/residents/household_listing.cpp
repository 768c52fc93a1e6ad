/*
 * Overlaps the register listing with the household derivation, and reuses the early listing only
 * when the derivation succeeded and inserted or updated no household.
 */
#include "residents/household_listing.h"

#include "residents/household_derivation.h"

#include <future>

std::optional<RegisterListing> derive_and_list_households(const QString& table,
                                                          const QList<ModuleColumn>& columns,
                                                          const QString& keyword) {
    auto early = std::async(std::launch::async,
                            [&] { return list_register(table, columns, keyword); });
    const HouseholdSyncStats derived = sync_all_households();
    // Waited on before either return, so the by-reference captures stay valid while the worker
    // thread reads them.
    std::optional<RegisterListing> listing = early.get();
    if (listing && derived.ok && derived.inserted == 0 && derived.updated == 0) return listing;
    return list_register(table, columns, keyword);
}
