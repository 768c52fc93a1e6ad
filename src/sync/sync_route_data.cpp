// GET /api/data?table=… (a whole table, streamed as it is read) and GET /api/tables.
#include "core/json_text.h"
#include "core/logs.h"
#include "core/sqlite_db.h"
#include "sync/serving_db.h"
#include "sync/sync_protocol.h"
#include "sync/sync_routes.h"
#include "sync/table_json.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>
#include <unordered_map>

using json = nlohmann::ordered_json;

namespace {
// The entity tags of this serving thread's connection, valid while nothing was committed to the
// database since they were computed (by this connection or any other): a cycle of a sub-account
// that finds nothing new costs one PRAGMA per table, not a read of every table.
struct EntityTags {
    const SqliteConnection* conn = nullptr;
    long long data_version = -1;
    long long own_changes = -1;
    std::unordered_map<std::string, std::string> by_table;
};

std::string entity_tag(SqliteConnection& conn, const std::string& table) {
    thread_local EntityTags tags;
    const long long version = conn.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    const long long changes = sqlite3_total_changes64(conn.handle());
    if (tags.conn != &conn || tags.data_version != version || tags.own_changes != changes) {
        tags = EntityTags{&conn, version, changes, {}};
    }
    auto it = tags.by_table.find(table);
    if (it == tags.by_table.end())
        it = tags.by_table.emplace(table, table_entity_tag(conn, table)).first;
    return it->second;
}
}  // namespace

SyncResponse route_data(const SyncCall& call) {
    const std::string table = query_value(call.query, "table").value_or(std::string());
    if (table.empty())
        throw SyncError(SyncError::Kind::BadRequest, QStringLiteral("缺少table参数"));
    if (!is_valid_sync_table(from_std(table)))
        throw SyncError(SyncError::Kind::Forbidden, QStringLiteral("非法的表名"));
    // A peer that names the tag of its copy gets 304 without a body when the table is unchanged.
    // The tag costs a pass over the table, so only peers that ask with the header get one; a peer
    // without it (the companion app, a page sync) gets the table as always, read once.
    std::string tag;
    if (call.request.has_header("If-None-Match")) {
        try {
            tag = entity_tag(serving_connection(), table);
        } catch (const std::exception&) {
        }
    }
    if (!tag.empty() && call.request.header("If-None-Match") == tag) {
        SyncResponse unchanged = json_reply(304, std::string());
        unchanged.content_type.clear();
        unchanged.headers.emplace_back("ETag", tag);
        return unchanged;
    }
    SyncResponse response = json_reply(200, std::string());
    if (!tag.empty()) response.headers.emplace_back("ETag", tag);
    response.body_writer = [table](const SyncBodySink& sink) {
        try {
            const long long rows = stream_table_document(serving_connection(), table, sink);
            if (table == "custom_form_data")
                debug_log(QStringLiteral("[SyncData] custom_form_data 行数: %1").arg(rows));
        } catch (const std::exception& e) {
            // The status is out already: the peer sees a cut answer that does not parse.
            sync_console(QStringLiteral("表数据发送中断: ") + QString::fromUtf8(e.what()));
        }
    };
    return response;
}

SyncResponse route_tables(const SyncCall&) {
    json tables = json::array();
    for (const QString& table : sync_table_list()) tables.push_back(to_std(table));
    json body;
    body["tables"] = tables;
    return json_reply(200, to_std(json_dumps(body)));
}
