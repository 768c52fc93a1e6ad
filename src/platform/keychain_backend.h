#pragma once
// The call between the protected store and its Secret Service module (qtkeychain), which is
// loaded only when a session bus exists and a secret is first needed.

#include <QByteArray>
#include <QString>

enum class KeychainOp { Read = 0, Write = 1, Delete = 2 };
enum class KeychainOutcome { Done = 0, NotFound = 1, Failed = 2, TimedOut = 3 };

// Exported by the module as extern "C" "hlt_keychain_run": one job on service/key, finished
// or abandoned after timeout_ms; data carries the secret in (write) or out (read).
using KeychainRun = KeychainOutcome (*)(KeychainOp op, const QString* service, const QString* key,
                                        QByteArray* data, int timeout_ms);
