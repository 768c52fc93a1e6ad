/*
 * Checks a URL and a method, builds an HttpCall from them and hands it to http_send, which fills
 * the response. A rejected URL, port or method returns at once with ok false and only error set.
 * header() is a linear, case-blind lookup over the received headers.
 */
#include "sync/http_client.h"

#include "sync/http_transport.h"

#include <QUrl>

QByteArray HttpResponse::header(const QByteArray& name) const {
    // Headers are scanned in received order, so a repeated header gives only its first value.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

HttpResponse sync_http_request(const QString& method, const QString& url, const QByteArray& body,
                               const HttpHeaders& headers, int timeout_ms,
                               const QByteArray& content_type) {
    HttpResponse out;
    const QUrl parsed(url, QUrl::StrictMode);
    // Only plain http with a host is accepted; an https URL ends here with an error.
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("http") || parsed.host().isEmpty()) {
        out.error = QStringLiteral("无效的地址: ") + url;
        return out;
    }
    const int port = parsed.port(80);
    if (port <= 0 || port > 65535) {
        out.error = QStringLiteral("无效的端口: ") + url;
        return out;
    }
    // The method is upper-cased, so "get" is sent as GET, while the error text quotes the method
    // as given.
    const QString verb = method.toUpper();
    static const QStringList verbs = {QStringLiteral("GET"), QStringLiteral("POST"),
                                      QStringLiteral("PUT"), QStringLiteral("DELETE")};
    if (!verbs.contains(verb)) {
        out.error = QStringLiteral("不支持的请求方法: ") + method;
        return out;
    }
    HttpCall call;
    call.host = parsed.host();
    call.port = port;
    call.verb = verb;
    call.target = parsed.path(QUrl::FullyEncoded);
    if (call.target.isEmpty()) call.target = QStringLiteral("/");
    if (parsed.hasQuery()) call.target += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
    call.headers = headers;
    call.body = body;
    call.content_type = content_type;
    call.timeout_ms = timeout_ms;
    http_send(call, &out);
    return out;
}
