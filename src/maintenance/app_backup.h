#pragma once
// The companion app's full backup: a JSON file, or a folder with "data.json" and "images".
// Finding the file, checking it in one reading that keeps no rows, and reading the rows of a
// table one at a time for the import (app_backup_import.h), so that memory does not grow with
// the size of the file.

#include "core/json_reader.h"
#include "core/ui_message.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline const QString APP_BACKUP_TYPE = QStringLiteral("village_full_backup");
inline const QString APP_BACKUP_FILE_FILTERS = QStringLiteral("JSON文件 (*.json);;所有文件 (*.*)");
// Deeper nesting is refused: a row is an object of plain values, three levels down.
constexpr int APP_BACKUP_MAX_DEPTH = 64;
// More tables than any schema has are refused: their names are held while checking.
constexpr int APP_BACKUP_MAX_TABLES = 10000;

struct AppBackupSource {
    QString json_path;
    QString images_dir;  // empty when the backup has no images folder
};

// A chosen folder: its "data.json", else the first ".json" file found in its tree; images from
// "images" in the folder, else beside the JSON file. nullopt with "文件夹错误" when no JSON file
// is there.
std::optional<AppBackupSource> app_backup_source_from_folder(const QString& folder,
                                                             UiMessage* error);
// A chosen JSON file: images from "images" beside it, when that folder exists.
AppBackupSource app_backup_source_from_file(const QString& json_path);

// One table of the backup, in file order.
struct AppBackupTable {
    QString name;
    // Rows in its list; -1 when the value is neither a list of rows nor an object holding one.
    qint64 rows = -1;
    // When the value is an object: the position of its member "rows" (the last one counts).
    int rows_member = -1;
};

class AppBackup {
public:
    // Reads and checks the whole file: UTF-8 JSON, a root object of type "village_full_backup"
    // with at least one table; keeps the facts, not the rows. Null with the message to show
    // ("文件错误" or "格式错误") otherwise.
    static std::unique_ptr<AppBackup> load(const QString& json_path, UiMessage* error);

    const QString& path() const { return m_path; }
    QString backup_time() const { return m_backup_time; }  // "未知" when absent
    QString version() const { return m_version; }          // "未知" when absent
    const QList<AppBackupTable>& tables() const { return m_tables; }
    // The position of the root's member "tables" (the last one counts).
    int tables_member() const { return m_tables_member; }

private:
    AppBackup() = default;
    void read_root(JsonReader& reader);
    void read_tables(JsonReader& reader);
    QString m_path;
    QString m_type;
    QString m_backup_time = QStringLiteral("未知");
    QString m_version = QStringLiteral("未知");
    QList<AppBackupTable> m_tables;
    bool m_tables_is_object = false;
    int m_tables_member = -1;
};

// The rows of one table, read one at a time. Of each row object it keeps the values of the
// given field names (a repeated key keeps its first place and its last value); other keys are
// read and dropped.
class AppBackupRows {
public:
    // `reader` stands at the table's value, which holds a list of rows (table.rows >= 0).
    AppBackupRows(JsonReader& reader, const AppBackupTable& table, std::vector<std::string> fields);
    // Reads the next row; false after the last (the reader then stands after the table's value).
    bool next();
    // Reads past the remaining rows.
    void skip_rest();
    // False for a row that is not an object (a plain text, a number, a list).
    bool is_object() const { return m_is_object; }
    // Positions in `fields` of the keys the row gives, in file order.
    const std::vector<int>& present() const { return m_present; }
    const JsonScalar& value(int field) const { return m_values[size_t(field)]; }
    // The field's value, or null when the row lacks it.
    const JsonScalar* find(int field) const {
        return m_given[size_t(field)] ? &m_values[size_t(field)] : nullptr;
    }

private:
    int field_of(std::string_view key, size_t position);

    JsonReader& m_reader;
    bool m_wrapped;  // the list is the member "rows" of an object
    bool m_done = false;
    std::vector<std::string> m_fields;
    std::vector<JsonScalar> m_values;
    std::vector<char> m_given;
    std::vector<int> m_present;
    bool m_is_object = false;
    JsonScalar m_dropped;
    // The key met at each position of the previous row and its field: rows mostly repeat them.
    std::vector<std::string> m_keys_seen;
    std::vector<int> m_fields_seen;
};

// The confirmation's text: the warning, the backup's facts and the import rules.
QString app_backup_confirmation_text(const AppBackup& backup);
