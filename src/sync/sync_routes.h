#pragma once
// The handlers of the route table and the answer helpers they share. Private to src/sync.
#include "sync/sync_handler.h"

#include <nlohmann/json_fwd.hpp>

// A JSON answer with the cross-origin headers the mobile app's web view needs.
SyncResponse json_reply(int status, std::string json_text);
// {"error": TEXT} and {"success": false, "error": TEXT}.
std::string error_json(const QString& text);
std::string fail_json(const QString& text);
// The text of a JSON field that should be a string (non-strings as their value text).
QString body_text(const nlohmann::ordered_json& body, const char* key);

// sync_route_accounts.cpp
SyncResponse route_auth(const SyncCall& call);
SyncResponse route_sub_users(const SyncCall& call);
// sync_route_data.cpp
SyncResponse route_data(const SyncCall& call);
SyncResponse route_tables(const SyncCall& call);
// sync_route_presence.cpp
SyncResponse route_heartbeat(const SyncCall& call);
SyncResponse route_online_users(const SyncCall& call);
// sync_route_files.cpp
SyncResponse route_static_file(const SyncCall& call);
SyncResponse route_upload(const SyncCall& call);
// sync_route_database.cpp
SyncResponse route_database_copy(const SyncCall& call);
// sync_route_submit.cpp
SyncResponse route_submit(const SyncCall& call);
SyncResponse route_logs(const SyncCall& call);
