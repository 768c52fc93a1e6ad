/*
 * Reads and writes the home page settings kept as key/value rows in sys_config.
 * get_dashboard_config starts from default_dashboard_config and lets each stored value replace its
 * default, reading lists and the per-group object with the JSON helpers and counts with
 * whole_number. Any query or parse failure throws inside its try and yields fresh defaults.
 * save_dashboard_config turns only the fields present in an update into text and writes them
 * together. The village map title lives under its own key, outside the six keys of the
 * configuration.
 */
#include "dashboard/dashboard_config.h"

#include "core/console.h"
#include "core/database.h"
#include "core/json_text.h"
#include "dashboard/dashboard_cards.h"

#include <QHash>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {
const QString KEY_CARDS = QStringLiteral("dashboard_cards");
const QString KEY_SHORTCUTS = QStringLiteral("shortcut_modules");
const QString KEY_GROUP_PER_ROW = QStringLiteral("group_per_row");
const QString KEY_SHORTCUTS_PER_ROW = QStringLiteral("shortcuts_per_row");
const QString KEY_BAR = QStringLiteral("bar_chart_options");
const QString KEY_PIE = QStringLiteral("pie_chart_options");
const QString KEY_MAP_TITLE = QStringLiteral("village_map_title");

// A whole number from stored JSON: a number (truncated) or a text holding one; throws otherwise.
int whole_number(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return value.get<int>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound keeps the cast within int range; a float at or beyond it falls through to the
        // throw.
        if (std::isfinite(number) && std::abs(number) < 1e9) return int(number);
    }
    if (value.is_string()) {
        bool ok = false;
        const int number = from_std(value.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return number;
    }
    throw std::runtime_error("not a whole number: " + value.dump());
}

// Throwing rather than returning an empty list makes one unreadable list abandon the whole stored
// configuration, not just its own key.
QStringList stored_list(const QString& text) {
    const auto list = json_loads_list(text);
    if (!list) throw std::runtime_error("not a JSON list");
    return *list;
}
}  // namespace

DashboardConfig default_dashboard_config() {
    DashboardConfig config;
    config.cards = dashboard_card_ids();
    config.shortcuts = DEFAULT_SHORTCUTS();
    for (const QString& group : dashboard_card_groups()) config.group_per_row.append({group, 4});
    config.shortcuts_per_row = 4;
    config.bar_opts = dashboard_card_ids();
    config.pie_opts = dashboard_card_ids();
    return config;
}

DashboardConfig get_dashboard_config(SqliteConnection& conn) {
    DashboardConfig config = default_dashboard_config();
    try {
        QHash<QString, QString> stored;
        // An empty value is never recorded, so it keeps the default as if the key were absent; a
        // key returned twice keeps the later row's value.
        for (const DbRow& row :
             conn.query(QStringLiteral(
                            "SELECT key, value FROM sys_config WHERE key IN (?, ?, ?, ?, ?, ?)"),
                        {KEY_CARDS, KEY_SHORTCUTS, KEY_GROUP_PER_ROW, KEY_SHORTCUTS_PER_ROW,
                         KEY_BAR, KEY_PIE}))
            if (!row.text(1).isEmpty()) stored.insert(row.text(0), row.text(1));
        if (stored.contains(KEY_CARDS)) config.cards = stored_list(stored.value(KEY_CARDS));
        if (stored.contains(KEY_SHORTCUTS))
            config.shortcuts = stored_list(stored.value(KEY_SHORTCUTS));
        // Only catalogue groups are looked up: stored keys of other groups are ignored and groups
        // missing from the object keep 4. With groups A and B, {"A": 3, "Z": 2} gives A 3 and B 4.
        if (stored.contains(KEY_GROUP_PER_ROW)) {
            const auto object = json_loads(stored.value(KEY_GROUP_PER_ROW));
            if (!object || !object->is_object()) throw std::runtime_error("not a JSON object");
            for (auto& [group, per_row] : config.group_per_row) {
                const auto found = object->find(to_std(group));
                if (found != object->end()) per_row = whole_number(*found);
            }
        }
        // The value is stored as bare text, not JSON, so it is wrapped as a JSON string and takes
        // the string branch of whole_number: "6" gives 6, "6.5" throws.
        if (stored.contains(KEY_SHORTCUTS_PER_ROW))
            config.shortcuts_per_row =
                whole_number(nlohmann::ordered_json(to_std(stored.value(KEY_SHORTCUTS_PER_ROW))));
        if (stored.contains(KEY_BAR)) config.bar_opts = stored_list(stored.value(KEY_BAR));
        if (stored.contains(KEY_PIE)) config.pie_opts = stored_list(stored.value(KEY_PIE));
        return config;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[首页配置] 读取失败，使用默认配置: ") +
                      QString::fromUtf8(e.what()));
        return default_dashboard_config();
    }
}

DashboardConfig get_dashboard_config() {
    try {
        auto conn = open_db();
        // Read failures are handled inside the overload; this catch only sees a failure to open
        // the database.
        return get_dashboard_config(*conn);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[首页配置] 读取失败，使用默认配置: ") +
                      QString::fromUtf8(e.what()));
        return default_dashboard_config();
    }
}

// The texts are built before the database is opened. group_per_row is written as an object keyed
// by group name, so an empty list stores {}, which on reading leaves every group at 4;
// shortcuts_per_row is stored as bare decimal text, matching how it is read back.
bool save_dashboard_config(const DashboardConfigUpdate& update) {
    QList<QPair<QString, QString>> values;
    if (update.cards) values.append({KEY_CARDS, json_dumps_list(*update.cards)});
    if (update.shortcuts) values.append({KEY_SHORTCUTS, json_dumps_list(*update.shortcuts)});
    if (update.group_per_row) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& [group, per_row] : *update.group_per_row) object[to_std(group)] = per_row;
        values.append({KEY_GROUP_PER_ROW, json_dumps(object)});
    }
    if (update.shortcuts_per_row)
        values.append({KEY_SHORTCUTS_PER_ROW, QString::number(*update.shortcuts_per_row)});
    if (update.bar_opts) values.append({KEY_BAR, json_dumps_list(*update.bar_opts)});
    if (update.pie_opts) values.append({KEY_PIE, json_dumps_list(*update.pie_opts)});
    try {
        auto conn = open_db();
        DbTransaction transaction(*conn);
        // An exception from any write skips commit(); an update with no fields still opens the
        // database, commits no statements and returns true.
        for (const auto& [key, value] : values)
            conn->exec(QStringLiteral("REPLACE INTO sys_config (key, value) VALUES (?, ?)"),
                       {key, value});
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[首页配置] 保存失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QString village_map_title() {
    try {
        auto conn = open_db();
        const QString title =
            conn->scalar(QStringLiteral("SELECT value FROM sys_config WHERE key = ?"),
                         {KEY_MAP_TITLE})
                .toString()
                .trimmed();
        // A missing row, a null value or a value of only whitespace all read as empty and give the
        // default title.
        if (!title.isEmpty()) return title;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[村居布局] 标题读取失败: ") + QString::fromUtf8(e.what()));
    }
    return DEFAULT_VILLAGE_MAP_TITLE;
}

bool set_village_map_title(const QString& title) {
    try {
        auto conn = open_db();
        const QString trimmed = title.trimmed();
        // Deleting on a blank title makes village_map_title fall back to the default instead of
        // reading an empty value.
        if (trimmed.isEmpty())
            conn->exec(QStringLiteral("DELETE FROM sys_config WHERE key = ?"), {KEY_MAP_TITLE});
        else
            conn->exec(QStringLiteral("REPLACE INTO sys_config (key, value) VALUES (?, ?)"),
                       {KEY_MAP_TITLE, trimmed});
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[村居布局] 标题保存失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}
