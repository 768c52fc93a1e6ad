#include "sync/sync_server.h"

#include "core/config_store.h"
#include "core/logs.h"
#include "core/paths.h"
#include "platform/firewall.h"
#include "sync/serving_pool.h"
#include "sync/upload_store.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

namespace {
// Idle limits per read and write.
constexpr time_t READ_TIMEOUT_SECONDS = 5;
constexpr time_t WRITE_TIMEOUT_SECONDS = 10;
// Once the headers are in, the body and the answer must move at this average rate at least,
// after a grace period as long as the header deadline: a peer that trickles is cut, a large
// upload at LAN speed is not.
constexpr int MIN_TRANSFER_BYTES_PER_SECOND = 32 * 1024;
// httplib reads the body of these itself; the original type travels in this header so that
// our own parser sees the raw multipart body.
const char ORIGINAL_TYPE_HEADER[] = "X-Helintong-Original-Content-Type";

// Binds a probe socket like the server does; 0 or the errno of the failure.
int probe_bind(const QString& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return errno;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    const QByteArray host_text = host.isEmpty() ? QByteArray("0.0.0.0") : host.toLatin1();
    if (::inet_pton(AF_INET, host_text.constData(), &address.sin_addr) != 1) {
        ::close(fd);
        return EADDRNOTAVAIL;
    }
    const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

SyncRequest to_sync_request(const httplib::Request& req) {
    SyncRequest request;
    request.method = req.method;
    request.target = req.target;
    request.remote_addr = req.remote_addr;
    for (const auto& [name, value] : req.headers) {
        if (name == ORIGINAL_TYPE_HEADER) continue;
        request.headers.emplace_back(name, value);
    }
    if (req.has_header(ORIGINAL_TYPE_HEADER)) {
        for (auto& [name, value] : request.headers)
            if (QByteArray::fromStdString(name).toLower() == "content-type")
                value = req.get_header_value(ORIGINAL_TYPE_HEADER);
    }
    return request;
}

// A piece of a chunked answer: its size in hex, the bytes, a line end.
bool write_chunk(httplib::DataSink& sink, const char* data, size_t size) {
    if (size == 0) return true;  // an empty chunk would end the answer
    char head[24];
    const int length = std::snprintf(head, sizeof head, "%zx\r\n", size);
    return sink.write(head, size_t(length)) && sink.write(data, size) && sink.write("\r\n", 2);
}

void write_response(SyncResponse&& answer, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    if (answer.body_writer) {
        // httplib's chunked answers copy every piece three times on its way to the socket: the
        // chunk framing is written here instead, straight to the connection.
        res.set_header("Transfer-Encoding", "chunked");
        res.set_content_provider(answer.content_type, [writer = std::move(answer.body_writer)](
                                                          size_t, httplib::DataSink& sink) {
            writer(
                [&sink](const char* data, size_t size) { return write_chunk(sink, data, size); });
            sink.write("0\r\n\r\n", 5);
            sink.done();
            return true;
        });
        return;
    }
    if (!answer.content_type.empty()) res.set_header("Content-Type", answer.content_type);
    res.body = std::move(answer.body);  // whole files: moved, not copied
}

SyncResponse bad_request(const QString& message) {
    return sync_error_response(SyncError(SyncError::Kind::BadRequest, message));
}

// A Content-Length value: digits only (no sign, no blanks inside), nullopt otherwise.
std::optional<unsigned long long> content_length_value(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}
}  // namespace

bool check_port_available(int port, const QString& host) {
    return port > 0 && port < 65536 && probe_bind(host, port) == 0;
}

std::optional<int> find_available_port(int start_port, int max_tries) {
    for (int port = start_port; port < start_port + max_tries; ++port)
        if (check_port_available(port)) return port;
    return std::nullopt;
}

QStringList host_name_ipv4s() {
    QStringList ips;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return ips;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return ips;
    for (addrinfo* item = found; item; item = item->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(item->ai_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        const QString ip = QString::fromLatin1(text);
        if (!ip.startsWith(QLatin1String("127.")) && !ips.contains(ip)) ips << ip;
    }
    ::freeaddrinfo(found);
    return ips;
}

QString outgoing_ipv4() {
    // Connecting a UDP socket sends nothing.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return QString();
    QString ip;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(80);
    ::inet_pton(AF_INET, "8.8.8.8", &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        char text[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) &&
            std::strcmp(text, "0.0.0.0") != 0)
            ip = QString::fromLatin1(text);
    }
    ::close(fd);
    return ip;
}

QStringList get_all_local_ips() {
    QStringList ips = host_name_ipv4s();
    if (ips.isEmpty()) ips << outgoing_ipv4();
    if (ips.first().isEmpty()) ips = QStringList{QStringLiteral("127.0.0.1")};
    return ips;
}

QString get_local_ip() {
    QString ip = outgoing_ipv4();
    if (ip.isEmpty()) ip = host_name_ipv4s().value(0);
    return ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip;
}

namespace {
// A socket stream with three limits: each read or write waits at most its idle time, the
// request line and headers must arrive before a deadline, and from then on the transfer
// must keep an average rate. A peer that trickles a byte now and then is cut early.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, int read_idle_ms, int write_idle_ms, int header_seconds)
        : m_sock(sock),
          m_read_idle_ms(read_idle_ms),
          m_write_idle_ms(write_idle_ms),
          m_grace(header_seconds),
          m_deadline(std::chrono::steady_clock::now() + m_grace) {}

    // The headers are in: the body and the answer now run on the rate limit.
    void begin_transfer() {
        m_rated = true;
        m_deadline = std::chrono::steady_clock::now() + m_grace;
    }
    // The answer is ready: the time the server took to work it out (a copy of a busy
    // database) is not held against the peer, whose answer gets the grace period again.
    void begin_answer() {
        m_deadline = std::max(m_deadline, std::chrono::steady_clock::now() + m_grace);
    }

    bool is_readable() const override { return m_begin < m_end || wait(POLLIN, m_read_idle_ms); }
    bool is_writable() const override { return wait(POLLOUT, m_write_idle_ms); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_end) {
            if (!wait(POLLIN, m_read_idle_ms)) return -1;
            // httplib reads header lines byte by byte: fill a buffer, hand out from it.
            const ssize_t n = receive(m_buffer, sizeof m_buffer);
            if (n <= 0) return n;
            credit(size_t(n));
            m_begin = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!wait(POLLOUT, m_write_idle_ms)) return -1;
        ssize_t n;
        do n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n > 0) credit(size_t(n));
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    // Bytes moved at the minimum rate earn the time they would have taken.
    void credit(size_t bytes) {
        if (m_rated)
            m_deadline += std::chrono::microseconds(
                (long long)(bytes) * 1000000 / MIN_TRANSFER_BYTES_PER_SECOND);
    }

    // Waits for EVENTS up to IDLE_MS, never past the deadline.
    bool wait(short events, int idle_ms) const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              m_deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd item{m_sock, events, 0};
        int rc;
        do rc = ::poll(&item, 1, int(std::min<long long>(left, idle_ms)));
        while (rc < 0 && errno == EINTR);
        return rc > 0 && (item.revents & (events | POLLHUP | POLLERR));
    }

    ssize_t receive(char* ptr, size_t size) {
        ssize_t n;
        do n = ::recv(m_sock, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    template <typename Getter>
    void address_of(Getter getter, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = 0;
        if (getter(m_sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            port = ntohs(in6->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    int m_read_idle_ms;
    int m_write_idle_ms;
    std::chrono::seconds m_grace;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_rated = false;
    char m_buffer[4096];
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The stream of the connection the calling serving thread is on.
thread_local DeadlineStream* current_stream = nullptr;

// httplib's queue of accepted connections on our pool.
class ServingQueue : public httplib::TaskQueue {
public:
    ServingQueue()
        : m_pool(SYNC_SERVING_THREADS, SYNC_MOST_SERVING_THREADS,
                 std::chrono::seconds(SYNC_EXTRA_THREAD_IDLE_SECONDS)) {}
    void enqueue(std::function<void()> fn) override { m_pool.enqueue(std::move(fn)); }
    void shutdown() override { m_pool.shutdown(); }

private:
    ServingPool m_pool;
};

// httplib's server with our connection handling: one request per connection, served through
// a DeadlineStream.
class SyncHttpServer : public httplib::Server {
public:
    std::atomic<int> header_deadline_seconds{SYNC_HEADER_DEADLINE_SECONDS};

private:
    bool process_and_close_socket(socket_t sock) override {
        DeadlineStream stream(sock, int(READ_TIMEOUT_SECONDS * 1000),
                              int(WRITE_TIMEOUT_SECONDS * 1000), header_deadline_seconds.load());
        current_stream = &stream;
        bool closed = false;
        bool ok = false;
        try {
            ok = process_request(stream, true, closed, nullptr);
        } catch (...) {
            ok = false;
        }
        current_stream = nullptr;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
};

// The body of a POST, read as its route wants it: in memory, or streamed to a temporary file
// in the upload folder. Answers the request itself when the body is refused.
struct ReadBody {
    std::unique_ptr<QTemporaryFile> file;
    std::optional<SyncResponse> refusal;
};

ReadBody read_body(const SyncContext& context, SyncRequest& request,
                   const httplib::ContentReader& reader) {
    ReadBody result;
    const SyncRoute* route = find_sync_route(request.method, request.target);
    const size_t limit = sync_body_limit(request.method, request.target);
    if (route && route->body == SyncBody::File) {
        const QString folder = context.files_dir;
        QDir().mkpath(folder);
        result.file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.upload-XXXXXX.part"));
        if (!result.file->open()) {
            result.refusal = sync_error_response(
                SyncError(SyncError::Kind::Internal,
                          QStringLiteral("无法创建临时文件: ") + result.file->errorString(),
                          SyncError::Shape::Failure));
            return result;
        }
    }
    size_t received = 0;
    bool too_large = false;
    bool write_failed = false;
    const bool complete = reader([&](const char* data, size_t size) {
        received += size;
        if (received > limit) {
            too_large = true;
            return false;
        }
        if (!result.file) {
            request.body.append(data, size);
            return true;
        }
        write_failed = result.file->write(data, qint64(size)) != qint64(size);
        return !write_failed;
    });
    if (too_large) {
        result.refusal = sync_body_too_large(limit);
    } else if (write_failed || (result.file && !result.file->flush())) {
        result.refusal = sync_error_response(
            SyncError(SyncError::Kind::Internal,
                      QStringLiteral("写入临时文件失败: ") + result.file->errorString(),
                      SyncError::Shape::Failure));
    } else if (!complete) {
        result.refusal = bad_request(QStringLiteral("请求体不完整"));
    } else if (result.file) {
        request.body_file = result.file->fileName();
    }
    return result;
}
}  // namespace

struct SyncServer::Impl {
    std::atomic<bool> running{false};
    std::shared_ptr<OnlineUsers> online_users;  // kept alive with a thread left to finish
    SyncContext context;
    SyncHttpServer server;
    std::mutex write_lock;
    std::thread thread;
    std::future<void> finished;
};

namespace {
// The server running in this process (a PC runs at most one), for the sub-account list.
std::mutex g_running_mutex;
std::weak_ptr<SyncServer::Impl> g_running;
}  // namespace

QMap<QString, QString> running_server_online_users() {
    std::shared_ptr<SyncServer::Impl> impl;
    {
        std::lock_guard<std::mutex> lock(g_running_mutex);
        impl = g_running.lock();
    }
    if (!impl || !impl->running.load()) return {};
    return impl->online_users->online();
}

SyncServer::SyncServer() : m_online_users(std::make_shared<OnlineUsers>()) {}

bool SyncServer::is_running() const {
    return m_impl && m_impl->running.load();
}

SyncServer::~SyncServer() {
    stop();
}

SyncStartResult SyncServer::start(const QString& host, int port, const QString& files_dir) {
    SyncStartResult result;
    if (is_running()) {
        result.error = SyncStartError::Other;
        result.error_text = QStringLiteral("服务已在运行");
        return result;
    }
    if (const int error = probe_bind(host, port)) {
        result.error = error == EADDRINUSE      ? SyncStartError::AddressInUse
                       : error == EADDRNOTAVAIL ? SyncStartError::AddressNotAvailable
                       : error == EACCES        ? SyncStartError::PermissionDenied
                                                : SyncStartError::Other;
        result.error_text = QString::fromLocal8Bit(std::strerror(error));
        return result;
    }
    if (m_impl) stop();  // a thread that ended by itself
    m_online_users->clear();
    auto impl = std::make_shared<Impl>();
    impl->online_users = m_online_users;
    impl->context.files_dir = files_dir.isEmpty() ? get_custom_form_files_dir() : files_dir;
    impl->context.online_users = m_online_users.get();
    impl->context.write_lock = &impl->write_lock;
    SyncHttpServer& server = impl->server;
    server.header_deadline_seconds = m_header_deadline_seconds;
    server.new_task_queue = [] { return new ServingQueue(); };
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
    server.set_write_timeout(WRITE_TIMEOUT_SECONDS, 0);
    server.set_payload_max_length(SYNC_MAX_UPLOAD_BODY);
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const SyncContext* context = &impl->context;
    server.set_pre_routing_handler([context](const httplib::Request& req, httplib::Response& res) {
        if (current_stream) current_stream->begin_transfer();
        const auto answer_now = [&](SyncResponse&& answer) {
            if (current_stream) current_stream->begin_answer();
            write_response(std::move(answer), res);
            return httplib::Server::HandlerResponse::Handled;
        };
        SyncRequest request = to_sync_request(req);
        if (req.method != "POST") return answer_now(handle_sync_request(*context, request));
        const bool chunked =
            req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        // Without a length the body is empty: answered now instead of waiting for a close.
        if (!req.has_header("Content-Length") && !chunked)
            return answer_now(handle_sync_request(*context, request));
        if (req.has_header("Content-Length")) {
            const auto length = content_length_value(req.get_header_value("Content-Length"));
            if (!length) return answer_now(bad_request(QStringLiteral("Content-Length 无效")));
            const size_t limit = sync_body_limit(req.method, req.target);
            if (*length > limit) return answer_now(sync_body_too_large(limit));
        }
        // A request the key does not open is answered without reading its body.
        const SyncRoute* route = find_sync_route(req.method, req.target);
        if ((!route || route->auth == SyncAuth::Key) && !sync_request_authorized(request))
            return answer_now(handle_sync_request(*context, request));
        // httplib would parse multipart bodies itself; ours keeps the parts in order.
        auto& headers = const_cast<httplib::Request&>(req).headers;
        headers.erase(ORIGINAL_TYPE_HEADER);
        const auto type = headers.find("Content-Type");
        if (type != headers.end() && type->second.find("multipart/") != std::string::npos) {
            headers.emplace(ORIGINAL_TYPE_HEADER, type->second);
            type->second = "application/octet-stream";
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post(".*", [context](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
        SyncRequest request = to_sync_request(req);
        const ReadBody body = read_body(*context, request, reader);
        if (body.refusal) {
            write_response(SyncResponse(*body.refusal), res);
            return;
        }
        SyncResponse answer = handle_sync_request(*context, request);
        if (current_stream) current_stream->begin_answer();
        write_response(std::move(answer), res);
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // Failures inside httplib (body too long, broken chunks) get a JSON text too; our own
            // answers already carry theirs, and /db's bodiless answers stay bodiless.
            if (!res.body.empty() || (res.status != 413 && res.status != 400 && res.status != 414))
                return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 413) {
                write_response(sync_body_too_large(SYNC_MAX_UPLOAD_BODY), res);
            } else {
                res.set_content(R"({"error": "请求格式错误"})", "application/json; charset=utf-8");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(R"({"error": "服务器内部错误"})", "application/json; charset=utf-8");
        });

    const int bound = port == 0 ? server.bind_to_any_port(host.toStdString())
                      : server.bind_to_port(host.toStdString(), port) ? port
                                                                      : -1;
    if (bound <= 0) {
        result.error = SyncStartError::Other;
        result.error_text = QStringLiteral("无法绑定 %1:%2").arg(host).arg(port);
        return result;
    }
    m_host = host;
    m_port = bound;
    impl->running = true;
    std::promise<void> done;
    impl->finished = done.get_future();
    impl->thread = std::thread([impl_keep = impl, done = std::move(done)]() mutable {
        try {
            const bool clean = impl_keep->server.listen_after_bind();
            if (!clean && impl_keep->running.load())
                add_log(QStringLiteral("system"), QStringLiteral("数据同步"),
                        QStringLiteral("同步服务器线程异常: 监听中断"));
        } catch (const std::exception& e) {
            add_log(QStringLiteral("system"), QStringLiteral("数据同步"),
                    QStringLiteral("同步服务器线程异常: ") + QString::fromUtf8(e.what()));
        }
        impl_keep->running = false;
        done.set_value();
    });
    {
        std::lock_guard<std::mutex> lock(g_running_mutex);
        g_running = impl;
    }
    m_impl = std::move(impl);
    result.ok = true;
    return result;
}

void SyncServer::stop() {
    if (!m_impl) return;
    const std::shared_ptr<Impl> impl = std::move(m_impl);
    impl->running = false;
    impl->server.stop();
    // A request in progress may hold the thread; after 3 seconds it is left to finish alone
    // (it keeps its own reference to the server).
    if (impl->finished.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
        impl->thread.join();
    else
        impl->thread.detach();
    m_online_users->clear();
}

SyncLaunch launch_sync_server(SyncServer& server, const QString& port_text, bool allow_external,
                              const QString& op_user, const QString& files_dir) {
    SyncLaunch launch;
    bool is_number = false;
    int port = port_text.trimmed().toInt(&is_number);
    if (!is_number) {
        launch.error_title = QStringLiteral("提示");
        launch.error_message = QStringLiteral("端口号必须是数字");
        return launch;
    }
    if (port < 1024 || port > 65535) {
        launch.error_title = QStringLiteral("提示");
        launch.error_message = QStringLiteral("端口号范围：1024-65535");
        return launch;
    }
    if (!check_port_available(port)) {
        const auto free_port = find_available_port(port, 10);
        if (!free_port) {
            launch.error_title = QStringLiteral("失败");
            launch.error_message =
                QStringLiteral("端口%1被占用，且后续10个端口均不可用\n请手动更换端口号后重试")
                    .arg(port);
            return launch;
        }
        launch.switch_message =
            QStringLiteral("端口%1已被占用，自动切换到可用端口 %2").arg(port).arg(*free_port);
        port = *free_port;
    }
    const QString host = allow_external ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1");
    set_sys_config(QStringLiteral("sync_allow_external"),
                   allow_external ? QStringLiteral("1") : QStringLiteral("0"));
    set_sys_config(QStringLiteral("sync_port"), QString::number(port));
    invalidate_config_cache(QStringLiteral("sync_allow_external"));
    invalidate_config_cache(QStringLiteral("sync_port"));

    const SyncStartResult started = server.start(host, port, files_dir);
    if (!started.ok) {
        launch.error_title = QStringLiteral("失败");
        switch (started.error) {
            case SyncStartError::AddressInUse:
                launch.error_message = QStringLiteral("端口%1已被占用，请更换端口号\n错误详情：%2")
                                           .arg(port)
                                           .arg(started.error_text);
                break;
            case SyncStartError::AddressNotAvailable:
                launch.error_message = QStringLiteral("绑定地址失败，请检查网络设置\n错误详情：%1")
                                           .arg(started.error_text);
                break;
            case SyncStartError::PermissionDenied:
                launch.error_message =
                    QStringLiteral(
                        "权限不足，无法绑定端口%"
                        "1\n请以管理员身份运行程序，或更换1024以上的端口\n错误详情：%2")
                        .arg(port)
                        .arg(started.error_text);
                break;
            default:
                launch.error_message =
                    QStringLiteral("启动服务失败：%1\n请更换端口号重试").arg(started.error_text);
        }
        return launch;
    }
    launch.ok = true;
    launch.port = port;
    launch.host = host;
    add_log(op_user, QStringLiteral("数据同步"),
            QStringLiteral("启动局域网同步服务，端口%1，绑定%2").arg(port).arg(host));
    if (allow_external && firewall_rule_needed())
        std::thread([port] { add_firewall_rule(port); }).detach();
    return launch;
}

void shutdown_sync_server(SyncServer& server, const QString& op_user) {
    server.stop();
    add_log(op_user, QStringLiteral("数据同步"), QStringLiteral("停止局域网同步服务"));
}
