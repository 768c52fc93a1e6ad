/*
 * Validates a new account's name, password and role, then inserts it with a hashed password inside
 * one transaction, returning success, a message and the new id. Every failure, whether from
 * validation, a duplicate name or a thrown exception, comes back as a false result rather than an
 * exception.
 */
#include "accounts/accounts.h"

#include "core/password_hash.h"
#include "core/database.h"
#include "core/json_text.h"

AccountResult create_account(const QString& username, const QString& password, const QString& role,
                             const std::optional<QStringList>& modules, qint64 parent_id) {
    // The trimmed name is used both for the duplicate check and for the stored row.
    const QString name = username.trimmed();
    if (name.isEmpty()) return {false, QStringLiteral("用户名不能为空"), 0};
    if (password.isEmpty()) return {false, QStringLiteral("密码不能为空"), 0};
    if (role != QStringLiteral("admin") && role != QStringLiteral("sub_user"))
        return {false, QStringLiteral("角色只能是 admin 或 sub_user"), 0};
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        // Returning here ends the transaction without committing.
        if (conn->query_one(QStringLiteral("SELECT 1 FROM sys_user WHERE username=?"), {name}))
            return {false, QStringLiteral("用户名已存在"), 0};
        // A sub-account always has a module list (possibly empty); the administrator has none.
        const QVariant module_text =
            role == QStringLiteral("sub_user")
                ? QVariant(json_dumps_list(modules.value_or(QStringList())))
                : QVariant();
        conn->exec(QStringLiteral("INSERT INTO sys_user (username, password, role, parent_id, "
                                  "enabled_modules, is_active) VALUES (?, ?, ?, ?, ?, 1)"),
                   {name, hash_password(password), role, parent_id, module_text});
        // The id is read on the same connection before the commit.
        const qint64 id = conn->last_insert_id();
        tx.commit();
        return {true, QString(), id};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what()), 0};
    }
}
