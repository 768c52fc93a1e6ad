#pragma once
// The HTTP client of the LAN sync: one request with its own time limits. Each call uses its
// own connection, so it is safe from any thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Where a request without an answer failed: reaching the peer, or reading its answer (which
// also covers an answer cut off in the middle).
enum class HttpStage { Connect, Exchange };

struct HttpResponse {
    bool ok = false;  // a response arrived (whatever its status)
    int status = 0;   // HTTP status when ok
    QByteArray body;
    HttpHeaders headers;  // of the answer, as received
    QString error;  // transport error text when not ok: the system's reason where known
    HttpStage stage = HttpStage::Connect;
    bool timed_out = false;  // not ok because a time limit ran out

    // First value of an answer header, the name compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};


// Sends METHOD to an "http://host:port/path?query" URL. timeout_ms limits connecting, sending
// and each read. The body is sent with content_type when it is not empty (and for POST/PUT).
HttpResponse sync_http_request(const QString& method, const QString& url,
                               const QByteArray& body = QByteArray(),
                               const HttpHeaders& headers = {}, int timeout_ms = 8000,
                               const QByteArray& content_type = "application/json");
