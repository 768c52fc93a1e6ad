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
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A free port in a range other tests on this machine are unlikely to use at the same time.
inline int free_test_port() {
    const int base = 20000 + int(QRandomGenerator::global()->bounded(30000));
    return find_available_port(base, 50).value_or(0);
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
        port = free_test_port();
        const SyncStartResult started =
            server.start(QStringLiteral("127.0.0.1"), port, program_dir.path());
        if (!started.ok) qWarning("server did not start: %s", qPrintable(started.error_text));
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

// Sends RAW on a plain socket and returns whatever comes back before the server closes.
inline std::string raw_exchange(int port, const std::string& raw, int wait_ms = 8000) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::string();
    }
    timeval timeout{wait_ms / 1000, (wait_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    ::close(fd);
    return answer;
}

