#pragma once
// The call between the protected store and its Secret Service plugin (qtkeychain), which is
// loaded only when a session bus exists and a secret is first needed.

#include <QByteArray>
#include <QString>
#include <QtPlugin>

enum class KeychainOp { Read = 0, Write = 1, Delete = 2 };
enum class KeychainOutcome { Done = 0, NotFound = 1, Failed = 2, TimedOut = 3 };

class KeychainPlugin {
public:
    virtual ~KeychainPlugin() = default;
    // One job on service/key, finished or abandoned after timeout_ms; data carries the secret
    // in (write) or out (read).
    virtual KeychainOutcome run(KeychainOp op, const QString& service, const QString& key,
                                QByteArray* data, int timeout_ms) = 0;
};

#define HLT_KEYCHAIN_PLUGIN_IID "org.helintong.Keychain/1"
Q_DECLARE_INTERFACE(KeychainPlugin, HLT_KEYCHAIN_PLUGIN_IID)
