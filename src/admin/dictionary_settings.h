#pragma once
// The rows of the display dictionary (dict_config) as the page "字典管理" edits them.

#include "core/ui_message.h"

#include <QList>
#include <QString>
#include <QStringList>

// The texts the page always lists, in this order.
const QStringList& dict_preset_texts();

// Longest original or custom text taken in: a sidebar caption longer than this is no caption.
constexpr int DICT_TEXT_MAX = 50;

struct DictEntry {
    QString original;
    QString custom;
    bool enabled = false;
    bool stored = false;  // a dict_config row exists
};

// The preset texts in their order, then every other stored text in id order, each with its
// stored custom text and state (empty and unchecked when nothing is stored). The presets alone
// on a read failure (printed).
QList<DictEntry> load_dict_entries();
// Stores a replacement, enabled; an existing original text gets the new custom text instead.
UiResult add_dict_entry(const QString& original, const QString& custom);
UiResult delete_dict_entry(const QString& original);

struct DictSaveResult {
    UiResult result;
    int written = 0;
    int checked = 0;
};
// Writes every row that has a custom text, is checked or is stored, in one transaction, and logs
// the counts with type "字典管理". Untouched presets are not written.
DictSaveResult save_dict_entries(const QList<DictEntry>& rows, const QString& op_user);
