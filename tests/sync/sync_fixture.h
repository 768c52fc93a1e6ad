#pragma once
// A sync server on 127.0.0.1 over a throw-away data folder and program folder, and a real
// HTTP client for it.
#include "core/database.h"
#include "core/schema.h"
#include "support/test_env.h"
#include "sync/sync_protocol.h"
#include "sync/sync_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

// A port the system reports free now, for a server that must be told its port (another
// process); a server of this process takes port 0 instead and reads the port it got.
inline int system_chosen_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

struct SyncFixture {
    TestDataDir env;
    QTemporaryDir program_dir;
    SyncServer server;
    int port = 0;
    QString secret;
    QString token;

    SyncFixture() {
        init_db();
        secret = get_sync_secret();
        token = sync_token_for(secret);
        const SyncStartResult started =
            server.start(QStringLiteral("127.0.0.1"), 0, files_dir());
        if (!started.ok) qWarning("server did not start: %s", qPrintable(started.error_text));
        port = server.port();
    }

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_connection_timeout(2, 0);
        c->set_read_timeout(10, 0);
        return c;
    }
    httplib::Headers key_headers() const { return {{"X-Sync-Key", secret.toStdString()}}; }
    QString files_dir() const { return program_dir.path() + QStringLiteral("/custom_form_files"); }
};

inline QJsonObject json_of(const httplib::Result& result) {
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()
                  : QJsonObject();
}

inline QString error_of(const httplib::Result& result) {
    return json_of(result).value("error").toString();
}

// A plain TCP peer of 127.0.0.1:PORT, for what an HTTP client would not send.
class RawPeer {
public:
    explicit RawPeer(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(m_fd); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return m_connected; }
    // False once the server has closed the connection.
    bool send(const std::string& bytes) {
        return m_connected &&
               ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Whatever comes back until the server closes the connection or WAIT_MS pass without a
    // byte; closed() then tells which of the two ended it.
    std::string read_until_closed(int wait_ms) {
        timeval timeout{wait_ms / 1000, (wait_ms % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string answer;
        char buffer[4096];
        ssize_t n = -1;
        while (m_connected && (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(n));
        m_closed = m_connected && n == 0;
        return answer;
    }
    bool closed() const { return m_closed; }

private:
    int m_fd;
    bool m_connected = false;
    bool m_closed = false;
};

// A peer that connects at once and then, on a thread of its own, sends TEXT one byte at a time
// (from the start again at its end), after each byte waiting STEP_MS for the server to close
// the connection. It stops when cut off, or when it goes out of scope.
class Trickler {
public:
    Trickler(int port, const std::string& text, int step_ms) : m_peer(port) {
        m_thread = std::thread([this, text, step_ms] {
            for (size_t i = 0; !m_stop; i = (i + 1) % text.size()) {
                if (!m_peer.send(text.substr(i, 1))) break;
                m_peer.read_until_closed(step_ms);
                if (m_peer.closed()) break;
            }
            m_cut = !m_stop;
        });
    }
    ~Trickler() {
        m_stop = true;
        m_thread.join();
    }
    Trickler(const Trickler&) = delete;
    Trickler& operator=(const Trickler&) = delete;

    bool connected() const { return m_peer.connected(); }
    // True once the server has cut the peer off.
    bool cut() const { return m_cut; }

private:
    RawPeer m_peer;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

// Sends RAW on a plain socket and returns whatever comes back before the server closes.
inline std::string raw_exchange(int port, const std::string& raw, int wait_ms = 8000) {
    RawPeer peer(port);
    if (!peer.send(raw)) return std::string();
    return peer.read_until_closed(wait_ms);
}

