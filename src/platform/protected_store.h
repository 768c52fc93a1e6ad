#pragma once
// Per-user protected storage for small secrets (the remembered login password). Backends: the
// desktop's Secret Service through qtkeychain when one answers; otherwise one file per secret,
// AES-256-GCM encrypted with a key derived from the machine id and the user id, mode 0600.
// A value that cannot be read back or decrypted counts as absent. Secrets are never logged.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class ProtectedStore {
public:
    virtual ~ProtectedStore() = default;
    virtual QString backend_name() const = 0;
    virtual bool save(const QString& name, const QByteArray& secret) = 0;
    virtual std::optional<QByteArray> load(const QString& name) = 0;
    virtual bool remove(const QString& name) = 0;
};

// The encrypted-file backend; dir holds one "<name>.secret" file per secret.
std::unique_ptr<ProtectedStore> make_file_protected_store(const QString& dir);
// The Secret Service backend, or null when none answers within a short time.
std::unique_ptr<ProtectedStore> make_keychain_protected_store();

// The store used by the program: the keychain when available, else the file store in the
// per-user configuration folder "HeLinSys". Chosen once per process.
ProtectedStore& protected_store();
// Replaces the store (tests); null returns to the automatic choice.
void set_protected_store_for_tests(std::unique_ptr<ProtectedStore> store);

// The raw authenticated encryption of the file backend, exposed for tests:
// "HLT1" + 12-byte nonce + cipher text + 16-byte tag.
QByteArray seal_secret(const QByteArray& plain, const QByteArray& key);
std::optional<QByteArray> open_secret(const QByteArray& sealed, const QByteArray& key);
// The 32-byte key of this machine and user.
QByteArray machine_user_key();
