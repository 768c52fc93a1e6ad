#pragma once
// The logged-in user name. Starts as "admin"; the main window sets it after login and after
// the user renames the account. Read from several threads, hence the lock.

#include <QMutex>
#include <QString>

class CurrentUser {
public:
    QString get() const {
        QMutexLocker lock(&m_mutex);
        return m_name;
    }
    void set(const QString& name) {
        QMutexLocker lock(&m_mutex);
        m_name = name;
    }

private:
    mutable QMutex m_mutex;
    QString m_name = QStringLiteral("admin");
};

extern CurrentUser CURRENT_USER;
