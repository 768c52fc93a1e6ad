#pragma once
// One request of the LAN sync protocol, answered without any knowledge of the HTTP library:
// the server turns the library's request into a SyncRequest and writes the SyncResponse back.
#include <QMap>
#include <QMutex>
#include <QString>
#include <string>
#include <utility>
#include <vector>

struct SyncRequest {
    std::string method;
    std::string target;  // the raw request path, query string included
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remote_addr;

    // First value of a header, names compared without case; empty when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

struct SyncResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type and Length excluded
    std::string content_type;                                  // empty: no Content-Type header
    std::string body;
};

// User name -> time of the last heartbeat ("yyyy-MM-dd HH:mm:ss"). Written by the serving
// thread, read by the GUI thread: every access takes the lock; readers get a copy.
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
    QString program_dir;  // custom_form_files lives below it
    OnlineUsers* online_users = nullptr;
};

// Largest bodies taken in; anything longer is refused before it is read.
constexpr size_t SYNC_MAX_UPLOAD_BODY = 256u * 1024 * 1024;
constexpr size_t SYNC_MAX_BODY = 32u * 1024 * 1024;
size_t sync_body_limit(const std::string& target);
// The answer given instead of reading a body larger than LIMIT.
SyncResponse sync_body_too_large(size_t limit);

class SyncHandler {
public:
    SyncHandler(const SyncContext& context, const SyncRequest& request);
    SyncResponse handle();

private:
    SyncResponse do_GET();
    SyncResponse do_POST();
    SyncResponse do_OPTIONS();
    bool _check_auth();
    SyncResponse _send_json(int status, std::string json_text);
    SyncResponse unauthorized();
    SyncResponse not_found();

    SyncResponse serve_file();
    SyncResponse api_data();
    SyncResponse api_tables();
    SyncResponse api_heartbeat();
    SyncResponse api_online_users();
    SyncResponse api_sub_users();
    SyncResponse serve_db();
    SyncResponse api_auth();
    SyncResponse api_upload();
    SyncResponse api_submit();
    SyncResponse api_logs();

    const SyncContext& m_context;
    const SyncRequest& m_request;
    std::string m_path;   // target without query
    std::string m_query;  // text after '?', when there is one
    bool m_has_query = false;
};

// Minutes of writing, shared with the headless server: "[同步服务]"-prefixed console lines.
void sync_console(const QString& message);
