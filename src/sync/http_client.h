#pragma once
// The HTTP client of the LAN sync: one request with its own time limits. Each call uses its
// own connection, so it is safe from any thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct HttpResponse {
    bool ok = false;  // a response arrived (whatever its status)
    int status = 0;   // HTTP status when ok
    QByteArray body;
    QString error;  // transport error text when not ok
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Sends METHOD to an "http://host:port/path?query" URL. timeout_ms limits connecting, sending
// and each read. The body is sent with content_type when it is not empty (and for POST/PUT).
HttpResponse sync_http_request(const QString& method, const QString& url,
                               const QByteArray& body = QByteArray(),
                               const HttpHeaders& headers = {}, int timeout_ms = 8000,
                               const QByteArray& content_type = "application/json");
