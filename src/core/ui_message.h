#pragma once
// One message a dialog shows, decided by core code and shown by the prompts service.

#include <QString>

struct UiMessage {
    QString kind;  // "info", "warning" or "error"
    QString title;
    QString text;
    bool empty() const { return kind.isEmpty(); }
};

// An action's outcome together with the message that reports it (success or failure).
struct UiResult {
    bool ok = false;
    UiMessage message;
};
