#pragma once
// One request of the LAN sync protocol, answered without any knowledge of the HTTP library:
// the server turns the library's request into a SyncRequest and writes the SyncResponse back.
// The routes are one table (method, path, authentication, body, handler); the handlers live
// in one file per resource (sync_route_*.cpp) and fail by throwing SyncError.
#include "sync/sync_error.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SyncRequest {
    std::string method;
    std::string target;  // the raw request path, query string included
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;       // routes with an in-memory body
    QString body_file;      // routes with a streamed body: the temporary file holding it
    std::string remote_addr;

    // First value of a header, names compared without case; empty when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

// Receives the pieces of a streamed answer; false when the peer is gone.
using SyncBodySink = std::function<bool(const char* data, size_t size)>;

struct SyncResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type and Length excluded
    std::string content_type;                                  // empty: no Content-Type header
    std::string body;
    // When set, the answer is written by this function instead of BODY, piece by piece, as
    // it is produced (sent chunked); it runs on the serving thread after the route returned.
    std::function<void(const SyncBodySink&)> body_writer;
};

// User name -> time of the last heartbeat ("yyyy-MM-dd HH:mm:ss"). Written by the serving
// threads, read by the GUI thread: every access takes the lock; readers get a copy.
class OnlineUsers {
public:
    void touch(const QString& user, const QString& stamp);
    QMap<QString, QString> snapshot() const;
    // The entries younger than 60 seconds, without removing the others (the sub-account list).
    QMap<QString, QString> online() const;
    // Drops entries 60 seconds old or older (or unreadable) and returns the rest.
    QMap<QString, QString> prune();
    void clear();

private:
    mutable QMutex m_mutex;
    QMap<QString, QString> m_users;
};

struct SyncContext {
    QString files_dir;  // the custom-form attachments: uploads land there, /files/ serves it
    OnlineUsers* online_users = nullptr;
    // Routes that write the database take it: one writer at a time whatever the pool size.
    std::mutex* write_lock = nullptr;
};

// Largest bodies taken in; anything longer is refused before it is read. Uploads are
// streamed to a file, every other body is held in memory.
constexpr size_t SYNC_MAX_UPLOAD_BODY = 256u * 1024 * 1024;
constexpr size_t SYNC_MAX_BODY = 32u * 1024 * 1024;

enum class SyncAuth { Open, Key };
enum class SyncBody { None, Memory, File };

struct SyncRoute {
    const char* method;
    const char* path;
    bool prefix;  // PATH starts the target, else the target (query included) equals it
    SyncAuth auth;
    SyncBody body;
    bool writes;  // takes SyncContext::write_lock
    SyncResponse (*handler)(const struct SyncCall& call);
};

// What a handler gets: the context, the request and its target split at '?'.
struct SyncCall {
    const SyncContext& context;
    const SyncRequest& request;
    std::string path;   // target without query
    std::string query;  // text after '?', when there is one
    bool has_query = false;
};

// The route for METHOD and TARGET, or nullptr.
const SyncRoute* find_sync_route(const std::string& method, const std::string& target);
// The cap on the body of a request to TARGET by METHOD.
size_t sync_body_limit(const std::string& method, const std::string& target);
// True when the request carries the sync key or token (header or query string).
bool sync_request_authorized(const SyncRequest& request);

// The one place where an error becomes an answer.
SyncResponse sync_error_response(const SyncError& error);
// The answer given instead of reading a body larger than LIMIT.
SyncResponse sync_body_too_large(size_t limit);

// Answers one request: route, authentication, handler, errors.
SyncResponse handle_sync_request(const SyncContext& context, const SyncRequest& request);

// Minutes of writing, shared with the headless server: "[同步服务]"-prefixed console lines.
void sync_console(const QString& message);
