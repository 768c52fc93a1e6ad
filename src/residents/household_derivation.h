#pragma once
// Households follow the residents: a household's head, phone and member count are derived from
// the residents whose house numbers normalise alike.

#include <QString>
#include <QStringList>

// Derives the household of one house number on a connection of its own. Never throws; errors
// go to the sync log and the console.
void sync_household(const QString& house_no);

// Distinct non-empty house numbers of resident as stored, in order of first appearance.
QStringList resident_house_numbers();

struct HouseholdSyncStats {
    bool ok = true;
    int house_numbers = 0;  // distinct normalised house numbers derived
    int inserted = 0;
    int updated = 0;
};

// Derives every house number of resident in one pass over residents and households, with the
// same result as sync_household for each of resident_house_numbers() in turn. One transaction.
HouseholdSyncStats sync_all_households();
