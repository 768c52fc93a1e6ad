// The Secret Service side of the protected store, built as a plugin (see keychain_backend.h):
// qtkeychain is not loaded by program starts that never touch a stored secret.
#include "platform/keychain_backend.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QTimer>

class SecretServiceKeychain : public QObject, public KeychainPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HLT_KEYCHAIN_PLUGIN_IID)
    Q_INTERFACES(KeychainPlugin)

public:
    KeychainOutcome run(KeychainOp op, const QString& service, const QString& key, QByteArray* data,
                        int timeout_ms) override;
};

// Runs one keychain job to its end or to the time limit in a local event loop. The job deletes
// itself when done, so one abandoned at the limit cannot touch freed state later.
KeychainOutcome SecretServiceKeychain::run(KeychainOp op, const QString& service,
                                           const QString& key, QByteArray* data, int timeout_ms) {
    QKeychain::Job* job = nullptr;
    switch (op) {
        case KeychainOp::Read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case KeychainOp::Write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setBinaryData(*data);
            job = write;
            break;
        }
        case KeychainOp::Delete:
            job = new QKeychain::DeletePasswordJob(service);
            break;
    }
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            *data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) loop.exec();
    if (!finished) return KeychainOutcome::TimedOut;
    if (error == QKeychain::NoError) return KeychainOutcome::Done;
    if (error == QKeychain::EntryNotFound) return KeychainOutcome::NotFound;
    return KeychainOutcome::Failed;
}

#include "keychain_backend.moc"
