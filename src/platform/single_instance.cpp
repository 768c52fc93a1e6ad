#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// A plain Unix socket instead of QLocalServer: the hand-over is a few bytes, and leaving Qt's
// network module out keeps it (and the libraries it pulls in) off the start-up path.

namespace {
const QByteArray ACTIVATE_MESSAGE = QByteArrayLiteral("activate\n");
constexpr int HANDOVER_TIMEOUT_MS = 1500;

QString user_tag() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

#ifdef Q_OS_UNIX
bool fill_address(const QString& path, sockaddr_un* address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (size_t(encoded.size()) >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// Reads what a later copy sent and answers the activation; the connection is closed either way.
class HandoverReader : public QObject {
public:
    HandoverReader(int fd, QObject* parent, std::function<void()> activate)
        : QObject(parent), m_fd(fd), m_activate(std::move(activate)) {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { read_some(); });
    }
    ~HandoverReader() override { ::close(m_fd); }

private:
    void read_some() {
        char buffer[64];
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got > 0) m_received.append(buffer, int(got));
        const bool done = got <= 0 || m_received.contains('\n') || m_received.size() > 256;
        if (!done) return;
        m_notifier->setEnabled(false);
        if (m_received.contains("activate")) m_activate();
        deleteLater();
    }

    int m_fd;
    std::function<void()> m_activate;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_received;
};
#endif
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    // Socket paths must stay short and plain; a hash of the key keeps them so.
    const QString tag =
        QString::fromLatin1(QCryptographicHash::hash((key + QLatin1Char('|') + user_tag()).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(16));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    m_lock_path = dir + QStringLiteral("/helintong-") + tag + QStringLiteral(".lock");
    m_socket_path = dir + QStringLiteral("/helintong-") + tag + QStringLiteral(".sock");
#ifdef Q_OS_UNIX
    sockaddr_un probe;
    if (!fill_address(m_socket_path, &probe))  // a runtime folder too deep for a socket name
        m_socket_path =
            QDir::tempPath() + QStringLiteral("/helintong-") + tag + QStringLiteral(".sock");
#endif
}

SingleInstance::~SingleInstance() {
#ifdef Q_OS_UNIX
    delete m_notifier;
    if (m_listen_fd >= 0) {
        ::close(m_listen_fd);
        ::unlink(QFile::encodeName(m_socket_path).constData());
    }
    if (m_lock_fd >= 0) ::close(m_lock_fd);
#endif
}

bool SingleInstance::notify_running_copy() {
#ifdef Q_OS_UNIX
    sockaddr_un address;
    if (!fill_address(m_socket_path, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool sent = false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (rc != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        pollfd wait_for{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        if (::poll(&wait_for, 1, HANDOVER_TIMEOUT_MS) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            rc = 0;
    }
    if (rc == 0) {
        pollfd wait_for{fd, POLLOUT, 0};
        if (::poll(&wait_for, 1, HANDOVER_TIMEOUT_MS) == 1)
            sent = ::send(fd, ACTIVATE_MESSAGE.constData(), size_t(ACTIVATE_MESSAGE.size()),
                          MSG_NOSIGNAL) == ACTIVATE_MESSAGE.size();
    }
    ::close(fd);
    return sent;
#else
    return false;
#endif
}

bool SingleInstance::listen() {
#ifdef Q_OS_UNIX
    sockaddr_un address;
    if (!fill_address(m_socket_path, &address)) {
        m_error = QStringLiteral("本地套接字路径过长：") + m_socket_path;
        return false;
    }
    m_listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen_fd < 0) {
        m_error = QStringLiteral("无法创建本地套接字：") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // This copy holds the lock, so a socket file left there belongs to a crashed copy.
    ::unlink(address.sun_path);
    // Only this user may connect: the socket is created without group or other access.
    const mode_t old_mask = ::umask(0077);
    const int bound =
        ::bind(m_listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(old_mask);
    if (bound != 0 || ::listen(m_listen_fd, 8) != 0) {
        m_error = QStringLiteral("无法监听本地套接字 ") + m_socket_path + QStringLiteral("：") +
                  QString::fromLocal8Bit(strerror(errno));
        ::close(m_listen_fd);
        m_listen_fd = -1;
        return false;
    }
    if (QCoreApplication::instance()) watch_handovers();
    return true;
#else
    m_error = QStringLiteral("此系统不支持单实例检测");
    return false;
#endif
}

void SingleInstance::watch_handovers() {
#ifdef Q_OS_UNIX
    if (m_listen_fd < 0 || m_notifier) return;
    m_notifier =
        new QSocketNotifier(m_listen_fd, QSocketNotifier::Read, QCoreApplication::instance());
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { accept_pending(); });
    // A later copy that connected before this point is waiting in the queue.
    accept_pending();
#endif
}

void SingleInstance::accept_pending() {
#ifdef Q_OS_UNIX
    for (;;) {
        const int client = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        new HandoverReader(client, m_notifier, [this] { emit activation_requested(); });
    }
#endif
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
    return listen() ? Outcome::Primary : Outcome::Failed;
}
