// POST /api/submit (one record from a peer) and POST /api/logs (a peer's operation log).
// Both write: the route table serialises them.
#include "core/json_text.h"
#include "core/sqlite_db.h"
#include "sync/peer_json.h"
#include "sync/serving_db.h"
#include "sync/sync_routes.h"
#include "sync/sync_submit.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

SyncResponse route_submit(const SyncCall& call) {
    const json body = parse_peer_json_object(call.request.body);
    // The record is parsed here, while the checks and the write belong to handle_sync_submit. Its
    // status and JSON text are passed through unchanged.
    const SyncJsonAnswer result = handle_sync_submit(serving_connection(), body);
    return json_reply(result.status, result.json_text);
}

SyncResponse route_logs(const SyncCall& call) {
    const json body = parse_peer_json_object(call.request.body);
    QString submit_user = body_text(body, "submit_user");
    // Only a missing key becomes "unknown". A key that is present but empty keeps its empty text.
    if (!body.contains("submit_user")) submit_user = QStringLiteral("unknown");
    const json logs = body.contains("logs") ? body["logs"] : json::array();
    json out;
    // A missing, non-array or empty "logs" answers success with received 0, without touching the
    // database.
    if (!logs.is_array() || logs.empty()) {
        out["success"] = true;
        out["received"] = 0;
        return json_reply(200, to_std(json_dumps(out)));
    }
    SqliteConnection& conn = serving_connection();
    int inserted = 0;
    // All rows go into one transaction. A row whose insert throws DbError is logged and skipped
    // while the others still commit. Each row is stored with synced 1 and the sender as
    // source_user.
    DbTransaction transaction(conn);
    for (const json& entry : logs) {
        if (!entry.is_object()) continue;  // not a row: skipped like a failed insert
        try {
            conn.exec(QStringLiteral("INSERT INTO sys_log (op_time, op_user, op_type, op_desc, "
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
    // total counts every entry, including non-objects and failed inserts. For example, 5 entries
    // with one non-object and one failing insert give received 3 and total 5.
    out["total"] = logs.size();
    return json_reply(200, to_std(json_dumps(out)));
}
