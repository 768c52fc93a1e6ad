/*
 * Locates a backup's JSON file and images folder, and checks the file in one streaming pass that
 * keeps only the root's type, time and version, plus each table's name and row count.
 * AppBackup::load walks the root through read_root and read_tables, and it counts rows by running
 * AppBackupRows with no fields. The import later reads the file again and uses the recorded member
 * positions (tables_member, rows_member) to find the same values. Given a table entry and field
 * names, AppBackupRows positions the reader at that table's rows list, yields one row per next(),
 * and throws when the file no longer matches what was recorded.
 */
#include "maintenance/app_backup.h"

#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace {

// The first ".json" file of the tree, files of a folder before its sub-folders, by name.
QString first_json_file(const QString& folder) {
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (file.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
            return file.absoluteFilePath();
    // Sub-folders are searched only after no file of this folder matched, in name order; symbolic
    // links to folders are not followed.
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString found = first_json_file(sub.absoluteFilePath());
        if (!found.isEmpty()) return found;
    }
    // Empty when no folder of the tree holds a .json file.
    return QString();
}

QString existing_dir(const QString& path) {
    // Empty for a missing path or for a file, so callers can test isEmpty() to mean "no images
    // folder".
    return QFileInfo(path).isDir() ? QFileInfo(path).absoluteFilePath() : QString();
}

// A shown value of the root: text as it is, anything else as its JSON text; a null as
// `null_text`.
QString value_text(JsonReader& reader, const QString& null_text) {
    // Strings and nulls go through read_scalar; numbers, booleans, lists and objects are read
    // whole and turned back into JSON text, e.g. a version of 2 becomes "2".
    const JsonReader::Token kind = reader.peek();
    if (kind != JsonReader::Token::String && kind != JsonReader::Token::Null)
        return from_std(reader.read_json().dump());
    JsonScalar value;
    reader.read_scalar(&value);
    return kind == JsonReader::Token::Null ? null_text : from_std(value.text);
}

qint64 count_rows(JsonReader& reader) {
    // An empty field list keeps no values, so each row is only read past; a default table has
    // rows_member -1, meaning the reader already stands at the list itself.
    AppBackupRows rows(reader, AppBackupTable{}, {});
    qint64 count = 0;
    while (rows.next()) ++count;
    return count;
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
    // A data.json directly in the folder wins; otherwise the whole tree is searched, e.g.
    // backup/sub/export.json.
    source.json_path = QFileInfo(data_json).isFile() ? QFileInfo(data_json).absoluteFilePath()
                                                     : first_json_file(folder);
    if (source.json_path.isEmpty()) {
        *error = {QStringLiteral("error"), QStringLiteral("文件夹错误"),
                  QStringLiteral("所选文件夹中未找到data.json文件")};
        return std::nullopt;
    }
    // Images are looked for in the chosen folder first, then beside the found JSON file; the two
    // differ when that file lies in a sub-folder.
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

std::unique_ptr<AppBackup> AppBackup::load(const QString& json_path, UiMessage* error) {
    // The constructor is private, so backups are made only through this function.
    std::unique_ptr<AppBackup> backup(new AppBackup);
    backup->m_path = QFileInfo(json_path).absoluteFilePath();
    bool root_is_object = false;
    try {
        JsonReader reader(json_path, APP_BACKUP_MAX_DEPTH);
        // A root of another kind is still read to its end, so a syntax error anywhere in the file
        // is reported as such before the root's kind is judged.
        root_is_object = reader.peek() == JsonReader::Token::Object;
        if (root_is_object)
            backup->read_root(reader);
        else
            reader.skip_value();
        reader.finish();
    } catch (const std::exception& e) {
        *error = {QStringLiteral("error"), QStringLiteral("文件错误"),
                  QStringLiteral("JSON文件解析失败：") + QString::fromUtf8(e.what())};
        return nullptr;
    }
    if (!root_is_object) {
        *error = format_error(QStringLiteral("JSON文件格式不正确：根节点应为对象"));
        return nullptr;
    }
    // An absent type leaves m_type empty and a null type gives the text "null"; both fail this
    // test.
    if (backup->m_type != APP_BACKUP_TYPE) {
        *error = format_error(QStringLiteral("不支持的备份类型：") + backup->m_type +
                              QStringLiteral("\n\n期望类型：") + APP_BACKUP_TYPE);
        return nullptr;
    }
    // A tables value that is absent, is not an object, or is an empty object all end here.
    if (!backup->m_tables_is_object || backup->m_tables.isEmpty()) {
        *error = format_error(QStringLiteral("备份文件中没有数据表（tables为空）"));
        return nullptr;
    }
    return backup;
}

// A repeated key of the root counts with its last value, as in a parsed document.
void AppBackup::read_root(JsonReader& reader) {
    reader.begin_object();
    std::string_view key;
    // member counts every root key in file order, skipped ones included, so tables_member matches
    // the position the import walks to in its second reading.
    for (int member = 0; reader.next_key(&key); ++member) {
        if (key == "type") {
            m_type = value_text(reader, QStringLiteral("null"));
        } else if (key == "backup_time") {
            m_backup_time = value_text(reader, QStringLiteral("未知"));
        } else if (key == "version") {
            m_version = value_text(reader, QStringLiteral("未知"));
        } else if (key == "tables") {
            // A repeated "tables" key overwrites this position, and read_tables clears the list,
            // so both follow the last occurrence.
            m_tables_member = member;
            read_tables(reader);
        } else {
            reader.skip_value();
        }
    }
}

void AppBackup::read_tables(JsonReader& reader) {
    m_tables.clear();
    m_tables_is_object = reader.peek() == JsonReader::Token::Object;
    if (!m_tables_is_object) {
        reader.skip_value();
        return;
    }
    reader.begin_object();
    std::string_view key;
    while (reader.next_key(&key)) {
        // Checked before appending, so at most APP_BACKUP_MAX_TABLES names are ever held; the
        // throw ends the reading, and load reports it.
        if (m_tables.size() >= APP_BACKUP_MAX_TABLES)
            throw JsonReadError(QStringLiteral("数据表超过 %1 个").arg(APP_BACKUP_MAX_TABLES));
        AppBackupTable table;
        table.name = QString::fromUtf8(key.data(), int(key.size()));
        const JsonReader::Token kind = reader.peek();
        if (kind == JsonReader::Token::Array) {
            // A bare list is the rows themselves; rows_member stays -1.
            table.rows = count_rows(reader);
        } else if (kind == JsonReader::Token::Object) {
            reader.begin_object();
            // Every key of the wrapping object advances member; a later "rows" key overwrites an
            // earlier one's position and count.
            for (int member = 0; reader.next_key(&key); ++member) {
                if (key != "rows") {
                    reader.skip_value();
                    continue;
                }
                table.rows_member = member;
                // A "rows" member that is not a list marks the table -1, e.g. {"rows": null}, and
                // the import skips it.
                table.rows = -1;
                if (reader.peek() == JsonReader::Token::Array)
                    table.rows = count_rows(reader);
                else
                    reader.skip_value();
            }
        } else {
            // Neither a list nor an object: rows stays -1, yet the table is still listed so that
            // table indexes match file order.
            reader.skip_value();
        }
        m_tables.append(table);
    }
}

AppBackupRows::AppBackupRows(JsonReader& reader, const AppBackupTable& table,
                             std::vector<std::string> fields)
    : m_reader(reader),
      m_wrapped(table.rows_member >= 0),
      m_fields(std::move(fields)),
      m_values(m_fields.size()),
      m_given(m_fields.size(), 0) {
    // Walks the wrapping object's members up to the recorded position. It throws if the object
    // ends first or if the key there is not "rows".
    if (m_wrapped) {
        m_reader.begin_object();
        std::string_view key;
        for (int member = 0;; ++member) {
            if (!m_reader.next_key(&key) || (member == table.rows_member && key != "rows"))
                throw JsonReadError(
                    QStringLiteral("数据行列表不在原来的位置，文件在读取后被修改过"));
            if (member == table.rows_member) break;
            m_reader.skip_value();
        }
    }
    // Both paths leave the reader at the rows list; begin_array enters it, so next() reads items.
    m_reader.begin_array();
}

bool AppBackupRows::next() {
    if (m_done) return false;
    // Resets only the flags the previous row set, so the cost follows the row's keys rather than
    // the number of fields.
    for (const int field : m_present) m_given[size_t(field)] = 0;
    m_present.clear();
    if (!m_reader.next_item()) {
        m_done = true;
        std::string_view key;
        // Reads past the wrapping object's remaining members, so the caller can go on to the next
        // table key.
        if (m_wrapped)
            while (m_reader.next_key(&key)) m_reader.skip_value();
        return false;
    }
    m_is_object = m_reader.peek() == JsonReader::Token::Object;
    // A non-object row still counts as a row; is_object() lets the caller skip it.
    if (!m_is_object) {
        m_reader.skip_value();
        return true;
    }
    m_reader.begin_object();
    std::string_view key;
    for (size_t position = 0; m_reader.next_key(&key); ++position) {
        const int field = field_of(key, position);
        if (field < 0) {
            // Unwanted keys are still read, into a scratch value, only to move the reader past
            // them.
            m_reader.read_scalar(&m_dropped);
            continue;
        }
        // A repeated key overwrites its value while present keeps its first place: {a:1,b:2,a:3}
        // gives present [a,b] and a = 3.
        m_reader.read_scalar(&m_values[size_t(field)]);
        if (!m_given[size_t(field)]) {
            m_given[size_t(field)] = 1;
            m_present.push_back(field);
        }
    }
    return true;
}

void AppBackupRows::skip_rest() {
    // Calling next() until it returns false also reads past the wrapper's remaining members.
    while (next()) {
    }
}

int AppBackupRows::field_of(std::string_view key, size_t position) {
    // Rows usually repeat their keys in the same order; the same key at the same position reuses
    // its field without scanning m_fields.
    if (position < m_keys_seen.size() && m_keys_seen[position] == key)
        return m_fields_seen[position];
    int field = -1;
    // A linear scan; a key that is not among the fields gives -1.
    for (size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f] == key) {
            field = int(f);
            break;
        }
    if (position >= m_keys_seen.size()) {
        m_keys_seen.resize(position + 1);
        m_fields_seen.resize(position + 1);
    }
    // The cache keeps one entry per position and is overwritten whenever a row differs there.
    m_keys_seen[position].assign(key);
    m_fields_seen[position] = field;
    return field;
}

// The count includes every listed table, including those the import may later skip.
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
