/*
 * Answers each sync request. handle_sync_request rejects methods other than GET, POST and OPTIONS,
 * then finds the first route in ROUTES that matches the method and target. It demands the sync key
 * or token for keyed routes and for unmatched targets, and runs the handler, holding the context's
 * write lock for routes that write. Every SyncError, and any other std::exception as Internal,
 * becomes a response through sync_error_response: the status follows the error's kind and the body
 * follows its shape. The same route table sets the body cap through sync_body_limit, and
 * json_reply adds the cross-origin headers every JSON answer carries.
 */
#include "sync/sync_handler.h"

#include "core/console.h"
#include "core/json_text.h"
#include "sync/serving_db.h"
#include "sync/sync_protocol.h"
#include "sync/sync_routes.h"
#include "sync/sync_values.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
const char JSON_TYPE[] = "application/json; charset=utf-8";
const char TEXT_TYPE[] = "text/plain; charset=utf-8";
const char ALLOW_METHODS[] = "GET, POST, OPTIONS, PUT, DELETE";
const char ALLOW_HEADERS[] =
    "Content-Type, X-Auth-Token, X-Sync-Key, Authorization, X-Device-Type, X-App-Version, "
    "X-Requested-With";

// Lowercases ASCII only; bytes outside A–Z, UTF-8 included, pass through unchanged.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A plain-text reply, without the cross-origin headers that json_reply adds.
SyncResponse text_reply(int status, std::string text) {
    SyncResponse response;
    response.status = status;
    response.content_type = TEXT_TYPE;
    response.body = std::move(text);
    return response;
}

SyncResponse route_root(const SyncCall&) {
    // Built with json_reply for its cross-origin headers, then relabelled as plain text; the body
    // is the bare message, not JSON.
    SyncResponse response = json_reply(200, "禾邻通同步服务运行中");
    response.content_type = TEXT_TYPE;
    return response;
}

// The preflight answer keeps SyncResponse's default status and body and has no Allow-Origin
// header; browsers may cache the allowed lists for 86400 s, one day.
SyncResponse route_options(const SyncCall&) {
    SyncResponse response;
    response.headers = {{"Access-Control-Allow-Methods", ALLOW_METHODS},
                        {"Access-Control-Allow-Headers", ALLOW_HEADERS},
                        {"Access-Control-Allow-Credentials", "true"},
                        {"Access-Control-Max-Age", "86400"}};
    return response;
}

// First match wins. Keyed routes that do not match still answer 401 before 404, so that a
// peer without the key learns nothing about the paths.
const SyncRoute ROUTES[] = {
    {"GET", "/", false, SyncAuth::Open, SyncBody::None, false, route_root},
    {"GET", "/files/", true, SyncAuth::Open, SyncBody::None, false, route_static_file},
    {"GET", "/api/data?", true, SyncAuth::Key, SyncBody::None, false, route_data},
    {"GET", "/api/tables", false, SyncAuth::Key, SyncBody::None, false, route_tables},
    {"GET", "/api/heartbeat?", true, SyncAuth::Key, SyncBody::None, false, route_heartbeat},
    {"GET", "/api/online_users", false, SyncAuth::Key, SyncBody::None, false,
     route_online_users},
    {"GET", "/api/sub_users", false, SyncAuth::Key, SyncBody::None, false, route_sub_users},
    {"GET", "/db", false, SyncAuth::Key, SyncBody::None, false, route_database_copy},
    {"POST", "/api/auth", false, SyncAuth::Open, SyncBody::Memory, false, route_auth},
    {"POST", "/api/upload", true, SyncAuth::Key, SyncBody::File, false, route_upload},
    {"POST", "/api/submit", false, SyncAuth::Key, SyncBody::Memory, true, route_submit},
    {"POST", "/api/logs", false, SyncAuth::Key, SyncBody::Memory, true, route_logs},
    {"OPTIONS", "", true, SyncAuth::Open, SyncBody::None, false, route_options},
};

// PUT and DELETE are listed in ALLOW_METHODS, yet they get 501 here before any route lookup.
bool known_method(const std::string& method) {
    return method == "GET" || method == "POST" || method == "OPTIONS";
}
}  // namespace

void sync_console(const QString& message) {
    console_print(QStringLiteral("[同步服务] ") + message);
}

// Names compare case-insensitively and the first match wins; a missing header gives an empty
// string, so only has_header tells missing from empty.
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

// These are the bodies of SyncError::Shape::Error and Shape::Failure.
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

// A missing key reads as an empty QString; a present value of any JSON type is rendered by
// json_display_text.
QString body_text(const json& body, const char* key) {
    const auto it = body.find(key);
    return it == body.end() ? QString() : json_display_text(*it);
}

SyncResponse json_reply(int status, std::string json_text) {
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

// A prefix route matches any target that starts with its path (rfind at 0 is a starts-with test);
// other routes match only the exact target, query included. So "/api/data?table=a" matches the
// "/api/data?" prefix, while "/api/tables?x" misses the exact "/api/tables". The OPTIONS route's
// empty prefix matches every target.
const SyncRoute* find_sync_route(const std::string& method, const std::string& target) {
    for (const SyncRoute& route : ROUTES) {
        if (method != route.method) continue;
        if (route.prefix ? target.rfind(route.path, 0) == 0 : target == route.path) return &route;
    }
    return nullptr;
}

size_t sync_body_limit(const std::string& method, const std::string& target) {
    const SyncRoute* route = find_sync_route(method, target);
    // Only file-body routes get the upload cap; an unmatched target gets the normal one.
    return route && route->body == SyncBody::File ? SYNC_MAX_UPLOAD_BODY : SYNC_MAX_BODY;
}

bool sync_request_authorized(const SyncRequest& request) {
    const SyncCredentials& credentials = serving_credentials();
    if (credentials.key.isEmpty()) return false;  // no secret could be made: nobody gets in
    // A key matches after surrounding whitespace is trimmed, and an empty value never matches.
    const auto matches_key = [&](const std::string& given) {
        const QByteArray trimmed = QByteArray::fromStdString(given).trimmed();
        return !trimmed.isEmpty() && constant_time_equal(trimmed, credentials.key);
    };
    // The checks run in order: the X-Auth-Token header, the X-Sync-Key header, then the query's
    // token, sync_key and key parameters. The first match authorizes.
    if (constant_time_equal(QByteArray::fromStdString(request.header("X-Auth-Token")),
                            credentials.token))
        return true;
    if (matches_key(request.header("X-Sync-Key"))) return true;
    const size_t question = request.target.find('?');
    // Without a query string, only the headers count.
    if (question == std::string::npos) return false;
    const std::string query = request.target.substr(question + 1);
    if (const auto given = query_value(query, "token");
        given && constant_time_equal(QByteArray::fromStdString(*given), credentials.token))
        return true;
    if (const auto given = query_value(query, "sync_key"); given && matches_key(*given))
        return true;
    if (const auto given = query_value(query, "key"); given && matches_key(*given)) return true;
    return false;
}

SyncResponse sync_error_response(const SyncError& error) {
    // The status starts at 500, so a kind that is not listed still maps to an internal error.
    int status = 500;
    switch (error.kind) {
        case SyncError::Kind::BadRequest:
            status = 400;
            break;
        case SyncError::Kind::Unauthorized:
            status = 401;
            break;
        case SyncError::Kind::Forbidden:
            status = 403;
            break;
        case SyncError::Kind::NotFound:
            status = 404;
            break;
        case SyncError::Kind::TooLarge:
            status = 413;
            break;
        case SyncError::Kind::NotImplemented:
            status = 501;
            break;
        case SyncError::Kind::Internal:
            status = 500;
            break;
    }
    // Text goes out without cross-origin headers; both JSON shapes go through json_reply.
    switch (error.shape) {
        case SyncError::Shape::Text:
            return text_reply(status, to_std(error.message));
        case SyncError::Shape::Failure:
            return json_reply(status, fail_json(error.message));
        case SyncError::Shape::Error:
            break;
    }
    return json_reply(status, error_json(error.message));
}

SyncResponse sync_body_too_large(size_t limit) {
    return sync_error_response(
        SyncError(SyncError::Kind::TooLarge,
                  QStringLiteral("请求体过大（上限 %1 MB）").arg(limit / (1024 * 1024)),
                  SyncError::Shape::Failure));
}

SyncResponse handle_sync_request(const SyncContext& context, const SyncRequest& request) {
    try {
        // Unknown methods get 501 before authorization, so they never reach the key check.
        if (!known_method(request.method))
            throw SyncError(SyncError::Kind::NotImplemented, QStringLiteral("Unsupported method"),
                            SyncError::Shape::Text);
        const SyncRoute* route = find_sync_route(request.method, request.target);
        // The key check must stay before the 404 below; if the two were swapped, an unkeyed peer
        // could tell real paths from missing ones.
        if ((!route || route->auth == SyncAuth::Key) && !sync_request_authorized(request))
            throw SyncError(SyncError::Kind::Unauthorized,
                            QStringLiteral("同步密钥不匹配，请在手机端/"
                                           "客户端填入正确的同步密钥（可在PC端「数据同步」页面"
                                           "查看和复制）"));
        if (!route)
            throw SyncError(SyncError::Kind::NotFound, QStringLiteral("Not Found"),
                            SyncError::Shape::Text);
        const size_t question = request.target.find('?');
        // Handlers see the path without its query; has_query tells "/x?" with an empty query apart
        // from "/x" with none.
        SyncCall call{context, request, request.target.substr(0, question), std::string(),
                      question != std::string::npos};
        if (call.has_query) call.query = request.target.substr(question + 1);
        // Writing routes run one at a time under the shared lock; when the context has no lock,
        // they run unguarded.
        if (route->writes && context.write_lock) {
            std::lock_guard<std::mutex> lock(*context.write_lock);
            return route->handler(call);
        }
        return route->handler(call);
    } catch (const SyncError& error) {
        return sync_error_response(error);
    } catch (const std::exception& e) {
        // Any other exception becomes a 500 carrying its what() text, in the {"error": ...} shape.
        return sync_error_response(
            SyncError(SyncError::Kind::Internal, QString::fromUtf8(e.what())));
    }
}
