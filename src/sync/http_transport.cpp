#include "sync/http_transport.h"

#include <httplib.h>

namespace {
void set_timeouts(httplib::Client& client, int timeout_ms) {
    const time_t sec = timeout_ms / 1000;
    const time_t usec = (timeout_ms % 1000) * 1000;
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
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
        const httplib::Result result = send();
        if (!result) {
            out->error = QString::fromStdString(httplib::to_string(result.error()));
            return;
        }
        out->ok = true;
        out->status = result->status;
        out->body = QByteArray(result->body.data(), qsizetype(result->body.size()));
    } catch (const std::exception& e) {
        out->error = QString::fromUtf8(e.what());
    }
}
