/*
 * Brings the database file to the current schema at start-up. init_db migrates the database, then
 * opens a connection that has passed a write test, moving an unwritable file aside first. It then
 * runs every step in one transaction: fixed tables from the TableDef constants, one TEXT-column
 * table per registry module, added columns, the rename of a former module name, and seeded
 * configuration rows. SchemaState caches each table's columns, so each step only creates or alters
 * what is missing. Steps wrapped in guarded print their error and go on; any other step leaves
 * init_db by exception before the commit.
 */
#include "core/schema.h"

#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/enabled_modules.h"
#include "core/household_change_marker.h"
#include "core/json_text.h"
#include "core/migration.h"
#include "core/module_registry.h"
#include "core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

namespace {

// One column that ALTER TABLE adds when an existing table lacks it; declaration is the SQL type
// and default that follow the quoted name.
struct AddedColumn {
    const char* name;
    const char* declaration;
};

// One table of the fixed schema: its columns for CREATE TABLE and the columns that an older
// database may lack.
struct TableDef {
    // Used unquoted in the TableDef constants but quoted by SchemaState when the table is created
    // or altered.
    const char* name;
    const char* columns;
    // Columns listed here also appear in columns, so a freshly created table already has them and
    // add_missing_columns skips each one.
    std::initializer_list<AddedColumn> added;
};

// The key/value store that seed_system_name, stored_config and enable_new_modules read and write;
// key is the primary key, so INSERT OR IGNORE and INSERT OR REPLACE act per key.
const TableDef SYS_CONFIG = {"sys_config", "key TEXT PRIMARY KEY, value TEXT", {}};
const TableDef SYS_LOG = {
    "sys_log",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, op_time TEXT, op_user TEXT, op_type TEXT, "
    "op_desc TEXT, op_module TEXT, op_ip TEXT, synced INTEGER DEFAULT 0, source_user TEXT",
    {{"op_module", "TEXT"},
     {"op_ip", "TEXT"},
     {"synced", "INTEGER DEFAULT 0"},
     {"source_user", "TEXT"}}};
const TableDef SYNC_RECORD = {
    "sync_record",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, sync_time TEXT, sync_type TEXT, sync_count TEXT, "
    "sync_desc TEXT",
    {}};
const TableDef SYS_UPDATE_LOG = {
    "sys_update_log",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, old_version TEXT, new_version TEXT, update_time TEXT, "
    "update_desc TEXT",
    {}};
// rename_legacy_module reads enabled_modules of the rows whose role is sub_user, so this table
// must exist before that step.
const TableDef SYS_USER = {
    "sys_user",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE, password TEXT, role TEXT, "
    "parent_id INTEGER DEFAULT 0, enabled_modules TEXT, is_active INTEGER DEFAULT 1, "
    "sync_server TEXT, sync_port TEXT",
    {{"parent_id", "INTEGER DEFAULT 0"},
     {"enabled_modules", "TEXT"},
     {"is_active", "INTEGER DEFAULT 1"},
     {"sync_server", "TEXT"},
     {"sync_port", "TEXT"}}};
const TableDef PENDING_DATA = {
    "pending_data",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, table_name TEXT, data_json TEXT, submit_user TEXT, "
    "submit_time TEXT, status TEXT DEFAULT 'pending', reason TEXT, conflict_info TEXT, "
    "action TEXT DEFAULT 'submit'",
    {{"action", "TEXT DEFAULT 'submit'"}}};
const TableDef VILLAGE_REPORT = {
    "village_report",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, report_date TEXT, title TEXT, income_data TEXT, "
    "expense_data TEXT, receipt_counts TEXT, auditor TEXT, reporter TEXT, cashier TEXT, "
    "created_at TEXT, updated_at TEXT, report_rows TEXT",
    {{"income_data", "TEXT"},
     {"expense_data", "TEXT"},
     {"receipt_counts", "TEXT"},
     {"report_rows", "TEXT"},
     {"auditor", "TEXT"},
     {"reporter", "TEXT"},
     {"cashier", "TEXT"}}};
const TableDef FINANCIAL_RECORDS = {
    "financial_records",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, record_date TEXT, category TEXT, item_name TEXT, "
    "amount REAL DEFAULT 0, handler TEXT, remark TEXT, created_at TEXT, owner TEXT, "
    "sync_stamp TEXT",
    {}};
const TableDef CERT_TEMPLATE = {
    "cert_template",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, template_name TEXT, template_type TEXT, "
    "file_path TEXT, fields TEXT, update_time TEXT, created_by TEXT, created_at TEXT",
    {{"created_by", "TEXT"}, {"created_at", "TEXT"}}};
const TableDef CERT_RECORD = {
    "cert_record",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, template_id INTEGER, template_name TEXT, "
    "resident_name TEXT, id_card TEXT, data_json TEXT, output_path TEXT, create_time TEXT, "
    "operator TEXT",
    {{"resident_name", "TEXT"}, {"id_card", "TEXT"}}};
// seed_resident_group_column writes rows here, so the table must exist before that step runs.
const TableDef COLUMN_CONFIG = {
    "column_config",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, user_name TEXT DEFAULT '', table_name TEXT NOT NULL, "
    "column_key TEXT NOT NULL, display_name TEXT, order_index INTEGER DEFAULT 0, "
    "visible INTEGER DEFAULT 1, is_custom INTEGER DEFAULT 0, "
    "UNIQUE(user_name, table_name, column_key)",
    {{"is_custom", "INTEGER DEFAULT 0"}}};
const TableDef CUSTOM_DATA = {
    "custom_data",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, table_name TEXT NOT NULL, record_id INTEGER NOT NULL, "
    "column_key TEXT NOT NULL, value TEXT",
    {}};
// Rows whose name contains 测试 are deleted on each init_db.
const TableDef CUSTOM_MODULES = {
    "custom_modules",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, identifier TEXT NOT NULL UNIQUE, "
    "icon TEXT DEFAULT '', description TEXT DEFAULT '', sort_order INTEGER DEFAULT 0, "
    "enabled INTEGER DEFAULT 1, created_at TEXT DEFAULT '', updated_at TEXT DEFAULT ''",
    {}};
const TableDef MENU_CUSTOM = {
    "menu_custom",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, module_key TEXT DEFAULT '', custom_name TEXT DEFAULT "
    "'', "
    "is_hidden INTEGER DEFAULT 0, sort_order INTEGER DEFAULT 0, is_custom INTEGER DEFAULT 0, "
    "parent_menu TEXT DEFAULT '', icon TEXT DEFAULT '', content TEXT DEFAULT '', "
    "created_at TEXT DEFAULT '', updated_at TEXT DEFAULT ''",
    {}};
const TableDef DICT_CONFIG = {
    "dict_config",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, original_text TEXT NOT NULL UNIQUE, "
    "custom_text TEXT DEFAULT '', enabled INTEGER DEFAULT 0, created_at TEXT DEFAULT '', "
    "updated_at TEXT DEFAULT ''",
    {}};
const TableDef CUSTOM_FORMS = {
    "custom_forms",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, form_name TEXT NOT NULL, description TEXT DEFAULT '', "
    "created_by TEXT DEFAULT '', created_at TEXT DEFAULT '', updated_at TEXT DEFAULT ''",
    {}};
const TableDef CUSTOM_FORM_FIELDS = {
    "custom_form_fields",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, form_id INTEGER NOT NULL, field_name TEXT NOT NULL, "
    "field_type TEXT NOT NULL, is_required INTEGER DEFAULT 0, options_json TEXT DEFAULT '', "
    "sort_order INTEGER DEFAULT 0",
    {}};
const TableDef CUSTOM_FORM_DATA = {
    "custom_form_data",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, form_id INTEGER NOT NULL, data_json TEXT DEFAULT '', "
    "submit_user TEXT DEFAULT '', submit_time TEXT DEFAULT '', updated_time TEXT DEFAULT ''",
    {}};
const TableDef ID_CARD_PHOTOS = {
    "id_card_photos",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, resident_id INTEGER NOT NULL, "
    "front_photo TEXT DEFAULT '', back_photo TEXT DEFAULT '', uploaded_at TEXT DEFAULT ''",
    {}};
const TableDef CHAT_HISTORY = {
    "chat_history",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, session_id TEXT, user_message TEXT, ai_message TEXT, "
    "created_at TEXT",
    {}};
const TableDef AI_SECURITY_CONFIG = {
    "ai_security_config", "config_key TEXT PRIMARY KEY, config_value TEXT", {}};
const TableDef KNOWLEDGE_DOCS = {
    "knowledge_docs",
    "id INTEGER PRIMARY KEY AUTOINCREMENT, doc_name TEXT, doc_type TEXT, content TEXT, "
    "chunk_index INTEGER DEFAULT 0, created_at TEXT",
    {{"doc_name", "TEXT"}, {"doc_type", "TEXT"}, {"chunk_index", "INTEGER DEFAULT 0"}}};

// Names of earlier editions' default system names that are reset to the current one. Those
// editions' names are not recorded here, so the list is empty.
const QStringList FORMER_DEFAULT_SYS_NAMES = {};

const QString LEGACY_HOUSEHOLD_MODULE = QStringLiteral("农户档案");
const QString HOUSEHOLD_MODULE = QStringLiteral("居户档案");

// The columns of every table, read once at the start and kept up to date as the sequence
// creates tables and adds columns, so that an up-to-date database costs one schema query.
class SchemaState {
public:
    // A single query lists every table with its columns in cid order; a table appears only if it
    // has at least one column, which every SQLite table has.
    explicit SchemaState(SqliteConnection& conn) : conn(conn) {
        for (const DbRow& row : conn.query(QStringLiteral(
                 "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                 "WHERE m.type='table' ORDER BY m.name, p.cid")))
            m_columns[row.text(0)] << row.text(1);
    }

    // Knows only the tables present when the object was built, plus those made through
    // create_table. Tables that other code creates on conn are not seen.
    bool has_table(const QString& table) const { return m_columns.contains(table); }

    // columns_sql is fixed text of this file or built from registry names.
    void create_table(const QString& table, const QString& columns_sql) {
        // An existing table is left as it is; its column text is never compared with columns_sql,
        // so new columns need add_missing_columns.
        if (has_table(table)) return;
        conn.exec_script(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                             .arg(quote_identifier(table), columns_sql));
        // The columns are read back from the database instead of parsed from columns_sql.
        m_columns[table] = table_columns(conn, table);
    }

    void add_missing_columns(const QString& table, const QList<QPair<QString, QString>>& columns) {
        QStringList& present = m_columns[table];
        // An empty entry means the table was not cached, so its columns are read once from the
        // database before comparing.
        if (present.isEmpty()) present = table_columns(conn, table);
        for (const auto& [name, declaration] : columns) {
            // Names are compared exactly, so a column already present is never added twice.
            if (present.contains(name)) continue;
            conn.exec_script(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(quote_identifier(table), quote_identifier(name), declaration));
            // The cache grows with each ALTER, so a later call in the same sequence does not
            // repeat it.
            present << name;
        }
    }

    SqliteConnection& conn;

private:
    QHash<QString, QStringList> m_columns;
};

void create_table(SchemaState& schema, const TableDef& def) {
    schema.create_table(QString::fromUtf8(def.name), QString::fromUtf8(def.columns));
}

void add_defined_columns(SchemaState& schema, const TableDef& def) {
    QList<QPair<QString, QString>> added;
    for (const AddedColumn& column : def.added)
        added.append({QString::fromUtf8(column.name), QString::fromUtf8(column.declaration)});
    // A definition without added columns skips the call, and with it a possible column query.
    if (!added.isEmpty()) schema.add_missing_columns(QString::fromUtf8(def.name), added);
}

// After a fresh creation the added columns are already present, so only an older table is altered.
void ensure_table(SchemaState& schema, const TableDef& def) {
    create_table(schema, def);
    add_defined_columns(schema, def);
}

// Runs a step whose errors are printed and do not stop the sequence. A failed statement may
// end the open transaction; the sequence then goes on in a new one.
void guarded(SqliteConnection& conn, const QString& prefix, const std::function<void()>& step) {
    // Only std::exception is caught; any other exception leaves init_db.
    try {
        step();
    } catch (const std::exception& e) {
        // An empty prefix makes the step fail silently.
        if (!prefix.isEmpty()) console_print(prefix + QString::fromUtf8(e.what()));
        // Reopens the transaction so that later steps and the final commit still have one.
        if (!conn.in_transaction()) conn.begin();
    }
}

void seed_system_name(SqliteConnection& conn) {
    // INSERT OR IGNORE keeps any name already stored; only the values listed in
    // FORMER_DEFAULT_SYS_NAMES are overwritten below.
    conn.exec(
        QStringLiteral("INSERT OR IGNORE INTO sys_config (key, value) VALUES ('sys_name', ?)"),
        {QStringLiteral("禾邻通")});
    conn.exec(
        QStringLiteral("INSERT OR IGNORE INTO sys_config (key, value) VALUES ('developer', ?)"),
        {QStringLiteral("砾舟软件开发工作室")});
    for (const QString& former : FORMER_DEFAULT_SYS_NAMES)
        conn.exec(QStringLiteral("UPDATE sys_config SET value=? WHERE key='sys_name' AND value=?"),
                  {QStringLiteral("禾邻通"), former});
}

std::optional<QString> stored_config(SqliteConnection& conn, const QString& key) {
    const auto row =
        conn.query_one(QStringLiteral("SELECT value FROM sys_config WHERE key=?"), {key});
    // A missing row and a NULL value both give nullopt.
    if (!row || (*row)[0].isNull()) return std::nullopt;
    return row->text(0);
}

// A module added by a new release is enabled once; modules the user disabled stay disabled.
void enable_new_modules(SqliteConnection& conn) {
    // Example: all modules are [A,B,C], known_modules is [A,B] and enabled_modules is [A]. Then
    // only C is new, enabled becomes [A,C], B stays disabled, and known_modules becomes [A,B,C].
    const QStringList all = module_names();
    QStringList known;
    if (const auto stored = stored_config(conn, QStringLiteral("known_modules")))
        known = json_loads_list(*stored).value_or(QStringList());
    QStringList fresh;
    for (const QString& name : all)
        if (!known.contains(name)) fresh << name;
    // Nothing is written when no module is new, so a user's later disabling is never undone.
    if (fresh.isEmpty()) return;

    QStringList enabled = all;
    if (const auto stored = stored_config(conn, QStringLiteral("enabled_modules"))) {
        // Only a list that parses replaces the default of all modules; the stored names pass
        // through map_legacy_module_name first.
        if (const auto list = json_loads_list(*stored)) {
            enabled.clear();
            for (const QString& name : *list) enabled << map_legacy_module_name(name);
        }
    }
    for (const QString& name : fresh)
        if (!enabled.contains(name)) enabled << name;
    // Only an existing row is updated: without one every module stays enabled.
    conn.exec(QStringLiteral("UPDATE sys_config SET value=? WHERE key='enabled_modules'"),
              {json_dumps_list(enabled)});
    // Recorded after the update, so the same modules are not treated as new on the next start.
    conn.exec(QStringLiteral("INSERT OR REPLACE INTO sys_config (key, value) "
                             "VALUES ('known_modules', ?)"),
              {json_dumps_list(all)});
}

// Each module's table gets an id key plus one TEXT column per registry column name, owner and
// sync_stamp. An existing table only receives the columns it lacks.
void create_registry_tables(SchemaState& schema) {
    for (const ModuleEntry& module : MODULES) {
        QStringList wanted = module.column_names();
        wanted << QStringLiteral("owner") << QStringLiteral("sync_stamp");
        // Keeps owner and sync_stamp from appearing twice when a module already names them.
        wanted.removeDuplicates();
        if (!schema.has_table(module.table)) {
            QStringList definitions{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
            for (const QString& column : wanted)
                definitions << quote_identifier(column) + QStringLiteral(" TEXT");
            schema.create_table(module.table, definitions.join(QStringLiteral(", ")));
            continue;
        }
        QList<QPair<QString, QString>> columns;
        for (const QString& column : wanted) columns.append({column, QStringLiteral("TEXT")});
        schema.add_missing_columns(module.table, columns);
    }
}

// Replaces the former household module name in a stored list that lacks the new one.
std::optional<QString> renamed_module_list(const QString& stored) {
    const auto list = json_loads_list(stored);
    // Returns nullopt when the list does not parse, lacks the former name, or already holds the
    // new one. For example, ["农户档案","X"] becomes ["居户档案","X"], while a list holding both names is
    // left unchanged.
    if (!list || !list->contains(LEGACY_HOUSEHOLD_MODULE) || list->contains(HOUSEHOLD_MODULE))
        return std::nullopt;
    QStringList renamed = *list;
    for (QString& name : renamed)
        if (name == LEGACY_HOUSEHOLD_MODULE) name = HOUSEHOLD_MODULE;
    return json_dumps_list(renamed);
}

// Renames the module in the global enabled_modules row and in each sub-account's own list.
void rename_legacy_module(SqliteConnection& conn) {
    if (const auto stored = stored_config(conn, QStringLiteral("enabled_modules")))
        if (const auto renamed = renamed_module_list(*stored))
            conn.exec(QStringLiteral("UPDATE sys_config SET value=? WHERE key='enabled_modules'"),
                      {*renamed});
    for (const DbRow& row : conn.query(
             QStringLiteral("SELECT id, enabled_modules FROM sys_user WHERE role='sub_user'"))) {
        // A NULL list is left as NULL rather than written back.
        if (row[1].isNull()) continue;
        if (const auto renamed = renamed_module_list(row.text(1)))
            conn.exec(QStringLiteral("UPDATE sys_user SET enabled_modules=? WHERE id=?"),
                      {*renamed, row[0]});
    }
}

// The 所属村组 column starts hidden, right after 网格员, once for the whole database.
void seed_resident_group_column(SqliteConnection& conn) {
    // Any existing group_id row, for any user, means the column was seeded before, so the step
    // runs once per database.
    if (conn.query_one(QStringLiteral("SELECT 1 FROM column_config WHERE table_name='resident' "
                                      "AND column_key='group_id'")))
        return;
    // MIN takes the earliest grid_worker position across all users' rows.
    const QVariant grid_index = conn.scalar(
        QStringLiteral("SELECT MIN(order_index) FROM column_config WHERE table_name='resident' "
                       "AND column_key='grid_worker'"));
    // Used when no grid_worker row exists; the other columns are then not shifted.
    int order_index = 9;
    if (!grid_index.isNull()) {
        // Makes room right after grid_worker in every user's resident rows. For example, with
        // grid_worker at 8, positions 9 and up move to 10 and up, and group_id takes 9.
        conn.exec(QStringLiteral("UPDATE column_config SET order_index = order_index + 1 "
                                 "WHERE table_name='resident' AND order_index > ?"),
                  {grid_index});
        order_index = grid_index.toInt() + 1;
    }
    // The row belongs to the current user and starts with visible 0.
    conn.exec(QStringLiteral("INSERT INTO column_config (user_name, table_name, column_key, "
                             "display_name, order_index, visible, is_custom) "
                             "VALUES (?, 'resident', 'group_id', ?, ?, 0, 0)"),
              {CURRENT_USER.get(), QStringLiteral("所属村组"), order_index});
}

// Carries its own BEGIN and COMMIT, so it must run while no transaction is open on the connection;
// init_db calls it before conn.begin().
void run_write_test(SqliteConnection& conn) {
    conn.exec_script(QStringLiteral(
        "BEGIN; CREATE TABLE IF NOT EXISTS _write_test (id INTEGER); DROP TABLE _write_test; "
        "COMMIT;"));
}

void move_unwritable_database_aside(const QString& path) {
    // Granting owner read and write rights first may make the file usable without moving it.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser);
    if (check_db_writable(path)) return;
    const QString backup = path + QStringLiteral(".readonly_backup");
    // Removes an earlier backup so that the copy can take its name.
    QFile::remove(backup);
    // When the copy fails the file is kept, and the following connection opens it as it is.
    if (!QFile::copy(path, backup)) {
        console_print(QStringLiteral("[数据库] 无法备份只读数据库，保留原文件: ") + path);
        return;
    }
    // Without the original, the next connection creates a fresh, empty database file.
    QFile::remove(path);
    console_print(QStringLiteral("[数据库] 数据库不可写，已备份到 ") + backup +
                  QStringLiteral(" 并新建数据库"));
}

// A connection to the database file after the write test, run on that same connection: a
// second one would read the whole schema again after the test changed it. An unwritable file
// is moved aside first, as check_db_writable's callers do.
std::unique_ptr<SqliteConnection> writable_connection(const QString& path) {
    // Any failure, either at opening or in the write test, falls through. Leaving the try block
    // destroys the connection, so the file is closed before it is copied and removed.
    try {
        auto conn =
            std::make_unique<SqliteConnection>(path, SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        run_write_test(*conn);
        return conn;
    } catch (const std::exception&) {
    }
    move_unwritable_database_aside(path);
    // This second connection is not tested; an error opening it propagates out of init_db.
    return std::make_unique<SqliteConnection>(path, SqliteConnection::LONG_BUSY_TIMEOUT_MS);
}

}  // namespace

// Opens a connection of its own, which is closed again on return, and reports whether the write
// test passed.
bool check_db_writable(const QString& path) {
    try {
        SqliteConnection conn(path, SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        run_write_test(conn);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void init_db() {
    // Runs before any connection to DB_NAME is opened.
    migrate_database();
    const QString path = DB_NAME();
    const std::unique_ptr<SqliteConnection> connection = writable_connection(path);
    SqliteConnection& conn = *connection;
    // Every later step runs in this one transaction, which is committed only at the end.
    // SchemaState is built inside it, so its snapshot matches what the steps change.
    conn.begin();
    SchemaState schema(conn);

    ensure_table(schema, SYS_CONFIG);
    // Needs sys_config to exist, and runs before enable_new_modules, which reads the same table.
    seed_system_name(conn);
    // Failures here are not printed; the sequence simply goes on.
    guarded(conn, QString(), [&] { enable_new_modules(conn); });
    ensure_table(schema, SYS_LOG);
    ensure_table(schema, SYNC_RECORD);
    ensure_table(schema, SYS_UPDATE_LOG);
    ensure_table(schema, SYS_USER);
    ensure_table(schema, PENDING_DATA);
    // Creation and column additions are separate guarded steps, so each failure is printed with
    // its own prefix.
    guarded(conn, QStringLiteral("创建village_report表失败: "),
            [&] { create_table(schema, VILLAGE_REPORT); });
    guarded(conn, QStringLiteral("village_report表迁移失败: "),
            [&] { add_defined_columns(schema, VILLAGE_REPORT); });
    guarded(conn, QStringLiteral("创建financial_records表失败: "),
            [&] { ensure_table(schema, FINANCIAL_RECORDS); });
    // The registry tables must exist before the column additions that follow and before the
    // per-table time columns.
    create_registry_tables(schema);
    // Both tables are altered in one guarded step, so a failure on moved_out_children skips
    // family_relations.
    guarded(conn, QStringLiteral("[数据库] 添加户主关联列失败: "), [&] {
        schema.add_missing_columns(QStringLiteral("moved_out_children"),
                                   {{QStringLiteral("household_id"), QStringLiteral("TEXT")}});
        schema.add_missing_columns(QStringLiteral("family_relations"),
                                   {{QStringLiteral("household_id_1"), QStringLiteral("TEXT")},
                                    {QStringLiteral("household_id_2"), QStringLiteral("TEXT")}});
    });
    // Works on conn directly, so anything it changes is outside SchemaState's cache.
    guarded(conn, QStringLiteral("[数据库] 创建居户变更标记失败: "),
            [&] { install_household_change_marker(conn); });
    guarded(conn, QString(), [&] { rename_legacy_module(conn); });
    // Each registry table has its own guarded step, so one failing table does not skip the rest.
    for (const QString& table : registry_tables())
        guarded(conn, QStringLiteral("[数据库] 添加时间列失败 ") + table + QStringLiteral(": "),
                [&] {
                    schema.add_missing_columns(
                        table, {{QStringLiteral("create_time"), QStringLiteral("TEXT")},
                                {QStringLiteral("update_time"), QStringLiteral("TEXT")}});
                });
    // These ten tables are not guarded; an error in any of them ends init_db before the commit.
    for (const TableDef* def :
         {&CERT_TEMPLATE, &CERT_RECORD, &COLUMN_CONFIG, &CUSTOM_DATA, &CUSTOM_MODULES, &MENU_CUSTOM,
          &DICT_CONFIG, &CUSTOM_FORMS, &CUSTOM_FORM_FIELDS, &CUSTOM_FORM_DATA})
        ensure_table(schema, *def);
    // Deletes the custom modules and menu entries whose names or keys contain 测试, on every start.
    guarded(conn, QString(), [&] {
        conn.exec(QStringLiteral("DELETE FROM custom_modules WHERE instr(name, '测试') > 0"));
        conn.exec(
            QStringLiteral("DELETE FROM menu_custom WHERE instr(custom_name, '测试') > 0 "
                           "OR instr(module_key, '测试') > 0"));
    });
    ensure_table(schema, ID_CARD_PHOTOS);
    // Runs after COLUMN_CONFIG exists, since it reads and writes that table.
    guarded(conn, QStringLiteral("[数据库] 初始化所属村组列失败: "),
            [&] { seed_resident_group_column(conn); });
    guarded(conn, QStringLiteral("[数据库] 创建chat_history表失败: "),
            [&] { ensure_table(schema, CHAT_HISTORY); });
    guarded(conn, QStringLiteral("[数据库] 创建ai_security_config表失败: "), [&] {
        ensure_table(schema, AI_SECURITY_CONFIG);
        // INSERT OR IGNORE keeps a mask_enabled value the user has already changed.
        conn.exec(
            QStringLiteral("INSERT OR IGNORE INTO ai_security_config (config_key, "
                           "config_value) VALUES ('mask_enabled', '1')"));
    });
    guarded(conn, QStringLiteral("[数据库] 创建knowledge_docs表失败: "),
            [&] { ensure_table(schema, KNOWLEDGE_DOCS); });
    // Reached only when no unguarded step threw; the schema changes and seeded rows become visible
    // together.
    conn.commit();
}
