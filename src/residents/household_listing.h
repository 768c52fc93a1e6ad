#pragma once
// The households register as its page lists it: every household derived from the residents
// first, then the listing.

#include "records/register_listing.h"

#include <optional>

// Derives every household (one pass) and lists the register. The listing is read on a worker
// thread while the derivation runs; when the derivation changed no household, that is exactly
// what a listing after it would read, so it is kept, otherwise the register is listed again.
// Nothing when the listing fails (printed, as list_register does).
std::optional<RegisterListing> derive_and_list_households(const QString& table,
                                                          const QList<ModuleColumn>& columns,
                                                          const QString& keyword);
