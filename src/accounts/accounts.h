#pragma once
// Account records of sys_user.

#include <QString>
#include <QStringList>
#include <optional>

struct AccountResult {
    bool ok = false;
    QString message;
    qint64 id = 0;
};

// Creates an account with a hashed password. role is "admin" or "sub_user"; a sub-account
// carries its module list (stored as JSON text), the administrator none. An existing user name
// is refused.
AccountResult create_account(const QString& username, const QString& password, const QString& role,
                             const std::optional<QStringList>& modules = std::nullopt,
                             qint64 parent_id = 0);
