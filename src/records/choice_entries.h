#pragma once
// The entries of a choice input (the editor's fixed lists, the group row). A stored value the
// list does not know stays selectable as an entry of its own, preselected, so that saving a
// record changes only what the user changed.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct ChoiceEntry {
    QString text;   // what the choice shows
    QString value;  // what saving writes
};

struct ChoiceEntries {
    QList<ChoiceEntry> entries;
    int selected = 0;
};

// "（不设置/未分组）" (value "0"), then every group by id; the stored group id preselected. A
// stored value that is no group's id is shown as "<value>（未在村组管理中）" and kept.
ChoiceEntries group_choice_entries(const QList<QPair<qint64, QString>>& groups,
                                   const QString& stored);

// A fixed list; a new record starts on the first entry. An edited record keeps its stored
// value, listed after the fixed ones when the list lacks it.
ChoiceEntries fixed_choice_entries(const QStringList& choices, const QString& stored,
                                   bool editing);
