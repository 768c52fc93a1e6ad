/*
 * Restores a checked backup into the live SQLite database and then copies its images.
 * import_app_backup can first snapshot the database, then writes an in-progress marker and reads
 * the JSON file a second time, matching each table key against the list AppBackup recorded.
 * TableImporter imports each table in its own transaction, with rows streamed one at a time from
 * AppBackupRows, and applies separate rules to sys_user, sys_log and sys_config. A cancel or an
 * escaping error restores the snapshot, when one was made, and returns; in every other case the
 * images are copied and the import is logged. The marker is removed on both of those returns, so a
 * marker still present at start-up means an import stopped midway.
 */
#include "maintenance/app_backup_import.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/database_file.h"
#include "core/household_change_marker.h"
#include "core/table_change_counter.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/migration.h"
#include "core/paths.h"
#include "core/sqlite_db.h"

#include <sqlite3.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

// Rows are counted across all tables; every 1000th row, table_progress is called with (0, 0,
// empty) as a cancel poll.
constexpr int CANCEL_CHECK_ROWS = 1000;
constexpr int MAX_LISTED_IMAGE_FAILURES = 20;

// The marker lives in the database folder, beside the live database.
const QString MARKER_FILE = QStringLiteral("json_import_in_progress.json");

QString marker_path() {
    return QDir(DB_DIR()).filePath(MARKER_FILE);
}

void print(const QString& message) {
    console_print(QStringLiteral("[JSON导入] ") + message);
}

// The marker names the source and the safety copy; written before the first change.
void write_marker(const QString& source, const QString& safety_copy) {
    // interrupted_import_notice reads these three fields back by name.
    const Json marker = {{"source", to_std(source)},
                         {"safety_copy", to_std(safety_copy)},
                         {"started", to_std(get_sync_stamp())}};
    // QSaveFile writes to a temporary file and renames it on commit, so a reader finds either
    // nothing or the whole marker; a failure to open leaves no marker and does not stop the
    // import.
    QSaveFile file(marker_path());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(json_dumps(marker).toUtf8());
        file.commit();
    }
}

// A column of a local table, as PRAGMA table_info tells.
struct LocalColumn {
    QString name;
    bool not_null = false;
    bool has_default = false;
};

struct LocalTable {
    QString name;  // as the schema spells it
    QList<LocalColumn> columns;
    std::vector<std::string> names;  // the columns' names in UTF-8, by position
    int id = -1;                     // position of the column `id`
};

// The table of that name in the local schema, found by a bound comparison: a name from the file
// reaches SQL only after this. SQLite's own tables are not importable, nor the change markers:
// rows from a file could make them claim that nothing changed.
std::optional<LocalTable> local_table(SqliteConnection& conn, const QString& name) {
    // The comparison ignores case, as SQLite does for identifiers, e.g. SQLITE_SEQUENCE is refused
    // too.
    if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive) ||
        name.compare(HOUSEHOLD_MARKER_TABLE, Qt::CaseInsensitive) == 0 ||
        name.compare(TABLE_CHANGE_COUNTER_TABLE, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const auto row = conn.query_one(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    if (!row) return std::nullopt;
    LocalTable table;
    // Only this name, read back from the schema, is quoted into later SQL.
    table.name = row->text(0);
    for (const DbRow& info : conn.query(QStringLiteral("PRAGMA table_info(") +
                                        quote_identifier(table.name) + QLatin1Char(')'))) {
        // not_null and has_default decide which missing values import_business refuses.
        LocalColumn column{info.text(QStringLiteral("name")),
                           info[QStringLiteral("notnull")].toInt() != 0,
                           !info[QStringLiteral("dflt_value")].isNull()};
        // id stays -1 when no column is named exactly id; then known_columns leaves nothing out as
        // id.
        if (column.name == QStringLiteral("id")) table.id = int(table.columns.size());
        table.names.push_back(to_std(column.name));
        table.columns << column;
    }
    return table;
}

// Binds a value of the file; text stays in its row, which outlives the statement's step.
void bind_scalar(DbStatement& stmt, int pos, const JsonScalar& value) {
    switch (value.kind) {
        case JsonScalar::Kind::String:
        case JsonScalar::Kind::Composite:  // a list or an object kept as its JSON text
            stmt.bind_static(pos, value.text.data(), int(value.text.size()));
            break;
        case JsonScalar::Kind::Integer:
            stmt.bind_int64(pos, value.integer);
            break;
        case JsonScalar::Kind::Float:
            sqlite3_bind_double(stmt.get(), pos, value.number);
            break;
        case JsonScalar::Kind::Boolean:
            // SQLite has no boolean type, so booleans are stored as 1 or 0.
            stmt.bind_int64(pos, value.boolean ? 1 : 0);
            break;
        case JsonScalar::Kind::Null:
            sqlite3_bind_null(stmt.get(), pos);
            break;
    }
}

bool is_blank(const JsonScalar& value) {
    if (value.kind == JsonScalar::Kind::Null) return true;
    if (value.kind != JsonScalar::Kind::String) return false;
    // A first byte that is printable ASCII and not a space cannot be trimmed away, so the text is
    // not blank, e.g. "abc" returns here; "  " or text starting with other bytes goes through the
    // conversion.
    if (!value.text.empty() && static_cast<unsigned char>(value.text[0]) > ' ' &&
        static_cast<unsigned char>(value.text[0]) < 0x80)
        return false;  // the common case, without a conversion
    return QString::fromStdString(value.text).trimmed().isEmpty();
}

// Insert statements by the set of columns a row gives: rows of one table mostly share one.
class InsertStatements {
public:
    InsertStatements(SqliteConnection& conn, const LocalTable& table, const QString& verb)
        : m_conn(conn), m_table(table), m_verb(verb) {}

    DbStatement& for_columns(const std::vector<int>& columns) {
        // Consecutive rows with the same columns skip the map lookup.
        if (m_last && columns == m_last_columns) return *m_last;
        // The key is the raw bytes of the column indexes, so {1,3} and {3,1} give different keys,
        // which matches their different column orders in the SQL.
        std::string key(reinterpret_cast<const char*>(columns.data()),
                        columns.size() * sizeof(int));
        auto it = m_statements.find(key);
        if (it != m_statements.end()) return remember(columns, it->second.get());
        QStringList names;
        QStringList marks;
        for (const int c : columns) {
            names << quote_identifier(m_table.columns.at(c).name);
            marks << QStringLiteral("?");
        }
        // Column names come from the local schema by index, never from the file; the verb sets the
        // conflict rule, e.g. INSERT OR REPLACE INTO t (a, b) VALUES (?, ?) with the names quoted.
        const QString sql = m_verb + QLatin1Char(' ') + quote_identifier(m_table.name) +
                            QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                            QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                            QLatin1Char(')');
        // One statement stays prepared per distinct column set for this object's lifetime; m_last
        // points at a statement owned by the map.
        return remember(columns,
                        m_statements.emplace(key, std::make_unique<DbStatement>(m_conn, sql))
                            .first->second.get());
    }

private:
    DbStatement& remember(const std::vector<int>& columns, DbStatement* statement) {
        m_last_columns = columns;
        m_last = statement;
        return *statement;
    }

    SqliteConnection& m_conn;
    const LocalTable& m_table;
    QString m_verb;
    std::map<std::string, std::unique_ptr<DbStatement>> m_statements;
    std::vector<int> m_last_columns;
    DbStatement* m_last = nullptr;
};

// Reasons of skipped rows with their counts, in order of first occurrence.
class SkipReasons {
public:
    void add(const QString& reason) {
        // Equal texts are merged, e.g. three rows refused as 空name give 空name×3.
        for (auto& entry : m_entries)
            if (entry.first == reason) {
                ++entry.second;
                ++m_total;
                return;
            }
        m_entries.append({reason, 1});
        ++m_total;
    }
    int total() const { return m_total; }
    QString text() const {
        QStringList parts;
        for (const auto& entry : m_entries)
            parts << entry.first + QStringLiteral("×") + QString::number(entry.second);
        return parts.join(QStringLiteral("，"));
    }

private:
    QList<QPair<QString, int>> m_entries;
    int m_total = 0;
};

// Thrown by check_cancel; run lets it pass, and import_app_backup catches it to mark the import
// cancelled.
struct Cancelled {};

// Names of the fields sys_config's rows are read by.
const std::vector<std::string> CONFIG_FIELDS = {"key", "config_key", "value", "config_value"};
// These values index CONFIG_FIELDS, so the two must keep the same order.
enum ConfigField { CONFIG_KEY, CONFIG_KEY_OTHER, CONFIG_VALUE, CONFIG_VALUE_OTHER };

class TableImporter {
public:
    TableImporter(SqliteConnection& conn, const AppImportOptions& options)
        : m_conn(conn), m_options(options) {}

    // Imports one table in its own transaction, reading its rows from `reader`; returns its
    // summary. Throws Cancelled (the table rolled back) or an error (likewise); after an error
    // of the database the reader stands after the table's value.
    QString run(const LocalTable& table, JsonReader& reader, const AppBackupTable& entry,
                int* records) {
        // sys_config rows are read by their own field names, not by the local columns.
        const bool config = table.name == QStringLiteral("sys_config");
        AppBackupRows rows(reader, entry, config ? CONFIG_FIELDS : table.names);
        // The transaction opens only after AppBackupRows has reached the rows, so a mismatch found
        // there throws with no transaction begun.
        DbTransaction transaction(m_conn);
        QString summary;
        try {
            if (table.name == QStringLiteral("sys_user"))
                summary = import_users(table, rows, records);
            else if (table.name == QStringLiteral("sys_log"))
                summary = import_log(table, rows, records);
            else if (config)
                summary = import_config(rows, records);
            else
                summary = import_business(table, rows, records);
        } catch (const JsonReadError&) {
            // After a read error the reader's place is unknown, so the rows are not skipped; the
            // caller ends the whole import.
            throw;
        } catch (const std::exception&) {
            // Reading past the remaining rows leaves the reader at the next table key, so the
            // import can go on after this table fails.
            rows.skip_rest();  // the next table follows in the file
            throw;
        }
        // Reached only after every row of the table was read without an escaping error.
        transaction.commit();
        return summary;
    }

private:
    void check_cancel(int row) {
        // m_rows_seen runs across tables, so the poll happens at rows 1000, 2000, … of the whole
        // import, not of each table.
        if (row % CANCEL_CHECK_ROWS == 0 && row > 0 && m_options.table_progress &&
            !m_options.table_progress(0, 0, QString()))
            throw Cancelled();
    }

    // The row's known columns (by position), leaving out `id` when asked.
    void known_columns(const LocalTable& table, const AppBackupRows& row, bool without_id) {
        m_columns.clear();
        m_values.clear();
        for (const int c : row.present()) {
            // For these tables the fields are table.names, so c is also the local column's
            // position.
            if (without_id && c == table.id) continue;
            m_columns.push_back(c);
            // The pointers into the row's values stay valid until the next call to next().
            m_values.push_back(&row.value(c));
        }
    }

    void insert(InsertStatements& statements) {
        DbStatement& stmt = statements.for_columns(m_columns);
        // Parameters are 1-based and bound in m_columns' order, which is both the row's key order
        // and the statement's column order.
        for (size_t i = 0; i < m_values.size(); ++i) bind_scalar(stmt, int(i) + 1, *m_values[i]);
        stmt.run();
    }

    QString import_users(const LocalTable& table, AppBackupRows& rows, int* records) {
        // Keeps every row whose username is admin or whose id is 1; a NULL username counts as ''
        // and is deleted unless its id is 1.
        m_conn.exec(QStringLiteral(
            "DELETE FROM sys_user WHERE COALESCE(username, '') <> 'admin' AND id <> 1"));
        InsertStatements statements(m_conn, table, QStringLiteral("INSERT OR REPLACE INTO"));
        const auto username = std::find(table.names.begin(), table.names.end(), "username");
        const int username_field =
            username == table.names.end() ? -1 : int(username - table.names.begin());
        int n = 0;
        while (rows.next()) {
            check_cancel(++m_rows_seen);
            if (!rows.is_object()) continue;
            const JsonScalar* name = username_field < 0 ? nullptr : rows.find(username_field);
            // A file row named admin is dropped, so the local admin's row stays as it is; id is
            // never taken from the file for users.
            if (name && name->kind == JsonScalar::Kind::String && name->text == "admin") continue;
            known_columns(table, rows, true);
            // A row with no known column other than id inserts nothing and is not counted.
            if (m_columns.empty()) continue;
            insert(statements);
            ++n;
        }
        *records = n;
        return QStringLiteral("sys_user（%1条，保留本地admin）").arg(n);
    }

    QString import_log(const LocalTable& table, AppBackupRows& rows, int* records) {
        // sys_log is not emptied; with OR IGNORE, a row that breaks a uniqueness rule is dropped,
        // changes() gives 0 for it, and n counts only the rows added.
        InsertStatements statements(m_conn, table, QStringLiteral("INSERT OR IGNORE INTO"));
        int n = 0;
        while (rows.next()) {
            check_cancel(++m_rows_seen);
            if (!rows.is_object()) continue;
            known_columns(table, rows, true);
            if (m_columns.empty()) continue;
            insert(statements);
            n += m_conn.changes();
        }
        *records = n;
        return QStringLiteral("sys_log（追加%1条）").arg(n);
    }

    // The local values of the protected keys are read before the table is emptied, so they
    // survive also an import without a safety copy.
    QString import_config(AppBackupRows& rows, int* records) {
        DbRows kept;
        // Each protected key's local row, if there is one, is held in memory across the DELETE.
        for (const QString& key : PROTECTED_CONFIG_KEYS)
            kept << m_conn.query(QStringLiteral("SELECT key, value FROM sys_config WHERE key = ?"),
                                 {key});
        m_conn.exec(QStringLiteral("DELETE FROM sys_config"));
        DbStatement stmt(
            m_conn, QStringLiteral("INSERT OR REPLACE INTO sys_config (key, value) VALUES (?, ?)"));
        int n = 0;
        while (rows.next()) {
            check_cancel(++m_rows_seen);
            if (!rows.is_object()) continue;
            // key wins over config_key and value over config_value when a row has both; a key that
            // is not non-empty text, or is protected, skips the row.
            const JsonScalar* key = rows.find(CONFIG_KEY);
            if (!key) key = rows.find(CONFIG_KEY_OTHER);
            if (!key || key->kind != JsonScalar::Kind::String) continue;
            const QString key_text = from_std(key->text);
            if (key_text.isEmpty() || PROTECTED_CONFIG_KEYS.contains(key_text)) continue;
            const JsonScalar* value = rows.find(CONFIG_VALUE);
            if (!value) value = rows.find(CONFIG_VALUE_OTHER);
            stmt.bind_text(1, key_text.toUtf8());
            // A row with a key but no value stores NULL, e.g. {"key": "x"}.
            if (!value)
                sqlite3_bind_null(stmt.get(), 2);
            else
                bind_scalar(stmt, 2, *value);
            stmt.run();
            ++n;
        }
        // Written after the file's rows, so protected keys end with their local values; a
        // protected key that was absent locally stays absent.
        for (const DbRow& row : kept)
            m_conn.exec(
                QStringLiteral("INSERT OR REPLACE INTO sys_config (key, value) VALUES (?, ?)"),
                {row[0], row[1]});
        *records = n;
        return QStringLiteral("sys_config（%1条）").arg(n);
    }

    QString import_business(const LocalTable& table, AppBackupRows& rows, int* records) {
        // The table is emptied inside its own transaction, so rolling the table back brings the
        // old rows back.
        m_conn.exec(QStringLiteral("DELETE FROM ") + quote_identifier(table.name));
        // NOT NULL columns without a default: a missing value is as empty as a null one.
        QList<int> required;
        // Every NOT NULL column is collected; whether a default excuses a missing value is decided
        // per row.
        for (int c = 0; c < table.columns.size(); ++c)
            if (table.columns.at(c).not_null) required << c;
        InsertStatements statements(m_conn, table, QStringLiteral("INSERT OR REPLACE INTO"));
        SkipReasons skips;
        int n = 0;
        while (rows.next()) {
            check_cancel(++m_rows_seen);
            if (!rows.is_object()) {
                skips.add(QStringLiteral("非字典格式"));
                continue;
            }
            known_columns(table, rows, false);
            if (m_columns.empty()) {
                skips.add(QStringLiteral("无有效字段"));
                continue;
            }
            QString empty_column;
            for (const int c : required) {
                const JsonScalar* value = rows.find(c);
                // A value that is missing without a default, or present but null or blank text,
                // skips the row; e.g. "name": "  " in a NOT NULL name gives 空name. A blank value
                // is refused even when a default exists.
                if ((!value && !table.columns.at(c).has_default) || (value && is_blank(*value))) {
                    empty_column = table.columns.at(c).name;
                    break;
                }
            }
            if (!empty_column.isEmpty()) {
                skips.add(QStringLiteral("空") + empty_column);
                continue;
            }
            try {
                insert(statements);
                ++n;
            } catch (const DbError& e) {
                // A refused row is skipped; a failure that ended the transaction fails the table.
                if (!m_conn.in_transaction()) throw;
                // The reason is the first 40 characters of the error text, merged with equal ones.
                skips.add(e.text().left(40));
            }
        }
        *records = n;
        // e.g. t（5条）, or with skips t（5条，跳过2条：空name×2）.
        if (skips.total() == 0) return table.name + QStringLiteral("（%1条）").arg(n);
        return table.name +
               QStringLiteral("（%1条，跳过%2条：%3）").arg(n).arg(skips.total()).arg(skips.text());
    }

    SqliteConnection& m_conn;
    const AppImportOptions& m_options;
    int m_rows_seen = 0;
    // The current row's known columns and their values, reused from row to row.
    std::vector<int> m_columns;
    std::vector<const JsonScalar*> m_values;
};

bool is_image(const QFileInfo& file) {
    // The suffix is lowercased, so a.JPG and a.jpg are treated alike.
    return APP_BACKUP_IMAGE_SUFFIXES.contains(file.suffix().toLower());
}

// A relative path that stays inside the folder it is relative to.
bool stays_inside(const QString& relative) {
    // a/b.jpg passes; .., ../x.jpg and /x.jpg fail, and a/../../x.jpg cleans to ../x.jpg and
    // fails.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) return false;
    const QString clean = QDir::cleanPath(relative);
    return clean != QStringLiteral("..") && !clean.startsWith(QStringLiteral("../"));
}

// Copies through a temporary file and a rename: an existing file is replaced whole or kept.
bool copy_replacing(const QString& source, const QString& target, QString* error) {
    const QString temp = target + QStringLiteral(".importing");
    // A leftover temp file from an earlier run is removed first, since QFile::copy does not
    // overwrite.
    QFile::remove(temp);
    QFile in(source);
    if (!in.copy(temp)) {
        *error = in.errorString();
        return false;
    }
    std::error_code code;
    // The temp file sits beside the target, so this is a rename within one folder;
    // std::filesystem::rename replaces an existing target, and UTF-16 paths keep non-ASCII names.
    std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), code);
    if (code) {
        QFile::remove(temp);
        *error = QString::fromLocal8Bit(code.message().c_str());
        return false;
    }
    return true;
}

void import_images(const QString& images_dir, const AppImportOptions& options,
                   AppImportResult& result) {
    const QDir images(images_dir);
    QStringList files;
    // Hidden files are included and sub-folders walked; the list is gathered and sorted before
    // copying, so files go in path order and the total is known for progress.
    QDirIterator walk(images_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        if (is_image(walk.fileInfo())) files << walk.filePath();
    }
    files.sort();
    result.images_found = int(files.size());
    const QString data_dir = QDir::cleanPath(result.data_dir);
    for (int i = 0; i < files.size(); ++i) {
        // A false from image_progress stops the copying; files already copied and the imported
        // tables stay.
        if (options.image_progress && !options.image_progress(i + 1, int(files.size()))) break;
        const QFileInfo file(files.at(i));
        // The same relative path is used under the data folder, e.g. images/forms/a.jpg goes to
        // <data dir>/forms/a.jpg.
        const QString relative = images.relativeFilePath(file.absoluteFilePath());
        const QString target = QDir::cleanPath(data_dir + QLatin1Char('/') + relative);
        QString error;
        // Links are refused before the path checks, since a link inside the tree can point
        // anywhere.
        if (file.isSymLink())
            error = QStringLiteral("符号链接不导入");
        else if (!stays_inside(relative) || !target.startsWith(data_dir + QLatin1Char('/')))
            error = QStringLiteral("路径不在图片目录内");
        else if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            error = QStringLiteral("无法创建目录");
        else if (!copy_replacing(file.absoluteFilePath(), target, &error) && error.isEmpty())
            error = QStringLiteral("复制失败");
        if (error.isEmpty())
            ++result.images_copied;
        else
            result.image_failures << file.fileName() + QStringLiteral(": ") + error.left(50);
    }
}
}  // namespace

AppImportResult import_app_backup(const AppBackup& backup, const AppBackupSource& source,
                                  const AppImportOptions& options) {
    AppImportResult result;
    result.data_dir = DB_DIR();
    const QString live = DB_NAME();
    if (options.safety_copy) {
        const QString safety = unused_backup_path(
            QDir(result.data_dir)
                .filePath(QStringLiteral("village.db.before_import_") +
                          now_local().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
        QString error;
        // When no copy can be made, the import stops here with nothing changed and no marker
        // written.
        if (!snapshot_database(live, safety, &error)) {
            result.outcome = AppImportResult::Outcome::SafetyCopyFailed;
            result.message = {QStringLiteral("error"), QStringLiteral("备份失败"),
                              QStringLiteral("自动备份当前数据库失败：") + error +
                                  QStringLiteral("\n\n导入已取消。")};
            return result;
        }
        result.safety_copy = safety;
    }
    // Written after the snapshot so that it can name it; an empty safety_copy means none was made.
    write_marker(backup.path(), result.safety_copy);

    bool rollback = false;
    try {
        SqliteConnection conn(live, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadWrite);
        // With foreign keys off, emptying and refilling tables in file order is not refused by
        // references between them.
        conn.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        TableImporter importer(conn, options);
        // The second reading of the file: the rows go from the file to the inserts one by one.
        JsonReader reader(backup.path(), APP_BACKUP_MAX_DEPTH);
        reader.begin_object();
        const auto changed = [] { return std::runtime_error("备份文件在读取后被修改过"); };
        std::string_view key;
        int member = 0;
        // member walks the root's keys exactly as read_root counted them; only the key at
        // tables_member is entered.
        for (; !result.cancelled && reader.next_key(&key); ++member) {
            if (member != backup.tables_member()) {
                reader.skip_value();
                continue;
            }
            reader.begin_object();
            const int count = int(backup.tables().size());
            int i = 0;
            for (; reader.next_key(&key); ++i) {
                // Each table key must be the next name from the first reading, in order; a
                // different name or an extra table throws, ending the import as changed.
                if (i >= count || key != to_std(backup.tables().at(i).name)) throw changed();
                const AppBackupTable& entry = backup.tables().at(i);
                // A false from table_progress cancels before this table starts; committed tables
                // are undone only through the safety copy.
                if (options.table_progress && !options.table_progress(i + 1, count, entry.name)) {
                    result.cancelled = rollback = true;
                    break;
                }
                const std::optional<LocalTable> table = local_table(conn, entry.name);
                QString skip;
                // Skipped tables are read past with no transaction opened.
                if (!table)
                    skip = QStringLiteral("（表不存在）");
                else if (table->columns.isEmpty())
                    skip = QStringLiteral("（无列定义）");
                else if (entry.rows < 0)
                    skip = QStringLiteral("（没有数据行列表）");
                if (!skip.isEmpty()) {
                    result.skipped << entry.name + skip;
                    reader.skip_value();
                    continue;
                }
                try {
                    int records = 0;
                    // A database error in one table is listed in failed and the import goes on
                    // with the next table.
                    result.imported << importer.run(*table, reader, entry, &records);
                    result.total_records += records;
                } catch (const Cancelled&) {
                    result.cancelled = rollback = true;
                    break;
                } catch (const JsonReadError&) {
                    throw;  // the file cannot be read on: the whole import fails
                } catch (const std::exception& e) {
                    const QString error = QString::fromUtf8(e.what());
                    print(QStringLiteral("表") + entry.name + QStringLiteral("导入失败: ") + error);
                    result.failed << entry.name + QStringLiteral("：") + error.left(80);
                }
            }
            // When the tables object ended with fewer keys than were recorded, the file changed;
            // after a cancel the loop was left early, so the count is not checked.
            if (!result.cancelled && i != count) throw changed();
        }
        // member <= tables_member means the root ended before reaching its tables member.
        if (!result.cancelled && member <= backup.tables_member()) throw changed();
        conn.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const std::exception& e) {
        // Any escaping error, such as a read error, a changed file or a connection failure, counts
        // like a cancel.
        rollback = true;
        result.message = {QStringLiteral("error"), QStringLiteral("导入异常"),
                          QStringLiteral("导入过程中发生异常：") + QString::fromUtf8(e.what())};
    }
    close_db_conn();

    if (rollback && !result.safety_copy.isEmpty()) {
        QString error;
        if (replace_database_content(result.safety_copy, live, &error)) {
            result.outcome = AppImportResult::Outcome::RolledBack;
            result.message = {
                QStringLiteral("warning"), QStringLiteral("已回滚"),
                QStringLiteral("导入被取消或失败，已从备份恢复原数据库。\n\n备份文件：") +
                    result.safety_copy};
        } else {
            result.outcome = AppImportResult::Outcome::RollbackFailed;
            result.message = {QStringLiteral("error"), QStringLiteral("回滚失败"),
                              QStringLiteral("自动回滚失败：") + error +
                                  QStringLiteral("\n\n请手动从备份恢复：") + result.safety_copy};
        }
        // The marker is cleared whether or not the restore worked; on failure the message names
        // the safety copy for a manual restore.
        clear_interrupted_import();
        return result;
    }

    if (!source.images_dir.isEmpty() && QFileInfo(source.images_dir).isDir()) {
        // app_import_details uses this flag to choose between the image counts and the hint about
        // copying images by hand.
        result.images_dir_found = true;
        import_images(source.images_dir, options, result);
    }
    // The log gives the number of tables imported and the records across them.
    add_log(CURRENT_USER.get(), QStringLiteral("数据导入"),
            QStringLiteral("从JSON导入：%1，成功%2表，共%3条记录")
                .arg(backup.path())
                .arg(result.imported.size())
                .arg(result.total_records));
    clear_interrupted_import();
    return result;
}

QString app_import_summary(const AppImportResult& result) {
    // e.g. 3 imported, 1 skipped and 0 failed tables with 120 records give four count lines, then
    // one line for images.
    return QStringLiteral("成功导入：%1 个表\n总记录数：%2 条\n跳过表：%3 个\n失败表：%4 个\n")
               .arg(result.imported.size())
               .arg(result.total_records)
               .arg(result.skipped.size())
               .arg(result.failed.size()) +
           QStringLiteral("图片文件：检测%1个，成功%2个，失败%3个")
               .arg(result.images_found)
               .arg(result.images_copied)
               .arg(result.image_failures.size());
}

QString app_import_details(const AppImportResult& result) {
    QStringList lines;
    const auto section = [&lines](const QString& title, const QStringList& items,
                                  const QString& mark) {
        // An empty section is left out entirely, title included.
        if (items.isEmpty()) return;
        lines << title;
        for (const QString& item : items) lines << mark + item;
        lines << QString();
    };
    section(QStringLiteral("【成功导入】"), result.imported, QStringLiteral("  ✓ "));
    section(QStringLiteral("【跳过】"), result.skipped, QStringLiteral("  ⚠ "));
    section(QStringLiteral("【失败】"), result.failed, QStringLiteral("  ✗ "));
    lines << QStringLiteral("【图片导入】");
    if (result.images_dir_found) {
        lines << QStringLiteral("  检测到图片：%1 个，成功：%2 个，失败：%3 个")
                     .arg(result.images_found)
                     .arg(result.images_copied)
                     .arg(result.image_failures.size());
        lines << QStringLiteral("  图片存储目录：") + result.data_dir;
        // At most 20 failures are listed; with 25, the 20 lines are followed by the total line
        // saying 25.
        for (const QString& failure : result.image_failures.mid(0, MAX_LISTED_IMAGE_FAILURES))
            lines << QStringLiteral("  ✗ ") + failure;
        if (result.image_failures.size() > MAX_LISTED_IMAGE_FAILURES)
            lines << QStringLiteral("  ……共 %1 个失败").arg(result.image_failures.size());
    } else {
        lines << QStringLiteral(
                     "  ⚠ 未检测到图片文件目录（images/），自定义表单图片可能无法显示。\n"
                     "  请将原电脑的图片文件复制到以下目录的对应子目录中：") +
                     QStringLiteral("\n  ") + result.data_dir;
    }
    lines << QString();
    // The safety copy path is shown so the user can find it after the import.
    if (!result.safety_copy.isEmpty()) lines << QStringLiteral("导入前备份：") + result.safety_copy;
    lines << QStringLiteral("⚠ 导入完成后需要重启软件才能生效！");
    return lines.join(QLatin1Char('\n'));
}

QString interrupted_import_notice() {
    QFile file(marker_path());
    // With no marker file there is nothing to report, and the empty text says so.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const std::optional<Json> marker = json_loads(QString::fromUtf8(file.readAll()));
    // Each field reads as empty when the file is not valid JSON, not an object, or holds no text
    // under that key, so a damaged marker still gives a notice.
    const auto text = [&marker](const char* key) {
        if (!marker || !marker->is_object() || !marker->contains(key) ||
            !(*marker)[key].is_string())
            return QString();
        return from_std((*marker)[key].get<std::string>());
    };
    QString notice = QStringLiteral(
                         "上次从JSON导入恢复（%1，开始于 %2）没有完成就被中断了，"
                         "数据库中可能只有部分导入的数据。")
                         .arg(text("source"), text("started"));
    const QString safety = text("safety_copy");
    // Restoring from the safety copy is suggested only while that file still exists.
    if (!safety.isEmpty() && QFileInfo(safety).isFile())
        notice +=
            QStringLiteral("\n\n导入前的数据库已备份到：\n") + safety +
            QStringLiteral(
                "\n\n如需回到导入前的数据，请在“数据备份恢复”页面点击“从备份恢复”并选择该文件；"
                "也可以重新导入。");
    else
        notice += QStringLiteral("\n\n导入前没有备份数据库，请重新导入或从您自己的备份恢复。");
    return notice;
}

void clear_interrupted_import() {
    // Called on both of import_app_backup's returns after the marker was written.
    QFile::remove(marker_path());
}
