// GET /api/data?table=… (a whole table, streamed as it is read) and GET /api/tables.
#include "core/json_text.h"
#include "core/logs.h"
#include "sync/serving_db.h"
#include "sync/sync_protocol.h"
#include "sync/sync_routes.h"
#include "sync/table_json.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

SyncResponse route_data(const SyncCall& call) {
    const std::string table = query_value(call.query, "table").value_or(std::string());
    if (table.empty())
        throw SyncError(SyncError::Kind::BadRequest, QStringLiteral("缺少table参数"));
    if (!is_valid_sync_table(from_std(table)))
        throw SyncError(SyncError::Kind::Forbidden, QStringLiteral("非法的表名"));
    SyncResponse response = json_reply(200, std::string());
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
