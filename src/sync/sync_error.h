#pragma once
// The one error a sync route raises. Its kind alone decides the HTTP status, in
// sync_error_response (sync_handler.cpp); the message is Chinese text for the peer's user.
#include <QString>
#include <stdexcept>

struct SyncError : std::runtime_error {
    enum class Kind {
        BadRequest,      // 400: unreadable or incomplete request
        Unauthorized,    // 401: no valid sync key or token
        Forbidden,       // 403: a table or path the peer may not reach
        NotFound,        // 404
        TooLarge,        // 413: the body exceeds the route's cap
        NotImplemented,  // 501: a method the protocol does not use
        Internal,        // 500: our failure (database, disk)
    };
    // The body shapes peers read: {"error": ...}, {"success": false, "error": ...}, or the
    // message as plain text.
    enum class Shape { Error, Failure, Text };

    SyncError(Kind kind, const QString& message, Shape shape = Shape::Error)
        : std::runtime_error(message.toStdString()), kind(kind), message(message), shape(shape) {}

    Kind kind;
    QString message;
    Shape shape;
};
