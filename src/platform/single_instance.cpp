#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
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
    const QString tag =
        QString::fromLatin1(QCryptographicHash::hash((key + QLatin1Char('|') + user_tag()).toUtf8(),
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
#ifdef Q_OS_UNIX
    if (m_lock_fd >= 0) ::close(m_lock_fd);
#endif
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
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(m_lock_path);
    m_lock_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock_fd < 0) {
        m_error = QStringLiteral("无法创建锁文件 ") + m_lock_path;
        return Outcome::Failed;
    }
    if (::flock(m_lock_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
        if (errno != EWOULDBLOCK) {
            m_error = QStringLiteral("无法锁定 ") + m_lock_path;
            return Outcome::Failed;
        }
        // Another copy holds the lock: hand over to it. If it does not answer yet (it is still
        // starting), it comes forward on its own; either way this copy leaves.
        notify_running_copy();
        return Outcome::Secondary;
    }
#endif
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
