#pragma once
// Per-user column layouts of the registers (column_config) and the rule that turns a stored
// layout into a page's effective columns. A layout belongs to (user, table), so two modules on
// the same table share it. Custom columns have keys beginning with "custom_" and keep their
// values in custom_data.

#include "core/module_registry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One column of a layout, as stored or as edited in the column dialog.
struct ColumnEntry {
    QString column_key;
    QString display_name;
    bool visible = true;
    bool is_custom = false;
    // Position among the table's columns; an entry without one is saved at its list position.
    std::optional<int> order_index;
};

inline const QString CUSTOM_KEY_PREFIX = QStringLiteral("custom_");
bool is_custom_key(const QString& key);
// A column of the business table: a non-empty key that is not a custom key.
bool is_real_column(const ModuleColumn& column);

// Whether `table` is the business table of a registered module: the only tables whose names
// the register code puts into SQL.
bool is_register_table(const QString& table);

// Stored entries of (user, table) by order_index; any failure gives an empty list.
QList<ColumnEntry> load_column_config(const QString& user_name, const QString& table_name);
// Replaces the stored layout in one transaction. False on failure (printed).
bool save_column_config(const QString& user_name, const QString& table_name,
                        const QList<ColumnEntry>& config_list);
bool reset_column_config(const QString& user_name, const QString& table_name);

// The effective columns of a page. `table_columns` are the business table's columns
// (PRAGMA table_info): stored entries naming a column the table no longer has are ignored, so a
// stale layout never reaches SQL. An empty `table_columns` skips that check. Without stored
// entries, or when nothing remains, `current` is kept.
QList<ModuleColumn> effective_columns(const QList<ColumnEntry>& stored,
                                      const QList<ModuleColumn>& defaults,
                                      const QList<ModuleColumn>& current,
                                      const QStringList& table_columns);
// The same for the logged-in layout of (user, table), read from the database.
QList<ModuleColumn> apply_column_layout(const QString& user_name, const QString& table_name,
                                        const QList<ModuleColumn>& defaults,
                                        const QList<ModuleColumn>& current);

// The column dialog's full list: the page's columns (visible), then the other stored entries
// (hidden), then default columns not yet listed.
QList<ColumnEntry> header_entries(const QList<ModuleColumn>& current,
                                  const QList<ColumnEntry>& stored,
                                  const QList<ModuleColumn>& defaults,
                                  const QStringList& table_columns);
QList<ColumnEntry> load_header_entries(const QString& user_name, const QString& table_name,
                                       const QList<ModuleColumn>& defaults,
                                       const QList<ModuleColumn>& current);

// "custom_" + the Unix seconds; when that key is taken, "_2", "_3", ... is appended, so two
// columns added within one second stay two columns.
QString unique_custom_key(qint64 unix_seconds, const QSet<QString>& taken);
// A label that two visible entries share (a cleared label counts as its key), else empty: the
// editor and the import tell columns apart by label, so a layout must not repeat one.
QString duplicate_visible_label(const QList<ColumnEntry>& entries);

// A new key for `table_name` at the clock's present second, unique against `keys_in_dialog` and
// against every key stored for that table by any user, in column_config or custom_data (values
// of a removed column must not reappear under a new column).
QString new_custom_column_key(const QString& table_name, const QStringList& keys_in_dialog);

// Outcome of the column dialog for a page: a reset deletes the stored layout and gives the
// defaults; otherwise the entries are saved and the layout applied again over `current`.
QList<ModuleColumn> apply_header_settings(const QString& user_name, const QString& table_name,
                                          const QList<ModuleColumn>& defaults,
                                          const QList<ModuleColumn>& current, bool reset_requested,
                                          const QList<ColumnEntry>& entries);
