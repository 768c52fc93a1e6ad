/*
 * Answers the sync submit request. handle_sync_submit checks the body and the table name, then
 * submit_in_transaction runs the whole request inside one database transaction and returns a
 * status with a JSON body. A delete either removes a custom form row at once or queues a pending
 * request for review. Any other record has its keys mapped from labels to the table's column keys.
 * It then updates the stored row its id names, is skipped as an exact duplicate, or is queued in
 * pending_data and also inserted when no conflict needs review. A std::exception thrown on the way
 * becomes a 500 answer with its text.
 */
#include "sync/sync_submit.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "sync/sync_protocol.h"
#include "sync/sync_values.h"

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>
#include <set>

using json = nlohmann::ordered_json;

namespace {
// The one table whose records are completed from flat fields and deleted without review.
const QString FORM_DATA_TABLE = QStringLiteral("custom_form_data");

// Serializes BODY with json_dumps; ordered_json keeps the keys in the order they were set.
SyncJsonAnswer answer(int status, const json& body) {
    return {status, to_std(json_dumps(body))};
}

// Every refusal uses this shape, {"error": text}, with no success key.
SyncJsonAnswer error_answer(int status, const QString& text) {
    json body;
    body["error"] = to_std(text);
    return answer(status, body);
}

// The text of a record field, or empty when absent or null.
QString field_text(const json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return QString();
    return json_display_text(*it);
}

// Keys are tried in the order given, so a present but empty value falls through to the next
// spelling.
QString first_text(const json& data, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QString text = field_text(data, key);
        if (!text.isEmpty()) return text;
    }
    return QString();
}

// Fills data_json from flat label/value pairs and the submitter fields of a form record.
void complete_form_record(json& data, const QString& submit_user, const QString& stamp) {
    // Keys the form row keeps for itself; every other key is packed into data_json, e.g.
    // {"form_id":3,"age":40} gives data_json "{\"age\":40}", and age still stays in the record as
    // well.
    static const std::set<std::string> own_keys = {"id",          "owner",       "form_id",
                                                   "data_json",   "sync_stamp",  "submit_time",
                                                   "submit_user", "updated_time"};
    const auto existing = data.find("data_json");
    // A non-blank data_json already sent is left untouched, and an empty pack writes nothing.
    if (existing == data.end() || json_blank(*existing)) {
        json packed = json::object();
        for (auto it = data.begin(); it != data.end(); ++it)
            if (!own_keys.count(it.key())) packed[it.key()] = it.value();
        if (!packed.empty()) data["data_json"] = to_std(json_dumps(packed));
    }
    // Submitter fields the peer filled are kept; only empty or missing ones take the request's
    // user and stamp.
    if (field_text(data, "submit_user").isEmpty()) data["submit_user"] = to_std(submit_user);
    if (field_text(data, "submit_time").isEmpty()) data["submit_time"] = to_std(stamp);
}

// The labels the office gave the table's columns in 表头设置, to their column keys: those of the
// submitter's own layout, then those the other layouts agree on (a label two layouts give to
// different columns names neither). A layout entry without a label shows the registry's label,
// else its key, which the peer may send as such.
QHash<QString, QString> layout_labels(SqliteConnection& conn, const QString& table,
                                      const QString& submit_user, const QStringList& columns) {
    // own maps each label to its column for the submitter's layout; others collects, per label,
    // every column that other users' layouts give it.
    QHash<QString, QString> own;
    QHash<QString, QSet<QString>> others;
    // Visible entries come first, then by order_index, so when the submitter's layout gives one
    // label to two columns, the first row read keeps it.
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT user_name, column_key, display_name FROM column_config "
                                   "WHERE table_name=? AND display_name <> '' "
                                   "ORDER BY visible DESC, order_index"),
                    {table})) {
        const QString column = row.text(1);
        const QString label = row.text(2).trimmed();
        // Labels of columns the table lacks are ignored, so they can neither map nor make another
        // layout's label ambiguous.
        if (!columns.contains(column) || label.isEmpty()) continue;
        if (row.text(0) == submit_user) {
            if (!own.contains(label)) own.insert(label, column);
        } else {
            others[label].insert(column);
        }
    }
    // Example: two other layouts label phone and mobile both "Tel"; the set holds two columns and
    // "Tel" maps nowhere. A label only one column carries maps to it, unless the submitter's own
    // layout already uses it.
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        if (it.value().size() == 1 && !own.contains(it.key()))
            own.insert(it.key(), *it.value().cbegin());
    return own;
}

// The record with every label of the table renamed to its column key: a built-in label, else a
// label of the office's layouts. A column key sent as such wins over a label of the same column;
// other keys stay as they came.
json with_column_keys(const json& data, const QString& table, const QStringList& columns,
                      const QHash<QString, QString>& labels) {
    json mapped = json::object();
    // A key that is already a column keeps its name; other keys are looked up first as a registry
    // label, then as a trimmed layout label.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString key = from_std(it.key());
        QString column;
        if (!columns.contains(key)) {
            column = registry_column_for_label(table, key);
            if (column.isEmpty()) column = labels.value(key.trimmed());
        }
        // Unresolved keys pass through unchanged and are later dropped as non-columns. A resolved
        // label is dropped when the record also sends the column key or an earlier label already
        // filled it, e.g. {"Tel":"1","phone":"2"} gives {"phone":"2"}.
        if (column.isEmpty() || !columns.contains(column)) {
            mapped[it.key()] = it.value();
        } else if (!data.contains(to_std(column)) && !mapped.contains(to_std(column))) {
            mapped[to_std(column)] = it.value();
        }
    }
    return mapped;
}

// Whether the record names a column the server takes from it (owner and sync_stamp are the
// server's own).
bool has_known_field(const QStringList& clean_columns) {
    // Example: a record of only {"owner":"a"} gives false, and the request is refused with 400.
    for (const QString& column : clean_columns)
        if (column != QLatin1String("owner") && column != QLatin1String("sync_stamp")) return true;
    return false;
}

// Queues the record as JSON text in pending_data and returns that row's id, which the caller may
// later flip to pending.
qint64 insert_queue_row(SqliteConnection& conn, const QString& table, const json& record,
                        const QString& submit_user, const QString& stamp, const QString& status,
                        const QString& conflict, const QString& action) {
    conn.exec(QStringLiteral("INSERT INTO pending_data (table_name, data_json, submit_user, "
                             "submit_time, status, conflict_info, action) VALUES (?,?,?,?,?,?,?)"),
              {table, json_dumps(record), submit_user, stamp, status, conflict, action});
    return conn.last_insert_id();
}

// The conflict text of a delete request built from the record's identifying fields.
QString delete_conflict_text(const json& record, const QString& submit_user, const QString& id) {
    // Each identity accepts two spellings; with no name and no id card the text names the record
    // id instead, so a phone alone is never listed.
    const QString name = first_text(record, {"name", "resident_name"});
    const QString idcard = first_text(record, {"idcard", "id_card"});
    const QString phone = first_text(record, {"phone", "tel"});
    if (name.isEmpty() && idcard.isEmpty())
        return QStringLiteral("子账号%1请求删除记录ID=%2").arg(submit_user, id);
    QStringList items;
    if (!name.isEmpty()) items << QStringLiteral("姓名:") + name;
    if (!idcard.isEmpty()) items << QStringLiteral("身份证号:") + idcard;
    if (!phone.isEmpty()) items << QStringLiteral("电话:") + phone;
    return QStringLiteral("子账号%1请求删除居民信息：").arg(submit_user) +
           items.join(QStringLiteral("，"));
}

// by_idcard tells which look-up was chosen, and with it the wording of the skip and conflict
// messages; it is set even when the table has no idcard column and row stays empty.
struct Candidate {
    std::optional<DbRow> row;
    bool by_idcard = false;
};

// The stored row a new record may duplicate. A look-up the table cannot answer (a column it
// lacks) finds nothing.
Candidate find_candidate(SqliteConnection& conn, const QString& table, const QStringList& columns,
                         const QString& idcard, const QString& name, const QString& phone,
                         const QString& address) {
    Candidate candidate;
    // The table name is quoted into the SQL text, while the values are bound as parameters.
    const QString quoted = quote_identifier(table);
    try {
        // An id card, when given, decides alone; name, phone and address are then not consulted.
        if (!idcard.isEmpty()) {
            candidate.by_idcard = true;
            if (columns.contains(QStringLiteral("idcard")))
                candidate.row = conn.query_one(
                    QStringLiteral("SELECT * FROM %1 WHERE idcard=? LIMIT 1").arg(quoted),
                    {idcard});
        } else if (!name.isEmpty() && (!phone.isEmpty() || !address.isEmpty())) {
            QString sql = QStringLiteral("SELECT * FROM %1 WHERE name=?").arg(quoted);
            QVariantList params{name};
            // The name look-up needs a phone or an address besides the name, and runs only when
            // the table has every column it uses; e.g. name and address given, table without
            // address: no query, no candidate.
            bool answerable = columns.contains(QStringLiteral("name"));
            if (!phone.isEmpty()) {
                sql += QStringLiteral(" AND phone=?");
                params << phone;
                answerable = answerable && columns.contains(QStringLiteral("phone"));
            }
            if (!address.isEmpty()) {
                sql += QStringLiteral(" AND address=?");
                params << address;
                answerable = answerable && columns.contains(QStringLiteral("address"));
            }
            if (answerable)
                candidate.row = conn.query_one(sql + QStringLiteral(" LIMIT 1"), params);
        }
    } catch (const DbError&) {
        // A failing query counts as no duplicate, so the record goes on to be queued and inserted.
        candidate.row.reset();
    }
    return candidate;
}

SyncJsonAnswer submit_in_transaction(SqliteConnection& conn, const json& body) {
    // These const look-ups rely on handle_sync_submit having checked that table and data exist;
    // get_ref throws type_error for a non-string table, which the caller turns into a 500.
    const json& table_value = body["table"];
    const QString table = from_std(table_value.get_ref<const std::string&>());
    json data = body["data"];
    // A missing or empty submit_user becomes "unknown" and a missing action "submit"; any action
    // other than "delete" takes the submit path.
    const QString submit_user = [&] {
        const auto it = body.find("submit_user");
        const QString text = it == body.end() ? QString() : json_display_text(*it);
        return text.isEmpty() ? QStringLiteral("unknown") : text;
    }();
    const QString action = [&] {
        const auto it = body.find("action");
        const QString text = it == body.end() ? QString() : json_display_text(*it);
        return text.isEmpty() ? QStringLiteral("submit") : text;
    }();
    // One stamp serves the whole request: form completion, queue row, submit_time and sync_stamp
    // alike.
    const QString stamp = get_sync_stamp();

    // Completion runs before the transaction, and the two logs show the record before and after
    // it; data_json then goes through the same column filtering as every other key.
    if (table == FORM_DATA_TABLE && data.is_object()) {
        const json received = data;
        complete_form_record(data, submit_user, stamp);
        debug_log(QStringLiteral("[SyncSubmit] 收到表单数据: ") + json_dumps(received));
        debug_log(QStringLiteral("[SyncSubmit] 补全后: ") + json_dumps(data));
    }

    // Every write below happens inside this transaction and is kept only through a commit on the
    // success paths.
    DbTransaction transaction(conn);

    if (action == QLatin1String("delete")) {
        // The id comes from the body first, then from data; e.g.
        // {"action":"delete","data":{"id":7}} deletes or queues id 7.
        json id = body.contains("id") ? body["id"] : json();
        if (json_blank(id) && data.is_object() && data.contains("id")) id = data["id"];
        if (json_blank(id)) {
            json out;
            out["success"] = false;
            out["error"] = "删除操作缺少id";
            return answer(400, out);
        }
        // Form rows are deleted at once without review; deleted is 0 when no row had that id, and
        // the answer still reports success.
        if (table == FORM_DATA_TABLE) {
            conn.exec(QStringLiteral("DELETE FROM custom_form_data WHERE id=?"),
                      {json_to_db_value(id)});
            const int deleted = conn.changes();
            transaction.commit();
            json out;
            out["success"] = true;
            out["action"] = "delete";
            out["id"] = id;
            out["need_review"] = false;
            out["message"] = "数据已删除";
            out["deleted"] = deleted;
            return answer(200, out);
        }
        // For other tables, the queue row carries the record with its id and table name added when
        // absent, so a reviewer sees what to delete.
        json record = data.is_object() ? data : json::object();
        if (!record.contains("id")) record["id"] = id;
        if (!record.contains("table")) record["table"] = to_std(table);
        QString conflict =
            body.contains("conflict_info") ? json_display_text(body["conflict_info"]) : QString();
        // A conflict_info sent by the peer is kept; otherwise the text is built from the record's
        // identifying fields.
        if (conflict.isEmpty())
            conflict = delete_conflict_text(record, submit_user, json_display_text(id));
        insert_queue_row(conn, table, record, submit_user, stamp, QStringLiteral("pending"),
                         conflict, QStringLiteral("delete"));
        transaction.commit();
        json out;
        out["success"] = true;
        out["action"] = "delete";
        out["id"] = id;
        out["need_review"] = true;
        out["message"] = "删除请求已提交，需主账号审核通过后生效";
        return answer(200, out);
    }

    // A non-object data throws and reaches the caller's catch as a 500.
    if (!data.is_object()) throw std::runtime_error("data必须是JSON对象");

    // Only keys that are real columns of the table ever reach SQL; peers may key a record by
    // the register's labels. The duplicate look-up below reads the record as it came.
    const QStringList columns = table_columns(conn, table);
    // received stays unmapped for the label fall-back of the duplicate look-up.
    const json received = data;
    data = with_column_keys(received, table, columns,
                            layout_labels(conn, table, submit_user, columns));
    QStringList clean_columns;
    QVariantList clean_values;
    QList<const json*> clean_json;
    // clean_columns, clean_values and clean_json stay index-aligned; clean_json points into data,
    // which is not changed again before they are read.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString key = from_std(it.key());
        // id is never a column value: it only selects the row to update, so an inserted row never
        // takes the sent id.
        if (key == QLatin1String("id") || !columns.contains(key)) continue;
        clean_columns << key;
        clean_values << json_to_db_value(it.value());
        clean_json << &it.value();
    }
    // A record with nothing to store is refused rather than stored empty.
    if (!has_known_field(clean_columns))
        return error_answer(400, QStringLiteral("没有可识别的字段"));
    const QString quoted_table = quote_identifier(table);
    const bool has_sync_stamp = columns.contains(QStringLiteral("sync_stamp"));
    const bool has_owner = columns.contains(QStringLiteral("owner"));

    // An edit of a stored row is applied at once.
    const auto given_id = data.find("id");
    // An id with no stored row falls through to the new-record path below.
    if (given_id != data.end() && !json_blank(*given_id)) {
        const QVariant id = json_to_db_value(*given_id);
        if (conn.query_one(QStringLiteral("SELECT 1 FROM %1 WHERE id=?").arg(quoted_table), {id})) {
            if (!clean_columns.isEmpty()) {
                QStringList sets;
                QVariantList params;
                for (int i = 0; i < clean_columns.size(); ++i) {
                    // A peer's sync_stamp is replaced by this request's stamp, appended once after
                    // the loop.
                    if (has_sync_stamp && clean_columns[i] == QLatin1String("sync_stamp")) continue;
                    sets << quote_identifier(clean_columns[i]) + QStringLiteral("=?");
                    params << clean_values[i];
                }
                if (has_sync_stamp) {
                    sets << QStringLiteral("sync_stamp=?");
                    params << stamp;
                }
                params << id;
                conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id=?")
                              .arg(quoted_table, sets.join(QStringLiteral(", "))),
                          params);
            }
            transaction.commit();
            json out;
            out["success"] = true;
            out["action"] = "update";
            out["id"] = *given_id;
            out["need_review"] = false;
            out["message"] = "数据已更新";
            return answer(200, out);
        }
    }

    // Duplicate detection for a new record: by the columns the record names (under any of
    // their labels), else by the labels peers use for them.
    const auto identity = [&](const char* column, std::initializer_list<const char*> labels) {
        // The mapped column is read first, then the labels in the record as received, so a label
        // that mapped to no column can still identify the record.
        const QString text = field_text(data, column);
        return text.isEmpty() ? first_text(received, labels) : text;
    };
    const QString idcard = identity("idcard", {"身份证号", "证件号码"});
    const QString name = identity("name", {"姓名", "户主姓名"});
    const QString phone = identity("phone", {"联系电话", "电话"});
    const QString address = identity("address", {"地址", "家庭住址"});
    // A conflict_info from the peer is kept unless a duplicate replaces it, and it becomes the
    // answer's message.
    QString conflict =
        body.contains("conflict_info") ? json_display_text(body["conflict_info"]) : QString();
    bool need_review = false;
    const Candidate candidate = find_candidate(conn, table, columns, idcard, name, phone, address);
    if (candidate.row) {
        // Exact duplicate: every clean column except owner and sync_stamp compares equal as text
        // with the stored row; columns the record does not send are not compared.
        bool same = true;
        for (int i = 0; i < clean_columns.size() && same; ++i) {
            const QString& column = clean_columns[i];
            if (column == QLatin1String("owner") || column == QLatin1String("sync_stamp")) continue;
            same = db_compare_text((*candidate.row)[column]) == json_compare_text(*clean_json[i]);
        }
        if (same) {
            json out;
            out["success"] = true;
            out["action"] = "skip";
            out["id"] = (*candidate.row)[QStringLiteral("id")].toLongLong();
            out["need_review"] = false;
            out["message"] =
                to_std(candidate.by_idcard
                           ? QStringLiteral("完全相同数据（身份证号:%1），自动跳过").arg(idcard)
                           : QStringLiteral("完全相同数据（姓名:%1），自动跳过").arg(name));
            return answer(200, out);  // nothing written: the transaction rolls back
        }
        // Any difference sends the record to review and replaces the conflict text; a missing
        // phone or address shows as "-".
        need_review = true;
        conflict = candidate.by_idcard
                       ? QStringLiteral("身份证号重复（%1），数据有差异，需审核").arg(idcard)
                       : QStringLiteral("检测到相似数据（姓名:%1，电话:%2，地址:%3），需审核")
                             .arg(name, phone.isEmpty() ? QStringLiteral("-") : phone,
                                  address.isEmpty() ? QStringLiteral("-") : address);
    }

    // Every new record gets a queue row: approved when it is inserted directly, pending when it
    // needs review. The row stores the mapped data, including keys that are not columns.
    const qint64 pending_id =
        insert_queue_row(conn, table, data, submit_user, stamp,
                         need_review ? QStringLiteral("pending") : QStringLiteral("approved"),
                         conflict, QStringLiteral("submit"));
    std::optional<qint64> new_id;
    if (!need_review) {
        QStringList insert_columns;
        QVariantList params;
        // The server's own owner and sync_stamp values replace any the peer sent, when the table
        // has those columns.
        for (int i = 0; i < clean_columns.size(); ++i) {
            if ((has_owner && clean_columns[i] == QLatin1String("owner")) ||
                (has_sync_stamp && clean_columns[i] == QLatin1String("sync_stamp")))
                continue;
            insert_columns << quote_identifier(clean_columns[i]);
            params << clean_values[i];
        }
        if (has_owner) {
            insert_columns << QStringLiteral("owner");
            params << submit_user;
        }
        if (has_sync_stamp) {
            insert_columns << QStringLiteral("sync_stamp");
            params << stamp;
        }
        // A failing insert must not undo the queue row: it turns into a review instead.
        conn.exec(QStringLiteral("SAVEPOINT submit_insert"));
        // Example: a constraint violation raised as DbError rolls back to the savepoint only, so
        // the queue row survives and is flipped to pending with the error text.
        try {
            if (insert_columns.isEmpty()) {
                conn.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted_table));
            } else {
                QStringList marks;
                for (int i = 0; i < insert_columns.size(); ++i) marks << QStringLiteral("?");
                conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoted_table, insert_columns.join(QStringLiteral(", ")),
                                   marks.join(QStringLiteral(", "))),
                          params);
            }
            // new_id is set only after a successful insert, so the answer carries id only then.
            new_id = conn.last_insert_id();
            conn.exec(QStringLiteral("RELEASE submit_insert"));
        } catch (const DbError& e) {
            conn.exec(QStringLiteral("ROLLBACK TO submit_insert"));
            conn.exec(QStringLiteral("RELEASE submit_insert"));
            need_review = true;
            conflict = QStringLiteral("插入失败：%1，需审核").arg(e.text());
            conn.exec(QStringLiteral("UPDATE pending_data SET status='pending', conflict_info=? "
                                     "WHERE id=?"),
                      {conflict, pending_id});
        }
    }
    // The commit keeps the queue row and, when it succeeded, the inserted row together.
    transaction.commit();
    json out;
    out["success"] = true;
    out["pending_id"] = pending_id;
    out["need_review"] = need_review;
    out["message"] = to_std(conflict.isEmpty() ? QStringLiteral("数据已同步") : conflict);
    if (new_id) out["id"] = *new_id;
    return answer(200, out);
}
}  // namespace

// Answers 400 for a missing, blank or false table or data, and 403 for a table
// is_sync_submit_table refuses; a non-string table is checked as the empty name.
SyncJsonAnswer handle_sync_submit(SqliteConnection& conn, const json& body) {
    try {
        if (!body.is_object()) throw std::runtime_error("请求体必须是JSON对象");
        const auto table_it = body.find("table");
        const auto data_it = body.find("data");
        if (table_it == body.end() || json_blank(*table_it) || data_it == body.end() ||
            json_blank(*data_it) || (data_it->is_boolean() && !data_it->get<bool>()))
            return error_answer(400, QStringLiteral("缺少table或data"));
        const QString table =
            table_it->is_string() ? from_std(table_it->get<std::string>()) : QString();
        if (!is_sync_submit_table(table)) return error_answer(403, QStringLiteral("非法的表名"));
        return submit_in_transaction(conn, body);
    } catch (const std::exception& e) {
        // Any std::exception thrown during the submit becomes a 500 whose error is the exception's
        // text.
        return error_answer(500, QString::fromUtf8(e.what()));
    }
}
