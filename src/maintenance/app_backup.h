#pragma once
// The companion app's full backup: a JSON file, or a folder with "data.json" and "images".
// Finding the file, reading and checking it; the import itself is in app_backup_import.h.

#include "core/ui_message.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

inline const QString APP_BACKUP_TYPE = QStringLiteral("village_full_backup");
inline const QString APP_BACKUP_FILE_FILTERS = QStringLiteral("JSON文件 (*.json);;所有文件 (*.*)");
// Larger files are refused before reading: the whole document is held in memory.
constexpr qint64 APP_BACKUP_MAX_BYTES = qint64(512) * 1024 * 1024;
// Deeper nesting is refused: a row is an object of plain values, three levels down.
constexpr int APP_BACKUP_MAX_DEPTH = 64;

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
    const nlohmann::ordered_json* value;  // the list of rows, or an object holding "rows"
};

class AppBackup {
public:
    // Reads and checks the file: UTF-8 JSON, a root object of type "village_full_backup" with at
    // least one table. Null with the message to show ("文件错误" or "格式错误") otherwise.
    static std::unique_ptr<AppBackup> load(const QString& json_path, UiMessage* error);
    ~AppBackup();

    const QString& path() const { return m_path; }
    QString backup_time() const { return m_backup_time; }  // "未知" when absent
    QString version() const { return m_version; }          // "未知" when absent
    const QList<AppBackupTable>& tables() const { return m_tables; }

private:
    AppBackup() = default;
    QString m_path;
    QString m_backup_time;
    QString m_version;
    std::unique_ptr<nlohmann::ordered_json> m_root;
    QList<AppBackupTable> m_tables;
};

// The confirmation's text: the warning, the backup's facts and the import rules.
QString app_backup_confirmation_text(const AppBackup& backup);
