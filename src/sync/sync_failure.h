#pragma once
// What the clerk is told when a request to the master fails: one text per cause, from the
// answer's status or from the system's reason for a connection that failed.
#include "sync/http_client.h"

#include <QString>

// Empty when the request was answered with a 2xx status.
QString sync_failure_text(const HttpResponse& response);
