#include "platform/protected_store.h"

#include "core/console.h"
#include "core/program_module.h"
#include "platform/keychain_backend.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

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
constexpr int NONCE_BYTES = 12;
constexpr int TAG_BYTES = 16;
const QString KEYCHAIN_SERVICE = QStringLiteral("HeLinSys");
const QString PROBE_KEY = QStringLiteral("probe");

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
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray sealed = seal_secret(secret, machine_user_key());
        if (sealed.isEmpty()) return false;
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
        return open_secret(file.readAll(), machine_user_key());
    }

    bool remove(const QString& name) override {
        if (!valid_name(name)) return false;
        return !QFile::exists(path(name)) || QFile::remove(path(name));
    }

private:
    QString path(const QString& name) const { return m_dir + QLatin1Char('/') + name + ".secret"; }
    QString m_dir;
};

// The Secret Service module, loaded when the keychain is first asked.
KeychainRun keychain_module() {
    static const auto function = reinterpret_cast<KeychainRun>(
        program_module_function(QStringLiteral("hlt_keychain"), "hlt_keychain_run"));
    return function;
}

class KeychainStore : public ProtectedStore {
public:
    explicit KeychainStore(KeychainRun run) : m_run(run) {}
    QString backend_name() const override { return QStringLiteral("keychain"); }

    bool save(const QString& name, const QByteArray& secret) override {
        QByteArray data = secret;
        return m_run(KeychainOp::Write, &KEYCHAIN_SERVICE, &name, &data, 5000) ==
               KeychainOutcome::Done;
    }

    std::optional<QByteArray> load(const QString& name) override {
        QByteArray data;
        if (m_run(KeychainOp::Read, &KEYCHAIN_SERVICE, &name, &data, 5000) != KeychainOutcome::Done)
            return std::nullopt;
        return data;
    }

    bool remove(const QString& name) override {
        QByteArray none;
        const KeychainOutcome outcome =
            m_run(KeychainOp::Delete, &KEYCHAIN_SERVICE, &name, &none, 5000);
        return outcome == KeychainOutcome::Done || outcome == KeychainOutcome::NotFound;
    }

private:
    KeychainRun m_run;
};

QMutex g_store_mutex;
std::unique_ptr<ProtectedStore> g_store;
}  // namespace

QByteArray machine_user_key() {
    QByteArray machine;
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
    const QByteArray info = QByteArrayLiteral("helintong protected store v1|uid=") + user;
    QByteArray key(32, '\0');
    unsigned int length = 0;
    HMAC(EVP_sha256(), machine.constData(), int(machine.size()),
         reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()),
         reinterpret_cast<unsigned char*>(key.data()), &length);
    return key;
}

QByteArray seal_secret(const QByteArray& plain, const QByteArray& key) {
    if (key.size() != 32) return {};
    QByteArray nonce(NONCE_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NONCE_BYTES) != 1) return {};
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(TAG_BYTES, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()),
                                  reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                                 reinterpret_cast<const unsigned char*>(plain.constData()),
                                 int(plain.size())) == 1;
    int tail = 0;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + len,
                                   &tail) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TAG_BYTES, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    return MAGIC + nonce + cipher + tag;
}

std::optional<QByteArray> open_secret(const QByteArray& sealed, const QByteArray& key) {
    if (key.size() != 32 || !sealed.startsWith(MAGIC) ||
        sealed.size() < MAGIC.size() + NONCE_BYTES + TAG_BYTES)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(MAGIC.size(), NONCE_BYTES);
    const QByteArray cipher = sealed.mid(MAGIC.size() + NONCE_BYTES,
                                         sealed.size() - MAGIC.size() - NONCE_BYTES - TAG_BYTES);
    QByteArray tag = sealed.right(TAG_BYTES);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()),
                                  reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                 reinterpret_cast<const unsigned char*>(cipher.constData()),
                                 int(cipher.size())) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag.data()) == 1;
    int tail = 0;
    ok = ok &&
         EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return plain;
}

std::unique_ptr<ProtectedStore> make_file_protected_store(const QString& dir) {
    return std::make_unique<FileStore>(dir);
}

std::unique_ptr<ProtectedStore> make_keychain_protected_store() {
    // Without a session bus there is no Secret Service to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    const KeychainRun run = keychain_module();
    if (!run) return nullptr;
    QByteArray none;
    const KeychainOutcome probe = run(KeychainOp::Read, &KEYCHAIN_SERVICE, &PROBE_KEY, &none, 2000);
    if (probe != KeychainOutcome::Done && probe != KeychainOutcome::NotFound) return nullptr;
    return std::make_unique<KeychainStore>(run);
}

ProtectedStore& protected_store() {
    QMutexLocker lock(&g_store_mutex);
    if (!g_store) {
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
