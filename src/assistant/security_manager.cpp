/*
 * Reads and writes the assistant's security settings as key/value rows of ai_security_config, and
 * masks ID and phone numbers. SecurityManager caches the three settings, loading them at
 * construction and again after each successful save. load_config starts from the defaults (masking
 * on, read-only on, every permission table) and overrides only keys that have a stored, non-null
 * value. masking_enabled_now bypasses that cache and opens its own read-only connection on every
 * call, so shown_idcard and shown_phone follow the stored switch without needing a
 * SecurityManager.
 */
#include "assistant/security_manager.h"

#include "core/console.h"
#include "core/paths.h"
#include "core/sqlite_db.h"

#include <QSet>
#include <optional>

namespace {
QString resolved(const QString& db_path) {
    return db_path.isEmpty() ? DB_NAME() : db_path;
}

void ensure_config_table(SqliteConnection& conn) {
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ai_security_config "
                             "(config_key TEXT PRIMARY KEY, config_value TEXT)"));
}

// The table check comes first, so a database that has never saved settings gives nullopt instead
// of running a query against a missing table. A NULL value also counts as unset, but empty text is
// returned as is; a flag then reads as on, and an empty table list falls back to every table.
std::optional<QString> stored_value(SqliteConnection& conn, const QString& key) {
    if (!table_exists(conn, QStringLiteral("ai_security_config"))) return std::nullopt;
    const auto row = conn.query_one(
        QStringLiteral("SELECT config_value FROM ai_security_config WHERE config_key = ?"), {key});
    if (!row || (*row)[0].isNull()) return std::nullopt;
    return row->text(0);
}

// Strings shorter than min_length come back unchanged. For example, the phone "13812345678" (11
// characters, with min 7 and head 3) becomes "138" + "****" + "5678", and an 18-character ID
// number keeps its first 6 and last 4 characters.
QString masked(const QString& value, int min_length, int head) {
    if (value.size() < min_length) return value;
    return value.left(head) + QStringLiteral("****") + value.right(4);
}
}  // namespace

// The list is built once, on the first call. Its order sets the order of the settings tab's check
// boxes and of the default allowed list.
const QList<QPair<QString, QString>>& AI_PERMISSION_TABLES() {
    static const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("resident"), QStringLiteral("居民信息")},
        {QStringLiteral("household"), QStringLiteral("居户档案")},
        {QStringLiteral("village_groups"), QStringLiteral("村组管理")},
        {QStringLiteral("student"), QStringLiteral("学生管理")},
        {QStringLiteral("children"), QStringLiteral("儿童管理")},
        {QStringLiteral("women"), QStringLiteral("妇女管理")},
        {QStringLiteral("party_member"), QStringLiteral("党员")},
        {QStringLiteral("development_targets"), QStringLiteral("发展对象")},
        {QStringLiteral("two_committee"), QStringLiteral("两委干部")},
        {QStringLiteral("villager_rep"), QStringLiteral("村民代表")},
        {QStringLiteral("low_income"), QStringLiteral("低保户")},
        {QStringLiteral("special_support"), QStringLiteral("特困供养户")},
        {QStringLiteral("disabled"), QStringLiteral("残疾人")},
        {QStringLiteral("elderly"), QStringLiteral("高龄老人")},
        {QStringLiteral("poverty_alleviation"), QStringLiteral("脱贫户")},
        {QStringLiteral("monitor_household"), QStringLiteral("监测户")},
        {QStringLiteral("yulu_plan"), QStringLiteral("雨露计划")},
        {QStringLiteral("public_welfare"), QStringLiteral("公益岗")},
        {QStringLiteral("temporary_assistance"), QStringLiteral("临时救助")},
        {QStringLiteral("employment"), QStringLiteral("就业务工")},
        {QStringLiteral("special_industry"), QStringLiteral("特色产业")},
        {QStringLiteral("veteran"), QStringLiteral("退役军人")},
        {QStringLiteral("active_soldier"), QStringLiteral("现役军人")},
        {QStringLiteral("land_contract"), QStringLiteral("二轮土地延包")},
        {QStringLiteral("military_enlistment"), QStringLiteral("应征入伍")},
        {QStringLiteral("financial_records"), QStringLiteral("财务报表")},
        {QStringLiteral("elderly_cancellation"), QStringLiteral("养老注销")},
        {QStringLiteral("death_report"), QStringLiteral("死亡上报")},
        {QStringLiteral("pension"), QStringLiteral("养老金")},
        {QStringLiteral("homestead"), QStringLiteral("宅基地")},
        {QStringLiteral("safe_housing"), QStringLiteral("安全住房")},
        {QStringLiteral("fixed_asset"), QStringLiteral("固定资产")},
        {QStringLiteral("fund"), QStringLiteral("资金管理")},
        {QStringLiteral("resource"), QStringLiteral("资源管理")},
        {QStringLiteral("contract"), QStringLiteral("合同管理")},
        {QStringLiteral("dispute"), QStringLiteral("矛盾纠纷")},
        {QStringLiteral("duty_schedule"), QStringLiteral("值班安排")}};
    return tables;
}

QStringList ai_permission_table_names() {
    QStringList names;
    for (const auto& entry : AI_PERMISSION_TABLES()) names << entry.first;
    return names;
}

// Comparison happens after trimming and lowercasing, so " OFF " is off, while "", "2" and "yes"
// are all on.
bool security_flag_value(const QString& stored) {
    static const QStringList off = {QStringLiteral("0"), QStringLiteral("false"),
                                    QStringLiteral("no"), QStringLiteral("off")};
    return !off.contains(stored.trimmed().toLower());
}

SecurityManager::SecurityManager(const QString& db_path) : m_db_path(resolved(db_path)) {
    load_config();
}

// The defaults are reset before reading, so a reload after a save never keeps a value from an
// earlier load whose key is now absent.
void SecurityManager::load_config() {
    m_mask_enabled = true;
    m_read_only = true;
    m_allowed_tables = ai_permission_table_names();
    try {
        SqliteConnection conn(m_db_path);
        if (const auto mask = stored_value(conn, QStringLiteral("mask_enabled")))
            m_mask_enabled = security_flag_value(*mask);
        if (const auto read_only = stored_value(conn, QStringLiteral("read_only")))
            m_read_only = security_flag_value(*read_only);
        // Entries are trimmed and blank ones dropped, so "resident, ,women" gives ["resident",
        // "women"]. If nothing remains, as with the empty text stored for every table, the full
        // list set above stays.
        if (const auto tables = stored_value(conn, QStringLiteral("allowed_tables"))) {
            QStringList names;
            for (const QString& name : tables->split(QLatin1Char(',')))
                if (!name.trimmed().isEmpty()) names << name.trimmed();
            if (!names.isEmpty()) m_allowed_tables = names;
        }
    } catch (const std::exception& error) {
        console_print(QStringLiteral("[安全设置] 读取失败，使用默认设置：") +
                      QString::fromUtf8(error.what()));
    }
}

bool SecurityManager::save_config(const QStringList& allowed_tables, bool mask_enabled,
                                  bool read_only) {
    // The ticked names become a set and are compared against the full permission list. If every
    // table is ticked, empty text is stored; otherwise the names are joined with commas in the
    // order given.
    const QStringList every = ai_permission_table_names();
    const QSet<QString> ticked(allowed_tables.begin(), allowed_tables.end());
    const bool all = ticked.contains(QSet<QString>(every.begin(), every.end()));
    const QString stored_tables = all ? QString() : allowed_tables.join(QLatin1Char(','));
    try {
        SqliteConnection conn(m_db_path);
        // The commit runs only after all three writes. An exception in any of them skips the
        // commit and returns false before the reload.
        DbTransaction transaction(conn);
        ensure_config_table(conn);
        const QString sql = QStringLiteral(
            "INSERT OR REPLACE INTO ai_security_config (config_key, config_value) VALUES (?, ?)");
        conn.exec(sql, {QStringLiteral("mask_enabled"),
                        mask_enabled ? QStringLiteral("1") : QStringLiteral("0")});
        conn.exec(sql, {QStringLiteral("read_only"),
                        read_only ? QStringLiteral("1") : QStringLiteral("0")});
        conn.exec(sql, {QStringLiteral("allowed_tables"), stored_tables});
        transaction.commit();
    } catch (const std::exception& error) {
        console_print(QStringLiteral("[安全设置] 保存失败：") + QString::fromUtf8(error.what()));
        return false;
    }
    // Reloading makes the getters report what load_config reads back, such as trimmed table names,
    // rather than the arguments passed in.
    load_config();
    return true;
}

// A read-only connection is used, so this check never creates the table. Any failure to open or
// read counts as masking on.
bool masking_enabled_now(const QString& db_path) {
    try {
        SqliteConnection conn(resolved(db_path), SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        const auto value = stored_value(conn, QStringLiteral("mask_enabled"));
        return !value || security_flag_value(*value);
    } catch (const std::exception&) {
        return true;
    }
}

QString mask_idcard(const QString& idcard) {
    return masked(idcard, 10, 6);
}

QString mask_phone(const QString& phone) {
    return masked(phone, 7, 3);
}

// Each call reads the switch from the database again, so a change on the settings page affects the
// very next value shown.
QString shown_idcard(const QString& idcard, const QString& db_path) {
    return masking_enabled_now(db_path) ? mask_idcard(idcard) : idcard;
}

QString shown_phone(const QString& phone, const QString& db_path) {
    return masking_enabled_now(db_path) ? mask_phone(phone) : phone;
}
