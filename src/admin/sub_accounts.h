#pragma once
// The sub-accounts of sys_user as the administrator manages them: listing, adding, editing the
// module list and password, enabling, disabling and deleting. Every change is committed and
// logged with type "子账号管理"; the page and the command-line tool call these same functions.

#include "core/ui_message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct AccountRow {
    qint64 id = 0;
    QString username;
    QString role;  // "admin" or "sub_user"
    bool active = true;
    // The stored module list; empty when there is none or it is not a JSON list.
    QStringList modules;
};

// Every account ordered by id; only the sub-accounts when `sub_accounts_only`. Empty on a read
// failure (printed).
QList<AccountRow> list_accounts(bool sub_accounts_only);
std::optional<AccountRow> find_account(const QString& username);

// The names a sub-account may be granted, in the order the list is stored: the registry
// modules in registry order, then "自定义表单".
QStringList grantable_modules();
// The granted names in stored order; an unknown name is refused with its name in the message.
std::optional<QStringList> ordered_grants(const QStringList& names, QString* unknown = nullptr);

// A new active sub-account created by the administrator `parent_id`.
UiResult add_sub_account(const QString& username, const QString& password,
                         const QStringList& modules, qint64 parent_id, const QString& op_user);
// Stores the module list (kept when none is given), and the password's hash when `password`
// is not blank.
UiResult edit_sub_account(qint64 id, const std::optional<QStringList>& modules,
                          const QString& password, const QString& op_user);
UiResult set_sub_account_active(qint64 id, bool active, const QString& op_user);
UiResult delete_sub_account(qint64 id, const QString& op_user);
