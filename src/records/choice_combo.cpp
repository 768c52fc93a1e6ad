/*
 * Adds each entry's text with its value as item data, then selects choices.selected.
 */
#include "records/choice_combo.h"

#include <QComboBox>

void fill_choice_combo(QComboBox* combo, const ChoiceEntries& choices) {
    for (const ChoiceEntry& entry : choices.entries) combo->addItem(entry.text, entry.value);
    combo->setCurrentIndex(choices.selected);
}
