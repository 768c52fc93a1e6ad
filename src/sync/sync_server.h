#pragma once
// The LAN sync server: cpp-httplib with a growing pool of serving threads, one request per
// connection, the protocol answered by handle_sync_request. Also the port and address helpers of
// the sync page.
#include "sync/sync_handler.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// True when a TCP socket with address reuse can be bound to PORT on HOST ("" = all interfaces).
bool check_port_available(int port, const QString& host = QString());
// The first available port of START .. START+TRIES-1.
std::optional<int> find_available_port(int start_port = 8888, int max_tries = 10);
// The IPv4 addresses the host's name resolves to, without 127.x.
QStringList host_name_ipv4s();
// The address of the interface a datagram towards a public address would leave by (nothing is
// sent); empty when there is none.
QString outgoing_ipv4();
// The host's IPv4 addresses without 127.x; else the outgoing interface's; else "127.0.0.1".
QStringList get_all_local_ips();
// The outgoing interface's address; else the host name's; else "127.0.0.1" (the QR code's).
QString get_local_ip();

// Requests are served on this many threads (database writes still one at a time); while all
// are busy more are started, up to SYNC_MOST_SERVING_THREADS, so slow peers hold a thread
// each, not the server. The extra threads end after SYNC_EXTRA_THREAD_IDLE_SECONDS idle.
constexpr int SYNC_SERVING_THREADS = 8;
constexpr int SYNC_MOST_SERVING_THREADS = 64;
constexpr int SYNC_EXTRA_THREAD_IDLE_SECONDS = 30;
// The request line and headers must arrive within this many seconds; after that the body
// and the answer must keep a minimum average rate. Idle limits: 5 s per read, 10 s per write.
constexpr int SYNC_HEADER_DEADLINE_SECONDS = 5;

// Why a start failed, so that the page can give the matching message.
enum class SyncStartError { None, AddressInUse, AddressNotAvailable, PermissionDenied, Other };

struct SyncStartResult {
    bool ok = false;
    SyncStartError error = SyncStartError::None;
    QString error_text;  // the system's text
};

class SyncServer {
public:
    SyncServer();
    ~SyncServer();
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Binds HOST:PORT (address reuse on) and serves on a background thread; PORT 0 takes a free
    // port chosen by the system, which port() then gives. FILES_DIR receives uploads and is
    // served by /files/ (default: get_custom_form_files_dir()).
    SyncStartResult start(const QString& host, int port, const QString& files_dir = QString());
    // Shuts the socket down and joins the thread for at most 3 seconds.
    void stop();
    bool is_running() const;
    int port() const { return m_port; }
    QString host() const { return m_host; }
    OnlineUsers& online_users() { return *m_online_users; }
    // For servers started after the call (tests use a short deadline).
    void set_header_deadline(int seconds) { m_header_deadline_seconds = seconds; }

    struct Impl;  // the running server's state (sync_server.cpp)

private:
    std::shared_ptr<Impl> m_impl;
    std::shared_ptr<OnlineUsers> m_online_users;
    int m_header_deadline_seconds = SYNC_HEADER_DEADLINE_SECONDS;
    QString m_host;
    int m_port = 0;
};

// A copy, taken under its lock, of the heartbeats of the last 60 seconds (user name -> time)
// that the sync server running in this process received; empty while none runs.
QMap<QString, QString> running_server_online_users();

// The start of the headless and GUI servers alike: port check with the automatic switch, the
// stored settings, the start itself and its log row.
struct SyncLaunch {
    bool ok = false;
    int port = 0;
    QString host;
    QString switch_message;  // "端口<p>已被占用，自动切换到可用端口 <q>", when the port moved
    QString error_title;  // "提示" or "失败" on failure
    QString error_message;
};
SyncLaunch launch_sync_server(SyncServer& server, const QString& port_text, bool allow_external,
                              const QString& op_user, const QString& files_dir = QString());
// Stops a running server and writes the log row.
void shutdown_sync_server(SyncServer& server, const QString& op_user);
