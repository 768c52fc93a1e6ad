#pragma once
// Shows choice entries in a combo box: the entry's text shown, its value as the item's data.

#include "records/choice_entries.h"

class QComboBox;

void fill_choice_combo(QComboBox* combo, const ChoiceEntries& choices);
