#pragma once
// The HTTP client's transport: cpp-httplib kept out of the client's header.

#include "sync/http_client.h"

struct HttpCall {
    QString host;
    int port = 80;
    QString verb;    // GET, POST, PUT or DELETE
    QString target;  // path and query, encoded
    HttpHeaders headers;
    QByteArray body;
    QByteArray content_type;
    int timeout_ms = 8000;
};

// Sends the request and fills out: the status and body, or the transport error.
void http_send(const HttpCall& call, HttpResponse* out);
