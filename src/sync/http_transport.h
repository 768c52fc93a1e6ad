#pragma once
// The call between the HTTP client and its transport module (cpp-httplib with OpenSSL), which
// is loaded on the first request so that neither library is loaded by every program start.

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

// Exported by the module as extern "C" "hlt_http_send".
using HttpSend = void (*)(const HttpCall*, HttpResponse*);
