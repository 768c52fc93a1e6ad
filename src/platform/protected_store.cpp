/*
 * Keeps small secrets behind one ProtectedStore interface, either in the desktop keychain plugin
 * or in one encrypted file per name. protected_store() picks the backend once under a mutex: it
 * probes the keychain first and falls back to a FileStore in the per-user config folder. The file
 * backend seals each secret with AES-256-GCM under a key derived from the machine id and the user
 * id, and checks every name with valid_name before it becomes a file name.
 */
#include "platform/protected_store.h"

#include "core/console.h"
#include "core/crypto.h"
#include "core/program_plugin.h"
#include "platform/keychain_backend.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QByteArray MAGIC = QByteArrayLiteral("HLT1");
const QString KEYCHAIN_SERVICE = QStringLiteral("HeLinSys");
const QString PROBE_KEY = QStringLiteral("probe");

// Accepts 1 to 64 ASCII letters, digits, '_' or '-', so a name cannot carry '/' or '.' into the
// path; e.g. "login-pw" passes, while "a/b" or a 65-character name fails.
bool valid_name(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') &&
            c != QLatin1Char('-'))
            return false;
    return true;
}

class FileStore : public ProtectedStore {
public:
    explicit FileStore(QString dir) : m_dir(std::move(dir)) {}
    QString backend_name() const override { return QStringLiteral("file"); }

    bool save(const QString& name, const QByteArray& secret) override {
        if (!valid_name(name) || !QDir().mkpath(m_dir)) return false;
        // The folder is narrowed to owner access on every save, also when it already existed.
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray sealed = seal_secret(secret, machine_user_key());
        if (sealed.isEmpty()) return false;
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // the old secret in place.
        QSaveFile file(path(name));
        if (!file.open(QIODevice::WriteOnly)) return false;
        // Restrict before any byte is written.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(sealed);
        return file.commit();
    }

    std::optional<QByteArray> load(const QString& name) override {
        if (!valid_name(name)) return std::nullopt;
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        // The result of open_secret passes straight through, so whatever fails to open counts as
        // absent.
        return open_secret(file.readAll(), machine_user_key());
    }

    bool remove(const QString& name) override {
        if (!valid_name(name)) return false;
        // Removing an absent secret counts as success, so remove can be repeated.
        return !QFile::exists(path(name)) || QFile::remove(path(name));
    }

private:
    QString path(const QString& name) const { return m_dir + QLatin1Char('/') + name + ".secret"; }
    QString m_dir;
};

// The Secret Service plugin, loaded when the keychain is first asked.
KeychainPlugin* keychain_plugin() {
    // Loaded at most once per process; a null result is kept as well, so a missing plugin is not
    // searched for again.
    static KeychainPlugin* const plugin =
        program_plugin<KeychainPlugin>(QStringLiteral("hlt_keychain"));
    return plugin;
}

class KeychainStore : public ProtectedStore {
public:
    explicit KeychainStore(KeychainPlugin* keychain) : m_keychain(keychain) {}
    QString backend_name() const override { return QStringLiteral("keychain"); }

    bool save(const QString& name, const QByteArray& secret) override {
        // run takes a writable buffer, hence the copy of the secret.
        QByteArray data = secret;
        return m_keychain->run(KeychainOp::Write, KEYCHAIN_SERVICE, name, &data, 5000) ==
               KeychainOutcome::Done;
    }

    std::optional<QByteArray> load(const QString& name) override {
        QByteArray data;
        if (m_keychain->run(KeychainOp::Read, KEYCHAIN_SERVICE, name, &data, 5000) !=
            KeychainOutcome::Done)
            return std::nullopt;
        return data;
    }

    bool remove(const QString& name) override {
        QByteArray none;
        const KeychainOutcome outcome =
            m_keychain->run(KeychainOp::Delete, KEYCHAIN_SERVICE, name, &none, 5000);
        // Deleting a name the keychain does not have counts as done.
        return outcome == KeychainOutcome::Done || outcome == KeychainOutcome::NotFound;
    }

private:
    KeychainPlugin* m_keychain;
};

QMutex g_store_mutex;
std::unique_ptr<ProtectedStore> g_store;
}  // namespace

QByteArray machine_user_key() {
    QByteArray machine;
    // The first non-empty id from these two files wins; QSysInfo's id is the fallback.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            machine = file.readAll().trimmed();
            if (!machine.isEmpty()) break;
        }
    }
    if (machine.isEmpty()) machine = QSysInfo::machineUniqueId();
#ifdef Q_OS_UNIX
    const QByteArray user = QByteArray::number(qulonglong(::getuid()));
#else
    const QByteArray user = qgetenv("USERNAME");
#endif
    // The user id goes into the HMAC input, so two users on one machine get different keys.
    const QByteArray info = QByteArrayLiteral("helintong protected store v1|uid=") + user;
    return hmac_sha256(machine, info);
}

QByteArray seal_secret(const QByteArray& plain, const QByteArray& key) {
    try {
        // A fresh random nonce for each seal; it is stored in the clear because open_secret needs
        // it.
        const QByteArray nonce = random_bytes(AES_GCM_NONCE_BYTES);
        const QByteArray cipher = aes256_gcm_seal(key, nonce, plain);
        if (cipher.isEmpty()) return {};
        // Layout: the MAGIC prefix, AES_GCM_NONCE_BYTES of nonce, then whatever aes256_gcm_seal
        // returned.
        return MAGIC + nonce + cipher;
    } catch (const CryptoError&) {
        return {};
    }
}

std::optional<QByteArray> open_secret(const QByteArray& sealed, const QByteArray& key) {
    if (!sealed.startsWith(MAGIC)) return std::nullopt;
    // mid() past the end yields a shorter or empty array, so a truncated input reaches
    // aes256_gcm_open with a short nonce or an empty cipher text instead of reading out of range.
    return aes256_gcm_open(key, sealed.mid(MAGIC.size(), AES_GCM_NONCE_BYTES),
                           sealed.mid(MAGIC.size() + AES_GCM_NONCE_BYTES));
}

std::unique_ptr<ProtectedStore> make_file_protected_store(const QString& dir) {
    return std::make_unique<FileStore>(dir);
}

std::unique_ptr<ProtectedStore> make_keychain_protected_store() {
    // Without a session bus there is no Secret Service to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    KeychainPlugin* const keychain = keychain_plugin();
    if (!keychain) return nullptr;
    QByteArray none;
    const KeychainOutcome probe =
        keychain->run(KeychainOp::Read, KEYCHAIN_SERVICE, PROBE_KEY, &none, 2000);
    // The probe key need not exist, so NotFound is fine; any other outcome means the keychain gave
    // no usable answer and the caller falls back to files.
    if (probe != KeychainOutcome::Done && probe != KeychainOutcome::NotFound) return nullptr;
    return std::make_unique<KeychainStore>(keychain);
}

ProtectedStore& protected_store() {
    QMutexLocker lock(&g_store_mutex);
    if (!g_store) {
        // Only the first call chooses; later calls get the same store until
        // set_protected_store_for_tests replaces it.
        g_store = make_keychain_protected_store();
        if (!g_store) {
            const QString dir =
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/HeLinSys");
            g_store = make_file_protected_store(dir);
        }
        console_print(QStringLiteral("[安全存储] 使用 ") + g_store->backend_name());
    }
    return *g_store;
}

void set_protected_store_for_tests(std::unique_ptr<ProtectedStore> store) {
    QMutexLocker lock(&g_store_mutex);
    g_store = std::move(store);
}
