#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QByteArray ACTIVATE_MESSAGE = QByteArrayLiteral("activate\n");

QString user_tag() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    // Socket names must stay short and plain; a hash of the key keeps them so.
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash((key + QLatin1Char('|') + user_tag()).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    m_server_name = QStringLiteral("helintong-") + tag;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    m_lock_path = dir + QStringLiteral("/helintong-") + tag + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

bool SingleInstance::notify_running_copy() {
    QLocalSocket socket;
    socket.connectToServer(m_server_name);
    if (!socket.waitForConnected(1500)) return false;
    socket.write(ACTIVATE_MESSAGE);
    socket.waitForBytesWritten(1500);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Outcome SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(m_lock_path);
    // A lock left by a crashed copy is taken over at once (QLockFile checks the process id).
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(200)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            // Another copy holds the lock: hand over to it. If it does not answer (it is still
            // starting), it will come forward on its own; either way this copy leaves.
            notify_running_copy();
            return Outcome::Secondary;
        }
        m_error = QStringLiteral("无法创建锁文件 ") + m_lock_path;
        return Outcome::Failed;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_server_name);  // a socket file left by a crashed copy
    if (!m_server->listen(m_server_name)) {
        m_error = m_server->errorString();
        return Outcome::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate")) emit activation_requested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return Outcome::Primary;
}
