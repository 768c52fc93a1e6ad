/*
 * Builds choice lists for editor inputs; a stored value the list lacks gets its own entry and is
 * preselected, so an unchanged save writes it back.
 */
#include "records/choice_entries.h"

ChoiceEntries group_choice_entries(const QList<QPair<qint64, QString>>& groups,
                                   const QString& stored) {
    ChoiceEntries result;
    result.entries << ChoiceEntry{QStringLiteral("（不设置/未分组）"), QStringLiteral("0")};
    const QString value = stored.trimmed();
    bool numeric = false;
    const qint64 id = value.toLongLong(&numeric);
    // Compared as numbers: the column may hold the id as text.
    for (const auto& [group_id, name] : groups) {
        result.entries << ChoiceEntry{name, QString::number(group_id)};
        // Only the first group with a matching nonzero id is selected; e.g. stored " 7 " is
        // trimmed to 7 and selects group 7 at its position in the list.
        if (numeric && id != 0 && group_id == id && result.selected == 0)
            result.selected = int(result.entries.size()) - 1;
    }
    const bool no_group = value.isEmpty() || (numeric && id == 0);
    // selected still at 0 means no group matched; e.g. stored "12" with no group 12 adds
    // "12（未在村组管理中）", whose value is the stored text as given.
    if (result.selected == 0 && !no_group) {
        result.entries << ChoiceEntry{value + QStringLiteral("（未在村组管理中）"), stored};
        result.selected = int(result.entries.size()) - 1;
    }
    return result;
}

ChoiceEntries fixed_choice_entries(const QStringList& choices, const QString& stored,
                                   bool editing) {
    ChoiceEntries result;
    for (const QString& choice : choices) result.entries << ChoiceEntry{choice, choice};
    // A new record keeps selected at 0, the first fixed entry.
    if (!editing) return result;
    const int at = int(choices.indexOf(stored));
    if (at >= 0) {
        result.selected = at;
    } else {
        result.entries << ChoiceEntry{stored, stored};
        result.selected = int(result.entries.size()) - 1;
    }
    return result;
}
