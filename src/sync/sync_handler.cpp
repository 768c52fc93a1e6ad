#include "sync/sync_handler.h"

#include "core/password_hash.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/paths.h"
#include "sync/sync_protocol.h"
#include "sync/sync_submit.h"
#include "sync/sync_values.h"
#include "sync/table_json.h"
#include "sync/upload_store.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
const char JSON_TYPE[] = "application/json; charset=utf-8";
const char TEXT_TYPE[] = "text/plain; charset=utf-8";
const char ALLOW_METHODS[] = "GET, POST, OPTIONS, PUT, DELETE";
const char ALLOW_HEADERS[] =
    "Content-Type, X-Auth-Token, X-Sync-Key, Authorization, X-Device-Type, X-App-Version, "
    "X-Requested-With";

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string error_json(const QString& text) {
    json body;
    body["error"] = to_std(text);
    return to_std(json_dumps(body));
}

std::string fail_json(const QString& text) {
    json body;
    body["success"] = false;
    body["error"] = to_std(text);
    return to_std(json_dumps(body));
}

// The text of a JSON field that should be a string (non-strings as their value text).
QString body_text(const json& body, const char* key) {
    const auto it = body.find(key);
    return it == body.end() ? QString() : json_display_text(*it);
}

// The body as a JSON object; throws with the parser's text on malformed JSON.
json parse_body(const std::string& text) {
    json body = json::parse(text);
    if (!body.is_object()) throw std::runtime_error("请求体必须是JSON对象");
    return body;
}

// A consistent copy of the live database: SQLite's backup API takes a read lock for the whole
// copy, so a writer on another thread can never leave half of its pages in it.
std::optional<QByteArray> database_snapshot(QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("无法创建临时文件夹");
        return std::nullopt;
    }
    const QString copy_path = dir.filePath(QStringLiteral("village.db"));
    SqliteConnection source(DB_NAME(), SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                            SqliteConnection::Mode::ReadOnly);
    {
        SqliteConnection target(copy_path);
        sqlite3_backup* backup =
            sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!backup) {
            *error = target.error_text();
            return std::nullopt;
        }
        int rc;
        int busy_rounds = 0;
        while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy_rounds > 100) break;
            sqlite3_sleep(50);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            return std::nullopt;
        }
    }
    QFile file(copy_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}
}  // namespace

void sync_console(const QString& message) {
    console_print(QStringLiteral("[同步服务] ") + message);
}

std::string SyncRequest::header(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted) return value;
    return std::string();
}

bool SyncRequest::has_header(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const auto& item : headers)
        if (lower(item.first) == wanted) return true;
    return false;
}

void OnlineUsers::touch(const QString& user, const QString& stamp) {
    QMutexLocker lock(&m_mutex);
    m_users.insert(user, stamp);
}

QMap<QString, QString> OnlineUsers::snapshot() const {
    QMutexLocker lock(&m_mutex);
    return m_users;
}

namespace {
// A heartbeat counts while it is less than 60 seconds old; an unreadable time never counts.
bool heartbeat_fresh(const QString& stamp, const QDateTime& now) {
    const QDateTime seen = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return seen.isValid() && seen.secsTo(now) < 60;
}
}  // namespace

QMap<QString, QString> OnlineUsers::prune() {
    const QDateTime now = now_local();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (heartbeat_fresh(it.value(), now))
            ++it;
        else
            it = m_users.erase(it);
    }
    return m_users;
}

QMap<QString, QString> OnlineUsers::online() const {
    const QDateTime now = now_local();
    QMap<QString, QString> fresh;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_users.begin(); it != m_users.end(); ++it)
        if (heartbeat_fresh(it.value(), now)) fresh.insert(it.key(), it.value());
    return fresh;
}

void OnlineUsers::clear() {
    QMutexLocker lock(&m_mutex);
    m_users.clear();
}

size_t sync_body_limit(const std::string& target) {
    return starts_with(target, "/api/upload") ? SYNC_MAX_UPLOAD_BODY : SYNC_MAX_BODY;
}

SyncResponse sync_body_too_large(size_t limit) {
    SyncResponse response;
    response.status = 413;
    response.content_type = JSON_TYPE;
    response.headers = {{"Access-Control-Allow-Origin", "*"}};
    response.body =
        fail_json(QStringLiteral("请求体过大（上限 %1 MB）").arg(limit / (1024 * 1024)));
    return response;
}

SyncHandler::SyncHandler(const SyncContext& context, const SyncRequest& request)
    : m_context(context), m_request(request) {
    const size_t question = request.target.find('?');
    m_has_query = question != std::string::npos;
    m_path = request.target.substr(0, question);
    if (m_has_query) m_query = request.target.substr(question + 1);
}

SyncResponse SyncHandler::handle() {
    try {
        if (m_request.method == "GET") return do_GET();
        if (m_request.method == "POST") return do_POST();
        if (m_request.method == "OPTIONS") return do_OPTIONS();
        SyncResponse response;
        response.status = 501;
        response.content_type = TEXT_TYPE;
        response.body = "Unsupported method";
        return response;
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::_send_json(int status, std::string json_text) {
    SyncResponse response;
    response.status = status;
    response.content_type = JSON_TYPE;
    response.headers = {{"Access-Control-Allow-Origin", "*"},
                        {"Access-Control-Allow-Methods", ALLOW_METHODS},
                        {"Access-Control-Allow-Headers", ALLOW_HEADERS},
                        {"Access-Control-Allow-Credentials", "true"}};
    response.body = std::move(json_text);
    return response;
}

SyncResponse SyncHandler::do_OPTIONS() {
    SyncResponse response;
    response.headers = {{"Access-Control-Allow-Methods", ALLOW_METHODS},
                        {"Access-Control-Allow-Headers", ALLOW_HEADERS},
                        {"Access-Control-Allow-Credentials", "true"},
                        {"Access-Control-Max-Age", "86400"}};
    return response;
}

bool SyncHandler::_check_auth() {
    const QString secret = get_sync_secret();
    if (secret.isEmpty()) return false;  // no secret could be made: nobody gets in
    const QByteArray token = sync_token_for(secret).toLatin1();
    const QByteArray key = secret.toUtf8();
    const auto matches_key = [&](const std::string& given) {
        const QByteArray trimmed = QByteArray::fromStdString(given).trimmed();
        return !trimmed.isEmpty() && constant_time_equal(trimmed, key);
    };
    if (constant_time_equal(QByteArray::fromStdString(m_request.header("X-Auth-Token")), token))
        return true;
    if (matches_key(m_request.header("X-Sync-Key"))) return true;
    if (m_has_query) {
        if (const auto given = query_value(m_query, "token");
            given && constant_time_equal(QByteArray::fromStdString(*given), token))
            return true;
        if (const auto given = query_value(m_query, "sync_key"); given && matches_key(*given))
            return true;
        if (const auto given = query_value(m_query, "key"); given && matches_key(*given))
            return true;
    }
    return false;
}

SyncResponse SyncHandler::unauthorized() {
    return _send_json(401, error_json(QStringLiteral(
                               "同步密钥不匹配，请在手机端/"
                               "客户端填入正确的同步密钥（可在PC端「数据同步」页面查看和复制）")));
}

SyncResponse SyncHandler::not_found() {
    SyncResponse response;
    response.status = 404;
    response.content_type = TEXT_TYPE;
    response.body = "Not Found";
    return response;
}

SyncResponse SyncHandler::do_GET() {
    const std::string& target = m_request.target;
    if (target == "/" || target.empty()) {
        SyncResponse response = _send_json(200, "禾邻通同步服务运行中");
        response.content_type = TEXT_TYPE;
        return response;
    }
    if (starts_with(target, "/files/")) return serve_file();
    if (!_check_auth()) return unauthorized();
    if (starts_with(target, "/api/data?")) return api_data();
    if (target == "/api/tables") return api_tables();
    if (starts_with(target, "/api/heartbeat?")) return api_heartbeat();
    if (target == "/api/online_users") return api_online_users();
    if (target == "/api/sub_users") return api_sub_users();
    if (target == "/db") return serve_db();
    return not_found();
}

SyncResponse SyncHandler::do_POST() {
    const std::string& target = m_request.target;
    if (target == "/api/auth") return api_auth();
    if (!_check_auth()) return unauthorized();
    if (starts_with(target, "/api/upload")) return api_upload();
    if (target == "/api/submit") return api_submit();
    if (target == "/api/logs") return api_logs();
    return not_found();
}

SyncResponse SyncHandler::serve_file() {
    try {
        const StaticPath path = resolve_static_path(m_context.program_dir, m_path.substr(7));
        switch (path.result) {
            case StaticPathResult::ForbiddenFolder:
                return _send_json(403, error_json(QStringLiteral("禁止访问该目录")));
            case StaticPathResult::IllegalPath:
                return _send_json(403, error_json(QStringLiteral("非法路径")));
            case StaticPathResult::NotFound:
                return _send_json(404, error_json(QStringLiteral("文件不存在")));
            case StaticPathResult::Ok:
                break;
        }
        QFile file(path.absolute);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(to_std(file.errorString()));
        SyncResponse response;
        response.content_type = to_std(static_content_type(path.absolute));
        response.headers = {{"Access-Control-Allow-Origin", "*"}};
        const QByteArray bytes = file.readAll();
        response.body.assign(bytes.constData(), size_t(bytes.size()));
        debug_log(QStringLiteral("[静态文件] 访问: ") + path.relative);
        return response;
    } catch (const std::exception& e) {
        return _send_json(
            500, error_json(QStringLiteral("文件访问失败: ") + QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::api_data() {
    try {
        const std::string table = query_value(m_query, "table").value_or(std::string());
        if (table.empty()) return _send_json(400, error_json(QStringLiteral("缺少table参数")));
        const QString name = from_std(table);
        if (!is_valid_sync_table(name))
            return _send_json(403, error_json(QStringLiteral("非法的表名")));
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        long long count = 0;
        std::string body = table_document_json(*conn, table, &count);
        if (name == QLatin1String("custom_form_data")) {
            debug_log(QStringLiteral("[SyncData] custom_form_data 行数: %1").arg(count));
            const json parsed = json::parse(body)["data"];
            for (size_t i = 0; i < parsed.size() && i < 3; ++i)
                debug_log(QStringLiteral("[SyncData] 第%1行: ").arg(i + 1) + json_dumps(parsed[i]));
        }
        return _send_json(200, std::move(body));
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::api_tables() {
    json body;
    json tables = json::array();
    for (const QString& table : sync_table_list()) tables.push_back(to_std(table));
    body["tables"] = tables;
    return _send_json(200, to_std(json_dumps(body)));
}

SyncResponse SyncHandler::api_heartbeat() {
    const QString stamp = get_sync_stamp();
    const std::string user = query_value(m_query, "user").value_or(std::string());
    if (!user.empty() && m_context.online_users)
        m_context.online_users->touch(from_std(user), stamp);
    json body;
    body["success"] = true;
    body["server_time"] = to_std(stamp);
    return _send_json(200, to_std(json_dumps(body)));
}

SyncResponse SyncHandler::api_online_users() {
    json users = json::object();
    if (m_context.online_users) {
        const QMap<QString, QString> kept = m_context.online_users->prune();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            users[to_std(it.key())] = to_std(it.value());
    }
    json body;
    body["online_users"] = users;
    return _send_json(200, to_std(json_dumps(body)));
}

SyncResponse SyncHandler::api_sub_users() {
    try {
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        const std::string rows = [&] {
            // Only these columns leave the master: never the password.
            const DbRows found = conn->query(QStringLiteral(
                "SELECT id, username, role, parent_id, enabled_modules, is_active FROM sys_user "
                "WHERE role='sub_user' ORDER BY id"));
            json list = json::array();
            for (const DbRow& row : found) {
                json item;
                for (int i = 0; i < row.size(); ++i) {
                    const QVariant& v = row[i];
                    if (v.isNull())
                        item[to_std(row.names().at(i))] = nullptr;
                    else if (v.typeId() == QMetaType::LongLong)
                        item[to_std(row.names().at(i))] = v.toLongLong();
                    else
                        item[to_std(row.names().at(i))] = to_std(v.toString());
                }
                list.push_back(item);
            }
            json body;
            body["count"] = list.size();
            body["data"] = list;
            return to_std(json_dumps(body));
        }();
        return _send_json(200, rows);
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::serve_db() {
    SyncResponse response;
    if (!QFileInfo(DB_NAME()).isFile()) {
        response.status = 404;
        return response;
    }
    try {
        QString error;
        const auto bytes = database_snapshot(&error);
        if (!bytes) {
            sync_console(QStringLiteral("数据库复制失败: ") + error);
            response.status = 500;
            return response;
        }
        response.content_type = "application/octet-stream";
        response.headers = {{"Content-Disposition", "attachment; filename=\"village.db\""}};
        response.body.assign(bytes->constData(), size_t(bytes->size()));
    } catch (const std::exception& e) {
        sync_console(QStringLiteral("数据库复制失败: ") + QString::fromUtf8(e.what()));
        response = SyncResponse();
        response.status = 500;
    }
    return response;
}

SyncResponse SyncHandler::api_auth() {
    try {
        const json body = parse_body(m_request.body);
        const QString username = body_text(body, "username");
        const QString password = body_text(body, "password");
        if (username.isEmpty() || password.isEmpty())
            return _send_json(400, fail_json(QStringLiteral("缺少用户名或密码")));
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        const auto row = conn->query_one(
            QStringLiteral("SELECT id, username, password, role, parent_id, enabled_modules, "
                           "is_active FROM sys_user WHERE username=?"),
            {username});
        if (!row)
            return _send_json(200, fail_json(QStringLiteral("用户不存在，请在主账号创建该子账号")));
        // The password is checked before the account state, so a disabled account does not
        // tell a guesser that the name exists with some other password.
        if (!verify_password(row->text(QStringLiteral("password")), password))
            return _send_json(200, fail_json(QStringLiteral("密码错误")));
        const QVariant active = (*row)[QStringLiteral("is_active")];
        if (!active.isNull() && active.toString() == QLatin1String("0"))
            return _send_json(200, fail_json(QStringLiteral("账号已被禁用，请联系主账号管理员")));
        json user;
        for (const char* column :
             {"id", "username", "role", "parent_id", "enabled_modules", "is_active"}) {
            const QVariant v = (*row)[QString::fromLatin1(column)];
            if (v.isNull())
                user[column] = nullptr;
            else if (v.typeId() == QMetaType::LongLong)
                user[column] = v.toLongLong();
            else
                user[column] = to_std(v.toString());
        }
        json out;
        out["success"] = true;
        out["user"] = user;
        return _send_json(200, to_std(json_dumps(out)));
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::api_upload() {
    const UploadResult result =
        store_upload(m_context.program_dir, m_request.header("Content-Type"), m_request.body,
                     m_request.has_header("Content-Length") ? m_request.header("Content-Length")
                                                            : std::string("0"));
    return _send_json(result.status, result.json_text);
}

SyncResponse SyncHandler::api_submit() {
    try {
        const json body = parse_body(m_request.body);
        const SyncJsonAnswer result = handle_sync_submit(body);
        return _send_json(result.status, result.json_text);
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}

SyncResponse SyncHandler::api_logs() {
    try {
        const json body = parse_body(m_request.body);
        QString submit_user = body_text(body, "submit_user");
        if (!body.contains("submit_user")) submit_user = QStringLiteral("unknown");
        const json logs = body.contains("logs") ? body["logs"] : json::array();
        json out;
        if (!logs.is_array() || logs.empty()) {
            out["success"] = true;
            out["received"] = 0;
            return _send_json(200, to_std(json_dumps(out)));
        }
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        int inserted = 0;
        DbTransaction transaction(*conn);
        for (const json& entry : logs) {
            if (!entry.is_object()) continue;  // not a row: skipped like a failed insert
            try {
                conn->exec(
                    QStringLiteral("INSERT INTO sys_log (op_time, op_user, op_type, op_desc, "
                                   "op_module, op_ip, synced, source_user) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                    {body_text(entry, "op_time"), body_text(entry, "op_user"),
                     body_text(entry, "op_type"), body_text(entry, "op_desc"),
                     body_text(entry, "op_module"), body_text(entry, "op_ip"), submit_user});
                ++inserted;
            } catch (const DbError& e) {
                sync_console(QStringLiteral("日志行写入失败: ") + e.text());
            }
        }
        transaction.commit();
        out["success"] = true;
        out["received"] = inserted;
        out["total"] = logs.size();
        return _send_json(200, to_std(json_dumps(out)));
    } catch (const std::exception& e) {
        return _send_json(500, error_json(QString::fromUtf8(e.what())));
    }
}
