#include "sync/http_client.h"

#include <httplib.h>

#include <QUrl>

namespace {
void set_timeouts(httplib::Client& client, int timeout_ms) {
    const time_t sec = timeout_ms / 1000;
    const time_t usec = (timeout_ms % 1000) * 1000;
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
}
}  // namespace

HttpResponse sync_http_request(const QString& method, const QString& url, const QByteArray& body,
                               const HttpHeaders& headers, int timeout_ms,
                               const QByteArray& content_type) {
    HttpResponse out;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("http") || parsed.host().isEmpty()) {
        out.error = QStringLiteral("无效的地址: ") + url;
        return out;
    }
    const int port = parsed.port(80);
    if (port <= 0 || port > 65535) {
        out.error = QStringLiteral("无效的端口: ") + url;
        return out;
    }
    try {
        httplib::Client client(parsed.host().toStdString(), port);
        set_timeouts(client, timeout_ms);
        client.set_keep_alive(false);
        httplib::Headers request_headers;
        for (const auto& [name, value] : headers)
            request_headers.emplace(name.toStdString(), value.toStdString());
        QString target = parsed.path(QUrl::FullyEncoded);
        if (target.isEmpty()) target = QStringLiteral("/");
        if (parsed.hasQuery()) target += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
        const std::string path = target.toStdString();
        const std::string payload(body.constData(), size_t(body.size()));
        const std::string type = content_type.toStdString();
        const QString verb = method.toUpper();
        auto send = [&]() -> httplib::Result {
            if (verb == QStringLiteral("GET")) return client.Get(path, request_headers);
            if (verb == QStringLiteral("POST"))
                return client.Post(path, request_headers, payload, type);
            if (verb == QStringLiteral("PUT"))
                return client.Put(path, request_headers, payload, type);
            return client.Delete(path, request_headers, payload, type);
        };
        static const QStringList verbs = {QStringLiteral("GET"), QStringLiteral("POST"),
                                          QStringLiteral("PUT"), QStringLiteral("DELETE")};
        if (!verbs.contains(verb)) {
            out.error = QStringLiteral("不支持的请求方法: ") + method;
            return out;
        }
        const httplib::Result result = send();
        if (!result) {
            out.error = QString::fromStdString(httplib::to_string(result.error()));
            return out;
        }
        out.ok = true;
        out.status = result->status;
        out.body = QByteArray(result->body.data(), qsizetype(result->body.size()));
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}
