#pragma once
// The master's decision on one record a peer submits (POST /api/submit): apply at once, skip
// an exact duplicate, or hold it for review in pending_data. One transaction per request.
#include <nlohmann/json_fwd.hpp>
#include <string>

class SqliteConnection;

// BODY is the parsed request body, written through CONN. Returns the HTTP status and the JSON text of the answer.
struct SyncJsonAnswer {
    int status = 200;
    std::string json_text;
};
SyncJsonAnswer handle_sync_submit(SqliteConnection& conn, const nlohmann::ordered_json& body);
