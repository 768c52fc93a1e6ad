/*
 * Client side of syncing with a master over HTTP; every request carries the X-Auth-Token header.
 * pull_all holds a process-wide lock and runs in order: it pushes unsent logs, pulls each mirrored
 * table with an ETag condition, stops early when the master cannot be reached, pulls sub-accounts,
 * then resubmits waiting records and pulls their tables again. submit sends a record as new when
 * it has no id or is still waiting, and marks it waiting when the master could not take it. Each
 * step opens its own short-lived local connection.
 */
#include "sync/sync_client.h"

#include "core/config_store.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/sqlite_db.h"
#include "core/table_change_counter.h"
#include "sync/http_client.h"
#include "sync/mirror_apply.h"
#include "sync/sync_failure.h"
#include "sync/sync_protocol.h"
#include "sync/sync_values.h"
#include "sync/unsent_records.h"

#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Also used by submit to tell an unreadable answer, which is retried later, from a refusal.
const QString BAD_FORMAT = QStringLiteral("服务器返回数据格式错误");
// A password value that no typed password matches: the mirrored sub-accounts log in through
// the master, never here.
const QString NO_LOCAL_PASSWORD = QStringLiteral("pbkdf2$remote");

// A function-local static shared by every SyncClient in the process, so pull_all and
// pull_page_table never overlap.
std::mutex& pull_lock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<SqliteConnection> open_local(const MasterEndpoint& master) {
    // A new connection per call, with a long busy timeout so it waits for other writers instead of
    // failing.
    return std::make_unique<SqliteConnection>(master.db_path,
                                              SqliteConnection::LONG_BUSY_TIMEOUT_MS);
}

HttpResponse send(const MasterEndpoint& master, const QString& method, const QString& path,
                  const QByteArray& body, int timeout_ms, HttpHeaders headers = {}) {
    // The token is appended to whatever headers the caller passed.
    headers.append({QByteArrayLiteral("X-Auth-Token"), master.token.toUtf8()});
    return sync_http_request(method, master.url(path), body, headers, timeout_ms);
}

// The answer as a JSON object, or the clerk's failure text in ERROR.
std::optional<json> answer_object(const HttpResponse& response, QString* error) {
    // A failure text takes precedence over the body. The parse does not throw, and any non-object
    // result counts as a bad format.
    const QString failure = sync_failure_text(response);
    if (!failure.isEmpty()) {
        *error = failure;
        return std::nullopt;
    }
    json parsed = json::parse(response.body.constData(),
                              response.body.constData() + response.body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        *error = BAD_FORMAT;
        return std::nullopt;
    }
    return parsed;
}

// The master could not be reached at all: the remaining requests of a pull would only wait.
bool unreachable(const HttpResponse& response) {
    // Only a failed connection counts. A timeout or error after connecting does not stop the pull.
    return !response.ok && response.stage == HttpStage::Connect;
}

json to_json(const QVariant& value) {
    // Null and invalid values become JSON null. All integer kinds are sent as signed 64-bit, and
    // any other type goes as its string form.
    if (value.isNull() || !value.isValid()) return nullptr;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
            return value.toDouble();
        default:
            return to_std(value.toString());
    }
}

json record_json(const FieldList& data, bool keep_id) {
    json object = json::object();
    for (const auto& [column, value] : data)
        if (keep_id || column != QLatin1String("id")) object[to_std(column)] = to_json(value);
    return object;
}

QString text_of(const json& object, const char* key) {
    const auto it = object.find(key);
    // A missing or non-string value gives an empty QString.
    return it != object.end() && it->is_string() ? from_std(it->get<std::string>()) : QString();
}

// Entity tags of the tables as last pulled, kept in the local database (a headless mirror runs
// one process per cycle), with the local table's state right after: a table that changed here
// since is fetched in full again.
struct PulledTag {
    QByteArray etag;
    QString local_state;
};

std::optional<PulledTag> stored_tag(SqliteConnection& conn, const QString& master, const QString& table) {
    // Without a sync_etags table this returns no tag and does not create the table, so a plain
    // read writes nothing.
    if (!table_exists(conn, QStringLiteral("sync_etags"))) return std::nullopt;
    const auto row = conn.query_one(
        QStringLiteral("SELECT etag, local_state FROM sync_etags WHERE master = ? AND table_name = ?"),
        {master, table});
    if (!row) return std::nullopt;
    return PulledTag{row->text(0).toUtf8(), row->text(1)};
}

// Writes only what changed: a cycle that finds nothing new leaves the file as it was.
void store_tag(SqliteConnection& conn, const QString& master, const QString& table,
               const std::optional<PulledTag>& tag) {
    // The earlier row is read first so that an unchanged tag causes no write.
    const std::optional<PulledTag> before = stored_tag(conn, master, table);
    if (!tag) {
        if (before)
            conn.exec(QStringLiteral("DELETE FROM sync_etags WHERE master = ? AND table_name = ?"),
                      {master, table});
        return;
    }
    if (before && before->etag == tag->etag && before->local_state == tag->local_state) return;
    // The table is created only when a tag is about to be stored.
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_etags (master TEXT NOT NULL, "
                             "table_name TEXT NOT NULL, etag TEXT, local_state TEXT, "
                             "PRIMARY KEY (master, table_name))"));
    conn.exec(QStringLiteral("INSERT OR REPLACE INTO sync_etags (master, table_name, etag, "
                             "local_state) VALUES (?, ?, ?, ?)"),
              {master, table, QString::fromUtf8(tag->etag), tag->local_state});
}

// The local table's state as the count of its writes, when a counter keeps it; without one
// the state is unknown and matches no stored tag.
std::optional<QString> local_state(SqliteConnection& conn, const QString& table) {
    const std::optional<qint64> changes = table_change_count(conn, table);
    if (!changes) return std::nullopt;
    // Example: a table counted at 17 writes gives "w17". Any later local write changes the text,
    // so the stored tag stops matching.
    return QStringLiteral("w%1").arg(*changes);
}

// The state of a table whose tag is about to be stored: its counter is made first when missing.
QString counted_local_state(SqliteConnection& conn, const QString& table) {
    // The counter is installed before the read, so the stored state is a count rather than empty.
    install_table_change_counter(conn, table);
    return local_state(conn, table).value_or(QString());
}
}  // namespace

QString MasterEndpoint::url(const QString& path) const {
    // Plain http; the path is appended as given.
    return QStringLiteral("http://%1:%2%3").arg(ip).arg(port).arg(path);
}

MasterEndpoint stored_master_endpoint(const QString& user) {
    MasterEndpoint master;
    master.ip = get_sys_config(QStringLiteral("master_ip")).value_or(QString()).trimmed();
    bool numeric = false;
    const int port =
        get_sys_config(QStringLiteral("master_port")).value_or(QString()).trimmed().toInt(&numeric);
    // Falls back to 8888 when the setting is missing or not a number.
    master.port = numeric ? port : 8888;
    master.token = get_sync_token();
    master.user = user;
    master.db_path = DB_NAME();
    return master;
}

QStringList PullReport::changed_tables() const {
    QStringList changed;
    for (const TablePull& table : tables)
        if (table.inserted + table.updated + table.deleted > 0) changed << table.table;
    return changed;
}

QStringList mirrored_tables() {
    QStringList tables;
    for (const QString& table : sync_table_list())
        if (!table.isEmpty() && !tables.contains(table)) tables << table;
    return tables;
}

SyncClient::SyncClient(MasterEndpoint master) : m_master(std::move(master)) {
    if (m_master.db_path.isEmpty()) m_master.db_path = DB_NAME();
}

OpResult SyncClient::probe() const {
    const HttpResponse response =
        send(m_master, QStringLiteral("GET"), QStringLiteral("/api/tables"), {}, SYNC_PROBE_TIMEOUT_MS);
    const QString failure = sync_failure_text(response);
    return {failure.isEmpty(), failure};
}

bool SyncClient::heartbeat() const {
    // The user name is percent-encoded into the query.
    const QString path = QStringLiteral("/api/heartbeat?user=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(m_master.user));
    QString error;
    // Succeeds only when the answer parses as a JSON object.
    return answer_object(send(m_master, QStringLiteral("GET"), path, {}, SYNC_PROBE_TIMEOUT_MS),
                         &error)
        .has_value();
}

OpResult SyncClient::push_unsynced_logs(int* sent) const {
    if (sent) *sent = 0;
    try {
        QVariantList ids;
        json logs = json::array();
        {
            // The connection lives only in this block, so it is closed before the network request.
            // At most SYNC_LOG_BATCH unsynced rows are read, oldest id first.
            auto conn = open_local(m_master);
            for (const DbRow& row : conn->query(
                     QStringLiteral("SELECT id, op_time, op_user, op_type, op_desc, op_module, "
                                    "op_ip FROM sys_log WHERE synced = 0 ORDER BY id LIMIT ?"),
                     {SYNC_LOG_BATCH})) {
                ids << row[0];
                json entry = json::object();
                for (int c = 1; c < row.size(); ++c)
                    entry[to_std(row.names().at(c))] = to_std(row.text(c));
                logs.push_back(std::move(entry));
            }
        }
        // With nothing to send, the push succeeds without a request.
        if (ids.isEmpty()) return {true, QString()};
        json body = json::object();
        body["logs"] = std::move(logs);
        body["submit_user"] = to_std(m_master.user);
        QString error;
        const auto answer = answer_object(
            send(m_master, QStringLiteral("POST"), QStringLiteral("/api/logs"),
                 json_dumps(body).toUtf8(), SYNC_REQUEST_TIMEOUT_MS),
            &error);
        if (!answer) return {false, error};
        // Only a literal true success counts. Anything else leaves the logs unsynced for the next
        // push.
        if (answer->value("success", json()) != json(true)) return {false, QStringLiteral("日志上传失败")};
        // Rows are marked synced only after the master accepted them, in one transaction over the
        // ids that were sent.
        auto conn = open_local(m_master);
        DbTransaction transaction(*conn);
        DbStatement mark(*conn, QStringLiteral("UPDATE sys_log SET synced = 1 WHERE id = ?"));
        for (const QVariant& id : ids) {
            mark.bind_all({id});
            mark.run();
        }
        transaction.commit();
        if (sent) *sent = int(ids.size());
        return {true, QString()};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

TablePull SyncClient::pull_table(const QString& table, bool full_pull) const {
    TablePull out;
    out.table = table;
    try {
        const QString master = m_master.url(QString());
        HttpHeaders headers;
        {
            auto conn = open_local(m_master);
            // A table missing locally returns an empty result with no error and no request.
            if (!table_exists(*conn, table)) return out;
            // A full pull always asks for the master's tag; the empty tag "" never matches, so
            // without a usable stored tag the table comes whole, with its tag.
            const auto tag = stored_tag(*conn, master, table);
            // Only full pulls send If-None-Match, so a page pull always gets the whole table.
            // Example: stored state "w17" and current state "w17" send the stored tag, but a
            // current "w18" sends "".
            if (full_pull)
                headers.append({QByteArrayLiteral("If-None-Match"),
                                tag && std::optional<QString>(tag->local_state) ==
                                               local_state(*conn, table)
                                    ? tag->etag
                                    : QByteArrayLiteral("\"\"")});
        }
        const HttpResponse response =
            send(m_master, QStringLiteral("GET"),
                 QStringLiteral("/api/data?table=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(table)),
                 {}, SYNC_REQUEST_TIMEOUT_MS, headers);
        // A 304 writes nothing and keeps the stored tag.
        if (response.ok && response.status == 304) {
            out.unchanged = true;
            return out;
        }
        QString error;
        const auto answer = answer_object(response, &error);
        if (!answer) {
            out.error = error;
            // The unreachable flag is set only here, on a failed answer.
            out.unreachable = unreachable(response);
            return out;
        }
        const auto data = answer->find("data");
        if (data == answer->end() || !data->is_array()) {
            out.error = BAD_FORMAT;
            return out;
        }
        auto conn = open_local(m_master);
        bool complete = true;  // every master row is mirrored
        // An empty list leaves the local rows alone. complete stays true, so the tag can still be
        // stored.
        if (data->empty()) {
            out.empty = true;
        } else {
            MirrorRules rules;
            // Full pulls skip rows whose ID number is taken. Page pulls take them and drop the
            // custom values of deleted rows.
            rules.skip_idcard_taken = full_pull;
            rules.drop_custom_values = !full_pull;
            rules.user = m_master.user;
            const MirrorCounts counts = apply_master_rows(*conn, table, *data, rules);
            out.inserted = counts.inserted;
            out.updated = counts.updated;
            out.deleted = counts.deleted;
            complete = counts.skipped == 0;
        }
        // The tag stands for the master's table as now mirrored here. Only a full pull that took
        // every row keeps it: a row left out now must come with a later pull.
        const QByteArray etag = response.header(QByteArrayLiteral("ETag"));
        // The tag is removed for page pulls, for answers without an ETag and when any row was
        // skipped. The next full pull then fetches the table whole.
        if (etag.isEmpty() || !full_pull || !complete)
            store_tag(*conn, master, table, std::nullopt);
        else
            store_tag(*conn, master, table, PulledTag{etag, counted_local_state(*conn, table)});
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    // Logs either the failure or the counts; an unchanged table logs nothing.
    if (!out.error.isEmpty())
        write_sync_log(QStringLiteral("拉取%1失败：%2").arg(table, out.error));
    else if (out.inserted + out.updated + out.deleted > 0)
        write_sync_log(QStringLiteral("拉取%1：新增%2，更新%3，删除%4")
                           .arg(table)
                           .arg(out.inserted)
                           .arg(out.updated)
                           .arg(out.deleted));
    return out;
}

int SyncClient::pull_sub_users(QString* error) const {
    const auto answer = answer_object(send(m_master, QStringLiteral("GET"),
                                           QStringLiteral("/api/sub_users"), {},
                                           SYNC_REQUEST_TIMEOUT_MS),
                                      error);
    // answer_object has already set the error text.
    if (!answer) return 0;
    const auto data = answer->find("data");
    if (data == answer->end() || !data->is_array()) {
        *error = BAD_FORMAT;
        return 0;
    }
    int changed = 0;
    try {
        auto conn = open_local(m_master);
        DbTransaction transaction(*conn);
        for (const json& user : *data) {
            // Entries without an integer id are skipped silently.
            if (!user.is_object() || !user.contains("id") || !user["id"].is_number_integer())
                continue;
            const qint64 id = user["id"].get<qint64>();
            const QString name = text_of(user, "username");
            const auto modules_it = user.find("enabled_modules");
            QVariant modules;
            // A string is kept as given, any other non-null JSON is stored as its dumped text, and
            // a missing or null value becomes NULL.
            if (modules_it != user.end() && modules_it->is_string())
                modules = from_std(modules_it->get<std::string>());
            else if (modules_it != user.end() && !modules_it->is_null())
                modules = json_dumps(*modules_it);
            const auto active_it = user.find("is_active");
            // Defaults to active (1) when the field is missing or not an integer.
            const qint64 active = active_it != user.end() && active_it->is_number_integer()
                                      ? active_it->get<qint64>()
                                      : 1;
            // Only local rows with the sub_user role are matched, so a local account of another
            // role with the same id is never updated.
            const auto local = conn->query_one(
                QStringLiteral("SELECT username, enabled_modules, is_active FROM sys_user "
                               "WHERE id = ? AND role = 'sub_user'"),
                {id});
            if (local) {
                // All three fields equal means no write, so an unchanged list leaves the file as
                // it was.
                if (local->text(0) == name && local->text(1) == modules.toString() &&
                    (*local)[2].toLongLong() == active)
                    continue;
                conn->exec(QStringLiteral("UPDATE sys_user SET username = ?, enabled_modules = ?, "
                                          "is_active = ? WHERE id = ?"),
                           {name, modules, active, id});
                ++changed;
                continue;
            }
            // A new sub-account is inserted only when it has a name and neither its id nor its
            // name is used by any local user.
            if (name.isEmpty() ||
                conn->query_one(QStringLiteral("SELECT 1 FROM sys_user WHERE id = ? OR username = ?"),
                                {id, name}))
                continue;
            // The stored password matches no typed password, so these accounts cannot log in
            // locally.
            conn->exec(QStringLiteral("INSERT INTO sys_user (id, username, password, role, "
                                      "parent_id, enabled_modules, is_active) "
                                      "VALUES (?, ?, ?, 'sub_user', ?, ?, ?)"),
                       {id, name, NO_LOCAL_PASSWORD,
                        user.contains("parent_id") ? json_to_db_value(user["parent_id"]) : QVariant(),
                        modules, active});
            ++changed;
        }
        // The transaction is committed once, after all users have been processed.
        transaction.commit();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return changed;
}

// tables must not be null: it is dereferenced on every accepted record.
int SyncClient::resubmit_waiting(QStringList* tables) const {
    int accepted = 0;
    QList<QPair<QString, qint64>> waiting;
    try {
        auto conn = open_local(m_master);
        // The waiting list is read once; each record is then read with its own connection.
        waiting = all_unsent(*conn);
    } catch (const std::exception&) {
        return 0;
    }
    for (const auto& [table, id] : waiting) {
        FieldList data;
        try {
            auto conn = open_local(m_master);
            const auto row = conn->query_one(
                QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(quote_identifier(table)), {id});
            if (!row) {
                // A waiting record whose row no longer exists has its mark cleared and is not
                // sent.
                clear_unsent(*conn, table, id);
                continue;
            }
            // The whole row, id included, goes to submit. Because local_id is passed, the record
            // is still sent as new.
            for (int c = 0; c < row->size(); ++c) data.append({row->names().at(c), (*row)[c]});
        } catch (const std::exception&) {
            continue;
        }
        const OpResult sent = submit(table, data, id);
        if (sent.ok) {
            ++accepted;
            if (!tables->contains(table)) tables->append(table);
            write_sync_log(QStringLiteral("待同步记录已提交：%1 #%2").arg(table).arg(id));
        } else {
            write_sync_log(QStringLiteral("待同步记录提交失败：%1 #%2：%3").arg(table).arg(id).arg(sent.message));
            // Stops at the first failure; the remaining records stay waiting.
            break;  // the next cycle tries again
        }
    }
    return accepted;
}

PullReport SyncClient::pull_all(const std::function<bool()>& keep_going) const {
    std::lock_guard<std::mutex> lock(pull_lock());
    PullReport report;
    // A failed log push is reported but does not stop the table pulls.
    const OpResult pushed = push_unsynced_logs(&report.logs_sent);
    if (!pushed.ok) {
        report.log_error = pushed.message;
        report.errors << QStringLiteral("日志上传：") + pushed.message;
    }
    for (const QString& table : mirrored_tables()) {
        // Checked before each table. A stop returns at once, which skips the sub-accounts and
        // resubmission.
        if (keep_going && !keep_going()) {
            report.ok = false;
            report.errors << QStringLiteral("同步已停止");
            return report;
        }
        TablePull pulled = pull_table(table, true);
        // Once one table finds the master unreachable, the remaining tables, the sub-accounts and
        // the resubmission are all skipped.
        const bool gone = pulled.unreachable;
        if (!pulled.error.isEmpty()) report.errors << table + QStringLiteral("：") + pulled.error;
        report.tables.append(std::move(pulled));
        // Every further request would wait for the same absent master.
        if (gone) {
            report.ok = false;
            return report;
        }
    }
    QString users_error;
    report.sub_users_changed = pull_sub_users(&users_error);
    if (!users_error.isEmpty()) report.errors << QStringLiteral("子账号：") + users_error;

    QStringList resubmitted_tables;
    // After resubmission the affected tables are pulled again, so the master's copies arrive.
    // Their counts are added to the earlier entry for that table.
    report.resubmitted = resubmit_waiting(&resubmitted_tables);
    for (const QString& table : resubmitted_tables) {
        const TablePull again = pull_table(table, true);
        for (TablePull& earlier : report.tables) {
            if (earlier.table != table) continue;
            earlier.inserted += again.inserted;
            earlier.updated += again.updated;
            earlier.deleted += again.deleted;
        }
    }
    // ok is true only when no error text was gathered. Errors from the second pull do not count.
    report.ok = report.errors.isEmpty();
    return report;
}

TablePull SyncClient::pull_page_table(const QString& table) const {
    std::lock_guard<std::mutex> lock(pull_lock());
    // Uses the same lock as pull_all but pulls partially: no ETag, and custom values of deleted
    // rows are dropped.
    return pull_table(table, false);
}

OpResult SyncClient::submit(const QString& table, const FieldList& data, qint64 local_id) const {
    bool has_id = false;
    // An id field marks the record as known. Its value becomes local_id when the caller passed
    // none (<= 0).
    for (const auto& pair : data)
        if (pair.first == QLatin1String("id")) {
            has_id = true;
            if (local_id <= 0) local_id = pair.second.toLongLong();
        }
    bool waiting = false;
    try {
        auto conn = open_local(m_master);
        // If the waiting check fails, the record is treated as not waiting.
        waiting = local_id > 0 && is_unsent(*conn, table, local_id);
    } catch (const std::exception&) {
    }
    // A record the master has not taken yet is new to it, whatever its local id.
    const bool send_as_new = waiting || !has_id;
    json body = json::object();
    body["table"] = to_std(table);
    body["data"] = record_json(data, !send_as_new);
    body["submit_user"] = to_std(m_master.user);
    const HttpResponse response = send(m_master, QStringLiteral("POST"), QStringLiteral("/api/submit"),
                                       json_dumps(body).toUtf8(), SYNC_REQUEST_TIMEOUT_MS);
    const auto keep_waiting = [&] {
        // Only records sent as new that have a positive local id are marked waiting.
        if (!send_as_new || local_id <= 0) return;
        try {
            auto conn = open_local(m_master);
            mark_unsent(*conn, table, local_id);
        } catch (const std::exception& e) {
            write_sync_log(QStringLiteral("标记待同步失败：") + QString::fromUtf8(e.what()));
        }
    };
    QString error;
    const auto answer = answer_object(response, &error);
    if (!answer) {
        // Only a master that could not take it now gets the record again later; a refusal
        // (a forbidden table, a malformed record) would only be refused again.
        if (!response.ok || response.status >= 500 || response.status == 401 ||
            error == BAD_FORMAT)
            keep_waiting();
        return {false, QStringLiteral("提交失败：") + error};
    }
    // success other than true returns the master's "error" text and leaves the waiting mark as it
    // was.
    if (answer->value("success", json()) != json(true)) {
        const QString text = text_of(*answer, "error");
        return {false, text.isEmpty() ? QStringLiteral("提交失败") : text};
    }
    // The mark is cleared only for a record that was waiting before the send; a failure to clear
    // it is ignored.
    if (waiting) {
        try {
            auto conn = open_local(m_master);
            clear_unsent(*conn, table, local_id);
        } catch (const std::exception&) {
        }
    }
    // Accepted for review rather than applied, with the master's message appended.
    if (answer->value("need_review", json()) == json(true))
        return {true, QStringLiteral("数据已提交，需主账号审核：") + text_of(*answer, "message")};
    return {true, QStringLiteral("数据已同步到主账号")};
}

OpResult SyncClient::request_delete(const QString& table, qint64 record_id) const {
    try {
        auto conn = open_local(m_master);
        // A record the master never took sends no request. Only its waiting mark is cleared here.
        if (is_unsent(*conn, table, record_id)) {
            clear_unsent(*conn, table, record_id);
            return {true, QStringLiteral("该记录尚未提交主账号，已在本地删除")};
        }
    } catch (const std::exception&) {
    }
    json body = json::object();
    body["table"] = to_std(table);
    body["action"] = "delete";
    body["id"] = record_id;
    // The id goes both at the top level and inside data.
    body["data"] = json{{"id", record_id}};
    body["submit_user"] = to_std(m_master.user);
    QString error;
    const auto answer = answer_object(send(m_master, QStringLiteral("POST"),
                                           QStringLiteral("/api/submit"),
                                           json_dumps(body).toUtf8(), SYNC_REQUEST_TIMEOUT_MS),
                                      &error);
    if (!answer) return {false, QStringLiteral("删除请求提交失败：") + error};
    if (answer->value("success", json()) != json(true)) {
        const QString text = text_of(*answer, "error");
        return {false, text.isEmpty() ? QStringLiteral("删除请求提交失败") : text};
    }
    const QString message = text_of(*answer, "message");
    // Without a message from the master, the default review text is returned.
    return {true, message.isEmpty() ? QStringLiteral("删除请求已提交主账号审核") : message};
}
