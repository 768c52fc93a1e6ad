#include "sync/http_transport.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {
void set_timeouts(httplib::Client& client, int timeout_ms) {
    const time_t sec = timeout_ms / 1000;
    const time_t usec = (timeout_ms % 1000) * 1000;
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
}

// cpp-httplib says only "Connection" when a peer cannot be reached. The clerk needs to know
// whether the name did not resolve, nobody listens on the port, the route is missing or the
// wait ran out, so the failed connection is tried once more on a plain socket for the
// system's own reason ("Connection refused", "No route to host", ...).
void diagnose_connect(const HttpCall& call, HttpResponse* out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(call.port);
    const int resolved = ::getaddrinfo(call.host.toStdString().c_str(), port.c_str(), &hints, &found);
    if (resolved != 0 || !found) {
        out->error = QString::fromUtf8(::gai_strerror(resolved != 0 ? resolved : EAI_NONAME));
        return;
    }
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK, 0);
    int code = 0;
    if (fd < 0) {
        code = errno;
    } else if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        code = errno;
        if (code == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, call.timeout_ms);
            if (ready == 0) {
                code = ETIMEDOUT;
            } else {
                socklen_t length = sizeof code;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length);
            }
        }
    }
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    out->timed_out = code == ETIMEDOUT;
    // A peer that accepts now but did not before counts as a refusal that went away.
    out->error = QString::fromUtf8(std::strerror(code != 0 ? code : ECONNREFUSED));
}
}  // namespace

void http_send(const HttpCall& call, HttpResponse* out) {
    try {
        httplib::Client client(call.host.toStdString(), call.port);
        set_timeouts(client, call.timeout_ms);
        client.set_keep_alive(false);
        httplib::Headers request_headers;
        for (const auto& [name, value] : call.headers)
            request_headers.emplace(name.toStdString(), value.toStdString());
        const std::string path = call.target.toStdString();
        const std::string payload(call.body.constData(), size_t(call.body.size()));
        const std::string type = call.content_type.toStdString();
        auto send = [&]() -> httplib::Result {
            if (call.verb == QStringLiteral("GET")) return client.Get(path, request_headers);
            if (call.verb == QStringLiteral("POST"))
                return client.Post(path, request_headers, payload, type);
            if (call.verb == QStringLiteral("PUT"))
                return client.Put(path, request_headers, payload, type);
            return client.Delete(path, request_headers, payload, type);
        };
        QElapsedTimer clock;
        clock.start();
        const httplib::Result result = send();
        if (!result) {
            const httplib::Error error = result.error();
            if (error == httplib::Error::Connection || error == httplib::Error::ConnectionTimeout) {
                out->stage = HttpStage::Connect;
                diagnose_connect(call, out);
                return;
            }
            out->stage = HttpStage::Exchange;
            // A read or write that failed only after the whole time limit waited in vain; an
            // earlier failure is the peer closing or resetting the connection.
            out->timed_out = clock.elapsed() >= qint64(call.timeout_ms) * 9 / 10;
            out->error = out->timed_out ? QString::fromUtf8(std::strerror(ETIMEDOUT))
                                        : QString::fromUtf8(std::strerror(ECONNRESET));
            return;
        }
        out->ok = true;
        out->status = result->status;
        out->body = QByteArray(result->body.data(), qsizetype(result->body.size()));
        for (const auto& [name, value] : result->headers)
            out->headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    } catch (const std::exception& e) {
        out->stage = HttpStage::Exchange;
        out->error = QString::fromUtf8(e.what());
    }
}
