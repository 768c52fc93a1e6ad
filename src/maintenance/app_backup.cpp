#include "maintenance/app_backup.h"

#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

// The first ".json" file of the tree, files of a folder before its sub-folders, by name.
QString first_json_file(const QString& folder) {
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (file.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
            return file.absoluteFilePath();
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString found = first_json_file(sub.absoluteFilePath());
        if (!found.isEmpty()) return found;
    }
    return QString();
}

QString existing_dir(const QString& path) {
    return QFileInfo(path).isDir() ? QFileInfo(path).absoluteFilePath() : QString();
}

// The deepest nesting of arrays and objects, counted without building anything; stops counting
// at `limit`.
int nesting_depth(const QByteArray& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// A shown value of the root: text as it is, anything else as JSON, "未知" when absent.
QString shown_text(const Json& root, const char* key) {
    const auto it = root.find(key);
    if (it == root.end() || it->is_null()) return QStringLiteral("未知");
    if (it->is_string()) return from_std(it->get<std::string>());
    return from_std(it->dump());
}

UiMessage format_error(const QString& text) {
    return {QStringLiteral("error"), QStringLiteral("格式错误"), text};
}
}  // namespace

std::optional<AppBackupSource> app_backup_source_from_folder(const QString& folder,
                                                             UiMessage* error) {
    const QDir dir(folder);
    AppBackupSource source;
    const QString data_json = dir.filePath(QStringLiteral("data.json"));
    source.json_path = QFileInfo(data_json).isFile() ? QFileInfo(data_json).absoluteFilePath()
                                                     : first_json_file(folder);
    if (source.json_path.isEmpty()) {
        *error = {QStringLiteral("error"), QStringLiteral("文件夹错误"),
                  QStringLiteral("所选文件夹中未找到data.json文件")};
        return std::nullopt;
    }
    source.images_dir = existing_dir(dir.filePath(QStringLiteral("images")));
    if (source.images_dir.isEmpty())
        source.images_dir =
            existing_dir(QFileInfo(source.json_path).dir().filePath(QStringLiteral("images")));
    return source;
}

AppBackupSource app_backup_source_from_file(const QString& json_path) {
    AppBackupSource source;
    source.json_path = QFileInfo(json_path).absoluteFilePath();
    source.images_dir = existing_dir(QFileInfo(json_path).dir().filePath(QStringLiteral("images")));
    return source;
}

AppBackup::~AppBackup() = default;

std::unique_ptr<AppBackup> AppBackup::load(const QString& json_path, UiMessage* error) {
    const auto file_error = [error](const QString& detail) {
        *error = {QStringLiteral("error"), QStringLiteral("文件错误"),
                  QStringLiteral("JSON文件解析失败：") + detail};
        return nullptr;
    };
    QFile file(json_path);
    if (!file.open(QIODevice::ReadOnly)) return file_error(file.errorString());
    if (file.size() > APP_BACKUP_MAX_BYTES)
        return file_error(QStringLiteral("文件过大（%1 MB），最大支持 %2 MB")
                              .arg(file.size() / (1024 * 1024))
                              .arg(APP_BACKUP_MAX_BYTES / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    if (nesting_depth(bytes, APP_BACKUP_MAX_DEPTH) > APP_BACKUP_MAX_DEPTH)
        return file_error(QStringLiteral("嵌套层数超过 %1 层").arg(APP_BACKUP_MAX_DEPTH));

    std::unique_ptr<AppBackup> backup(new AppBackup);
    backup->m_path = QFileInfo(json_path).absoluteFilePath();
    try {
        backup->m_root = std::make_unique<Json>(Json::parse(bytes.cbegin(), bytes.cend()));
        bytes = QByteArray();  // the document holds its own copy; the text goes before the import
    } catch (const std::exception& e) {
        return file_error(QString::fromUtf8(e.what()));
    }
    const Json& root = *backup->m_root;
    if (!root.is_object()) {
        *error = format_error(QStringLiteral("JSON文件格式不正确：根节点应为对象"));
        return nullptr;
    }
    const auto type = root.find("type");
    const QString type_text = type == root.end()  ? QString()
                              : type->is_string() ? from_std(type->get<std::string>())
                                                  : from_std(type->dump());
    if (type_text != APP_BACKUP_TYPE) {
        *error = format_error(QStringLiteral("不支持的备份类型：") + type_text +
                              QStringLiteral("\n\n期望类型：") + APP_BACKUP_TYPE);
        return nullptr;
    }
    const auto tables = root.find("tables");
    if (tables == root.end() || !tables->is_object() || tables->empty()) {
        *error = format_error(QStringLiteral("备份文件中没有数据表（tables为空）"));
        return nullptr;
    }
    for (auto it = tables->begin(); it != tables->end(); ++it)
        backup->m_tables.append({from_std(it.key()), &it.value()});
    backup->m_backup_time = shown_text(root, "backup_time");
    backup->m_version = shown_text(root, "version");
    return backup;
}

QString app_backup_confirmation_text(const AppBackup& backup) {
    return QStringLiteral("⚠ 导入恢复将覆盖当前数据库中的业务数据！\n\n") +
           QStringLiteral("备份文件：") + QFileInfo(backup.path()).fileName() +
           QStringLiteral("\n包含表数：%1 个\n").arg(backup.tables().size()) +
           QStringLiteral("备份时间：") + backup.backup_time() + QStringLiteral("\n来源版本：") +
           backup.version() +
           QStringLiteral(
               "\n\n导入规则：\n"
               "• 业务表：清空后批量导入（基于id替换）\n"
               "• sys_user：保留本地admin账号密码\n"
               "• sys_log：追加导入，不覆盖本地日志\n"
               "• JSON中多余字段自动忽略");
}
