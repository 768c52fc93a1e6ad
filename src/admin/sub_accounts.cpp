/*
 * Reads and changes sys_user rows for the administrator's sub-account tools. Each public function
 * opens its own connection with open_db and catches exceptions, printing them on reads and
 * returning them as failures on writes. Edit, toggle and delete first pass through sub_account, so
 * only rows with role sub_user are changed here. Module lists are validated against
 * grantable_modules, reordered into registry order and stored as JSON, and add_log is called only
 * after a change has gone through.
 */
#include "admin/sub_accounts.h"

#include "accounts/accounts.h"
#include "core/console.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "core/password_hash.h"

namespace {
const QString LOG_TYPE = QStringLiteral("子账号管理");
const QString CUSTOM_FORMS = QStringLiteral("自定义表单");

// A UiResult is built as {ok, {level, title, text}}: success gives level info, failure gives level
// error with the caller's title, and refusal gives a warning titled "提示" for bad input.
UiResult success(const QString& text) {
    return {true, {QStringLiteral("info"), QStringLiteral("成功"), text}};
}
UiResult failure(const QString& title, const QString& text) {
    return {false, {QStringLiteral("error"), title, text}};
}
UiResult refusal(const QString& text) {
    return {false, {QStringLiteral("warning"), QStringLiteral("提示"), text}};
}

// The column indexes follow SELECT_ACCOUNT's order: id, username, role, is_active,
// enabled_modules. Only is_active equal to 1 counts as active, and a null or non-list module
// column leaves the list empty.
AccountRow account_of(const DbRow& row) {
    AccountRow account;
    account.id = row[0].toLongLong();
    account.username = row.text(1);
    account.role = row.text(2);
    account.active = row[3].toInt() == 1;
    if (!row[4].isNull()) account.modules = json_loads_list(row.text(4)).value_or(QStringList());
    return account;
}

// The trailing space lets WHERE and ORDER BY clauses be appended directly.
const QString SELECT_ACCOUNT =
    QStringLiteral("SELECT id, username, role, is_active, enabled_modules FROM sys_user ");

// The sub-account row of `id`, or the refusal to show.
std::optional<AccountRow> sub_account(SqliteConnection& conn, qint64 id, UiResult* refused) {
    // A missing id and an id belonging to a non-sub_user account give the same refusal.
    if (const auto row = conn.query_one(SELECT_ACCOUNT + QStringLiteral("WHERE id=?"), {id})) {
        AccountRow account = account_of(*row);
        if (account.role == QStringLiteral("sub_user")) return account;
    }
    *refused = refusal(QStringLiteral("请先选择一个子账号"));
    return std::nullopt;
}

QString quoted(const QString& name) {
    return QStringLiteral("「") + name + QStringLiteral("」");
}
}  // namespace

QList<AccountRow> list_accounts(bool sub_accounts_only) {
    QList<AccountRow> out;
    try {
        auto conn = open_db();
        // Without the flag there is no WHERE clause, so administrator rows are listed too.
        const QString where =
            sub_accounts_only ? QStringLiteral("WHERE role='sub_user' ") : QString();
        for (const DbRow& row : conn->query(SELECT_ACCOUNT + where + QStringLiteral("ORDER BY id")))
            out << account_of(row);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[子账号] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return out;
}

std::optional<AccountRow> find_account(const QString& username) {
    try {
        auto conn = open_db();
        if (const auto row =
                conn->query_one(SELECT_ACCOUNT + QStringLiteral("WHERE username=?"), {username}))
            return account_of(*row);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[子账号] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QStringList grantable_modules() {
    return module_names() << CUSTOM_FORMS;
}

// The first pass rejects the whole list at the first unknown name. The second pass walks the known
// names, so the output follows registry order and holds each name once. For example, input
// {"自定义表单", X, X}, where X is a registry module, gives {X, "自定义表单"}.
std::optional<QStringList> ordered_grants(const QStringList& names, QString* unknown) {
    const QStringList known = grantable_modules();
    for (const QString& name : names) {
        if (known.contains(name)) continue;
        if (unknown) *unknown = name;
        return std::nullopt;
    }
    QStringList out;
    for (const QString& name : known)
        if (names.contains(name)) out << name;
    return out;
}

UiResult add_sub_account(const QString& username, const QString& password,
                         const QStringList& modules, qint64 parent_id, const QString& op_user) {
    const QString name = username.trimmed();
    if (name.isEmpty()) return refusal(QStringLiteral("请输入用户名"));
    // A password of only spaces is refused, and the password is passed on trimmed.
    if (password.trimmed().isEmpty()) return refusal(QStringLiteral("请输入密码"));
    QString unknown;
    const auto grants = ordered_grants(modules, &unknown);
    if (!grants) return refusal(QStringLiteral("未知模块：") + unknown);
    const AccountResult created =
        create_account(name, password.trimmed(), QStringLiteral("sub_user"), *grants, parent_id);
    if (!created.ok) {
        // A duplicate name is recognised from create_account's message text and shown as a warning
        // titled "失败"; every other failure is shown as an error.
        if (created.message == QStringLiteral("用户名已存在"))
            return {false, {QStringLiteral("warning"), QStringLiteral("失败"), created.message}};
        return failure(QStringLiteral("错误"), created.message);
    }
    add_log(op_user, LOG_TYPE,
            QStringLiteral("新增子账号：") + name + QStringLiteral("，授权") +
                QString::number(grants->size()) + QStringLiteral("个模块"));
    return success(QStringLiteral("子账号") + quoted(name) + QStringLiteral("创建成功"));
}

UiResult edit_sub_account(qint64 id, const std::optional<QStringList>& modules,
                          const QString& password, const QString& op_user) {
    // An empty optional leaves the stored list unchanged, while a given empty list stores an empty
    // JSON list.
    std::optional<QStringList> grants;
    if (modules) {
        QString unknown;
        grants = ordered_grants(*modules, &unknown);
        if (!grants) return refusal(QStringLiteral("未知模块：") + unknown);
    }
    try {
        auto conn = open_db();
        UiResult refused;
        const auto account = sub_account(*conn, id, &refused);
        if (!account) return refused;
        // Both updates take effect together at tx.commit(); an exception before that point skips
        // the commit, and the catch below returns it as a failure.
        DbTransaction tx(*conn);
        if (grants)
            conn->exec(QStringLiteral("UPDATE sys_user SET enabled_modules=? WHERE id=?"),
                       {json_dumps_list(*grants), id});
        // An empty field keeps the stored hash.
        if (!password.trimmed().isEmpty())
            conn->exec(QStringLiteral("UPDATE sys_user SET password=? WHERE id=?"),
                       {hash_password(password.trimmed()), id});
        tx.commit();
        // The log row is written after the commit and counts either the new list or, when the list
        // is unchanged, the stored one. It says "权限" even when only the password changed.
        add_log(op_user, LOG_TYPE,
                QStringLiteral("修改子账号") + quoted(account->username) +
                    QStringLiteral("权限，授权") +
                    QString::number(grants ? grants->size() : account->modules.size()) +
                    QStringLiteral("个模块"));
        return success(QStringLiteral("子账号权限已更新"));
    } catch (const std::exception& e) {
        return failure(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

UiResult set_sub_account_active(qint64 id, bool active, const QString& op_user) {
    try {
        auto conn = open_db();
        UiResult refused;
        const auto account = sub_account(*conn, id, &refused);
        if (!account) return refused;
        // The current state is not compared first, so setting an account to the state it already
        // has still succeeds and is logged.
        conn->exec(QStringLiteral("UPDATE sys_user SET is_active=? WHERE id=?"),
                   {active ? 1 : 0, id});
        const QString state = active ? QStringLiteral("启用") : QStringLiteral("禁用");
        add_log(op_user, LOG_TYPE, state + QStringLiteral("子账号") + quoted(account->username));
        return success(QStringLiteral("子账号") + quoted(account->username) + QStringLiteral("已") +
                       state);
    } catch (const std::exception& e) {
        return failure(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

UiResult delete_sub_account(qint64 id, const QString& op_user) {
    try {
        auto conn = open_db();
        UiResult refused;
        const auto account = sub_account(*conn, id, &refused);
        if (!account) return refused;
        // The role condition is repeated in the DELETE, so the statement itself can only remove a
        // sub_user row.
        conn->exec(QStringLiteral("DELETE FROM sys_user WHERE id=? AND role='sub_user'"), {id});
        add_log(op_user, LOG_TYPE, QStringLiteral("删除子账号") + quoted(account->username));
        return success(QStringLiteral("子账号已删除"));
    } catch (const std::exception& e) {
        return failure(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}
