#pragma once
// One running copy per user session. The first copy holds an advisory lock on a file in the
// user's runtime folder and listens on a local socket beside it; a later copy finds the lock
// taken, asks the first one to show its window and leaves. The lock ends with the process, so a
// crashed copy never blocks the next start.

#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // key names the instance slot; the user id is added so that two users of one machine
    // each get their own copy.
    explicit SingleInstance(const QString& key = QStringLiteral("禾邻通"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome { Primary, Secondary, Failed };
    // Takes the slot. Primary: this process is the first copy and now listens for hand-overs.
    // Secondary: another copy runs and was asked to come forward. Failed: the test itself did
    // not work (error_text says why); the caller goes on as if it were the first copy.
    // May run before the application object exists; the hand-over requests are then watched
    // from watch_handovers() on, called once the application exists (they wait until then).
    Outcome acquire();
    void watch_handovers();
    QString error_text() const { return m_error; }
    // The local socket the first copy listens on.
    QString socket_path() const { return m_socket_path; }

signals:
    // A later copy asked this one to restore and raise its window.
    void activation_requested();

private:
    bool notify_running_copy();
    bool listen();
    void accept_pending();

    QString m_socket_path;
    QString m_lock_path;
    QString m_error;
    int m_lock_fd = -1;
    int m_listen_fd = -1;
    // Owned by the application object, which may end before this one.
    QPointer<QSocketNotifier> m_notifier;
};
