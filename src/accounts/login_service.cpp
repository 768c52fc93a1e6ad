/*
 * Implements the login checks over the sys_user and sys_config tables without widgets, and every
 * function returns its outcome as data with a UiMessage for the caller to show. attempt_login
 * looks the user up locally. When the name is unknown and a remote login is requested,
 * remote_first_login authenticates against the master over HTTP, copies the returned account row
 * into sys_user and stores the master's address, and then the local lookup is repeated. The
 * password check, the active flag and the rehashing of an unhashed stored password follow in that
 * order. The remaining functions create the first administrator, change the own account, keep
 * remembered credentials in QSettings plus the protected store, and read what the login dialog
 * shows.
 */
#include "accounts/login_service.h"

#include "core/password_hash.h"
#include "core/config_store.h"
#include "core/database.h"
#include "core/logo.h"
#include "core/logs.h"
#include "core/paths.h"
#include "platform/protected_store.h"
#include "sync/http_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {
// Key under which the remembered password is kept in the protected store. Load, save and remove
// all use this one key.
const QString REMEMBERED_PASSWORD_KEY = QStringLiteral("login_password");

UiMessage warning(const QString& title, const QString& text) {
    return {QStringLiteral("warning"), title, text};
}
UiMessage error(const QString& title, const QString& text) {
    return {QStringLiteral("error"), title, text};
}

std::optional<DbRow> find_user(SqliteConnection& conn, const QString& name) {
    return conn.query_one(QStringLiteral("SELECT id, password, role, enabled_modules, is_active "
                                         "FROM sys_user WHERE username=?"),
                          {name});
}

// Matches the three spellings case-insensitively, e.g. "attempt to write a readonly database" or
// "Read-Only file system".
bool is_readonly_error(const QString& text) {
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("readonly")) ||
           lower.contains(QStringLiteral("read-only")) ||
           lower.contains(QStringLiteral("read only"));
}

// Upsert for sys_config: when the UPDATE reports no changed row, the key is taken as absent and
// inserted, so repeated remote logins keep one row per key.
void store_config(SqliteConnection& conn, const QString& key, const QString& value) {
    conn.exec(QStringLiteral("UPDATE sys_config SET value=? WHERE key=?"), {value, key});
    if (conn.changes() == 0)
        conn.exec(QStringLiteral("INSERT INTO sys_config (key, value) VALUES (?, ?)"),
                  {key, value});
}

// The first login of a sub-account: asks the master, copies the account row and stores the
// master's address. Returns an empty message when the local row may now be looked up again.
UiMessage remote_first_login(const QString& user, const QString& password, const QString& ip,
                             const QString& port, const QString& key, int timeout_ms) {
    QJsonObject request{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}};
    const HttpResponse response = sync_http_request(
        QStringLiteral("POST"),
        QStringLiteral("http://") + ip + QLatin1Char(':') + port + QStringLiteral("/api/auth"),
        QJsonDocument(request).toJson(QJsonDocument::Compact), {}, timeout_ms);
    // A transport failure returns at once with the address and the transport's error text, and
    // nothing local is written.
    if (!response.ok)
        return error(QStringLiteral("连接失败"),
                     QStringLiteral("无法连接主账号 ") + ip + QLatin1Char(':') + port +
                         QStringLiteral("\n\n请检查：\n1. 主账号电脑是否已启动同步服务\n"
                                        "2. 两台电脑是否在同一局域网\n3. IP和端口是否正确\n"
                                        "4. 主账号电脑防火墙是否放行\n\n错误：") +
                         response.error);
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parse_error);
    const UiMessage bad_format = error(
        QStringLiteral("登录失败"), QStringLiteral("服务器返回数据格式错误，请确认主账号版本一致"));
    // Parse errors and any top-level value other than an object, e.g. an array, give the same
    // bad_format message.
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) return bad_format;
    const QJsonObject answer = doc.object();
    // Only the JSON literal true counts as success. A missing field, 1 or "true" all take this
    // branch, which shows the server's error text or a generic one.
    if (answer.value(QStringLiteral("success")) != QJsonValue(true)) {
        const QString text = answer.value(QStringLiteral("error")).toString();
        return warning(QStringLiteral("登录失败"),
                       text.isEmpty() ? QStringLiteral("登录失败") : text);
    }
    // A success without a usable account record is as unusable as a non-JSON answer.
    const QJsonObject account = answer.value(QStringLiteral("user")).toObject();
    const QJsonValue id_value = account.value(QStringLiteral("id"));
    // The id must be a positive whole number. 12.0 passes, while 12.5 fails because qint64(12.5)
    // is 12 and 12 differs from 12.5. Zero, negatives, strings and a missing id fail too.
    if (!id_value.isDouble() || id_value.toDouble() <= 0 ||
        id_value.toDouble() != double(qint64(id_value.toDouble())))
        return bad_format;
    const qint64 id = qint64(id_value.toDouble());
    // A missing or non-numeric parent_id becomes 0.
    const qint64 parent_id = qint64(account.value(QStringLiteral("parent_id")).toDouble(0));
    const QJsonValue modules_value = account.value(QStringLiteral("enabled_modules"));
    // enabled_modules is stored as text. A string is kept as is, an array is serialised to compact
    // JSON such as ["a","b"], and any other value leaves the QVariant null.
    QVariant modules;
    if (modules_value.isString())
        modules = modules_value.toString();
    else if (modules_value.isArray())
        modules = QString::fromUtf8(
            QJsonDocument(modules_value.toArray()).toJson(QJsonDocument::Compact));
    const QJsonValue active_value = account.value(QStringLiteral("is_active"));
    // A missing or non-numeric is_active counts as active (1).
    const int is_active = active_value.isDouble() ? active_value.toInt() : 1;

    const QString path = DB_NAME();
    try {
        // Opened with LONG_BUSY_TIMEOUT_MS. The account row and the master settings are written in
        // one transaction that is committed only after every write succeeded.
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        DbTransaction tx(*conn);
        // An existing row with the same id or the same name blocks the insert. If only the id
        // matches a row under another name, the later lookup by name in attempt_login finds
        // nothing and reports the user as unknown.
        if (!conn->query_one(QStringLiteral("SELECT 1 FROM sys_user WHERE id=? OR username=?"),
                             {id, user}))
            conn->exec(QStringLiteral("INSERT INTO sys_user (id, username, password, role, "
                                      "parent_id, enabled_modules, is_active) "
                                      "VALUES (?, ?, ?, 'sub_user', ?, ?, ?)"),
                       {id, user, hash_password(password), parent_id, modules, is_active});
        store_config(*conn, QStringLiteral("master_ip"), ip);
        store_config(*conn, QStringLiteral("master_port"), port);
        // An empty key leaves any stored sync_secret untouched.
        if (!key.isEmpty()) store_config(*conn, QStringLiteral("sync_secret"), key);
        tx.commit();
        // Runs only after a successful commit, so a failed write never reaches this call.
        invalidate_config_cache();
    } catch (const DbError& e) {
        const QString text = e.text();
        // On a read-only database the owner-write bit is added to the file. When that succeeds,
        // the user is told to press login again, since this attempt did not complete.
        if (is_readonly_error(text)) {
            QFile file(path);
            if (file.setPermissions(file.permissions() | QFile::WriteOwner))
                return {
                    QStringLiteral("info"), QStringLiteral("数据库已修复"),
                    QStringLiteral(
                        "检测到数据库文件只读，已自动修复。\n\n请重新点击登录。\n\n数据库路径：") +
                        path};
            return error(QStringLiteral("数据库写入失败"),
                         QStringLiteral("本地数据库无法写入（只读）：") + text +
                             QStringLiteral("\n\n数据库路径：") + path +
                             QStringLiteral("\n\n解决方法：\n1. 以管理员身份运行程序\n"
                                            "2. 或将程序安装到非系统目录（如D盘）\n"
                                            "3. 或手动去掉数据库文件的只读属性"));
        }
        return error(QStringLiteral("数据库错误"), QStringLiteral("本地数据库操作失败：") + text +
                                                       QStringLiteral("\n\n数据库路径：") + path);
    } catch (const std::exception& e) {
        return error(
            QStringLiteral("本地写入失败"),
            QStringLiteral("保存子账号信息到本地数据库失败：") + QString::fromUtf8(e.what()) +
                QStringLiteral("\n\n数据库路径：") + path +
                QStringLiteral("\n\n网络连接已成功，但本地写入失败。请检查数据库文件权限。"));
    }
    return {};
}
}  // namespace

// Name and password are both trimmed before use, so " admin " logs in as admin and a password is
// checked without surrounding spaces.
LoginOutcome attempt_login(const LoginInput& in, int remote_timeout_ms) {
    LoginOutcome out;
    const QString user = in.username.trimmed();
    const QString password = in.password.trimmed();
    if (user.isEmpty() || password.isEmpty()) {
        out.message = warning(QStringLiteral("提示"), QStringLiteral("请输入用户名和密码"));
        return out;
    }
    const QString ip = in.master_ip.trimmed();
    QString port = in.master_port.trimmed();
    // An empty port defaults to 8888. The ip and the key get no default.
    if (port.isEmpty()) port = QStringLiteral("8888");
    const QString key = in.sync_key.trimmed();
    try {
        std::optional<DbRow> row;
        {
            auto conn = open_db();
            row = find_user(*conn, user);
        }
        // An unknown name goes remote only when the remote box is checked and an IP is given.
        // Otherwise the user sees a hint pointing at that option or asking for the IP.
        if (!row) {
            if (!in.remote) {
                out.message =
                    warning(QStringLiteral("登录失败"),
                            QStringLiteral("用户名不存在\n子账号远程登录请勾选「局域网同步登录」"));
                return out;
            }
            if (ip.isEmpty()) {
                out.message = warning(QStringLiteral("登录失败"), QStringLiteral("请填写主账号IP"));
                return out;
            }
            const UiMessage failure =
                remote_first_login(user, password, ip, port, key, remote_timeout_ms);
            if (!failure.empty()) {
                out.message = failure;
                return out;
            }
            // A fresh connection, so the row written by remote_first_login is visible.
            auto conn = open_db();
            row = find_user(*conn, user);
        }
        if (!row) {
            out.message = warning(QStringLiteral("登录失败"), QStringLiteral("用户名不存在"));
            return out;
        }
        const QString stored = row->text(QStringLiteral("password"));
        if (!verify_password(stored, password)) {
            out.message = warning(QStringLiteral("登录失败"), QStringLiteral("密码错误"));
            return out;
        }
        const QVariant active = (*row)[QStringLiteral("is_active")];
        // A NULL is_active counts as enabled, and only a stored 0 blocks the login. This check
        // comes after the password check.
        if (!active.isNull() && active.toLongLong() == 0) {
            out.message =
                warning(QStringLiteral("登录失败"), QStringLiteral("该账号已被禁用，请联系管理员"));
            return out;
        }
        const qint64 id = (*row)[QStringLiteral("id")].toLongLong();
        // A stored password that verified but is not in hashed form is rewritten as a hash of the
        // typed password.
        if (!is_hashed_password(stored)) {
            try {
                auto conn = open_db();
                conn->exec(QStringLiteral("UPDATE sys_user SET password=? WHERE id=?"),
                           {hash_password(password), id});
            } catch (const std::exception&) {
                // The login itself is valid; the upgrade is tried again next time.
            }
        }
        QString role = row->text(QStringLiteral("role"));
        // An empty role defaults to admin.
        if (role.isEmpty()) role = QStringLiteral("admin");
        out.ok = true;
        out.username = user;
        out.role = role;
        out.enabled_modules = (*row)[QStringLiteral("enabled_modules")];
        out.user_id = id;
        add_log(user, QStringLiteral("登录"),
                QStringLiteral("用户") + user + QStringLiteral("登录系统（角色：") + role +
                    QStringLiteral("）"),
                QStringLiteral("系统"), ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip);
        return out;
    } catch (const std::exception& e) {
        // Resets out so that a throw after partial filling, e.g. from add_log after ok was set,
        // still returns ok=false with default fields.
        out = LoginOutcome();
        out.message = error(QStringLiteral("错误"), QString::fromUtf8(e.what()));
        return out;
    }
}

bool needs_first_admin() {
    try {
        auto conn = open_db();
        // Any row at all, of any role, counts as an existing installation.
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM sys_user")).toLongLong() == 0;
    } catch (const std::exception& e) {
        debug_log(QStringLiteral("[登录] 读取账号表失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Empty fields are reported before a mismatch. The account created is always named admin, with
// role admin and parent_id 0.
UiMessage create_first_admin(const QString& password, const QString& confirm) {
    if (password.isEmpty() || confirm.isEmpty())
        return warning(QStringLiteral("提示"), QStringLiteral("请输入密码"));
    if (password != confirm)
        return warning(QStringLiteral("提示"), QStringLiteral("两次输入的新密码不一致"));
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        // Another start may have created it meanwhile: never add a second administrator.
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM sys_user")).toLongLong() > 0)
            return error(QStringLiteral("错误"), QStringLiteral("账号已存在，请直接登录"));
        conn->exec(
            QStringLiteral("INSERT INTO sys_user (username, password, role, parent_id, "
                           "enabled_modules, is_active) VALUES ('admin', ?, 'admin', 0, NULL, 1)"),
            {hash_password(password)});
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return error(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

ChangeAccountOutcome change_own_account(const QString& current_user, const QString& new_user_in,
                                        const QString& old_password_in,
                                        const QString& new_password_in, const QString& confirm_in) {
    ChangeAccountOutcome out;
    // All four fields are trimmed, just as attempt_login trims the password it checks.
    const QString new_user = new_user_in.trimmed();
    const QString old_password = old_password_in.trimmed();
    const QString new_password = new_password_in.trimmed();
    const QString confirm = confirm_in.trimmed();
    // Returns a copy of out carrying the hint, with ok still false.
    auto hint = [&](const QString& text) {
        out.message = warning(QStringLiteral("提示"), text);
        return out;
    };
    // The checks run in this order, so the first failing rule decides the message. For example,
    // new password "ab" with confirm "ab" passes the match check and stops at the 3-character
    // minimum. A confirm typed next to an empty new password stops at the mismatch.
    if (old_password.isEmpty()) return hint(QStringLiteral("请输入原密码以验证身份"));
    if (new_user.isEmpty() && new_password.isEmpty())
        return hint(QStringLiteral("请至少填写新账号或新密码"));
    if (new_password != confirm) return hint(QStringLiteral("两次输入的新密码不一致"));
    if (!new_password.isEmpty() && new_password.size() < 3)
        return hint(QStringLiteral("新密码至少3位"));
    if (!new_user.isEmpty() && new_user.size() < 2) return hint(QStringLiteral("新账号至少2位"));
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        // Looked up by the current name inside the transaction. A missing row and a wrong password
        // give the same 原密码错误 message.
        const auto row = conn->query_one(
            QStringLiteral("SELECT id, password FROM sys_user WHERE username=?"), {current_user});
        if (!row || !verify_password(row->text(1), old_password)) {
            out.message = warning(QStringLiteral("失败"), QStringLiteral("原密码错误"));
            return out;
        }
        const qint64 id = (*row)[0].toLongLong();
        QStringList items;
        if (!new_user.isEmpty()) {
            // Any other row with the new name blocks the rename. Renaming to one's own name passes
            // because id<>? excludes the own row.
            if (conn->query_one(QStringLiteral("SELECT 1 FROM sys_user WHERE username=? AND id<>?"),
                                {new_user, id})) {
                out.message = warning(QStringLiteral("失败"), QStringLiteral("该账号名已存在"));
                return out;
            }
            conn->exec(QStringLiteral("UPDATE sys_user SET username=? WHERE id=?"), {new_user, id});
            items << QStringLiteral("账号");
        }
        if (!new_password.isEmpty()) {
            conn->exec(QStringLiteral("UPDATE sys_user SET password=? WHERE id=?"),
                       {hash_password(new_password), id});
            items << QStringLiteral("密码");
        }
        tx.commit();
        // The name changes only when a rename was requested, so a password-only change keeps
        // current_user. The log below is written under this name.
        out.new_username = new_user.isEmpty() ? current_user : new_user;
        // Joins the changed parts: both give 账号和密码 and the message 账号和密码修改成功！
        const QString changed = items.join(QStringLiteral("和"));
        add_log(out.new_username, QStringLiteral("账号管理"), QStringLiteral("修改了") + changed,
                QStringLiteral("系统"));
        out.ok = true;
        out.message = {QStringLiteral("info"), QStringLiteral("成功"),
                       changed + QStringLiteral("修改成功！")};
        return out;
    } catch (const std::exception& e) {
        out.message = error(QStringLiteral("错误"), QString::fromUtf8(e.what()));
        return out;
    }
}

RememberedLogin load_remembered_login() {
    RememberedLogin out;
    // Same organisation and application names as save_remembered_login, so this reads what was
    // saved there.
    QSettings settings(QStringLiteral("HeLinSys"), QStringLiteral("Login"));
    out.remember = settings.value(QStringLiteral("remember"), false).toBool();
    // With remember off, neither the name nor the password is read, so both stay empty.
    if (!out.remember) {
        debug_log(QStringLiteral("[记住密码] 未开启记住密码"));
        return out;
    }
    out.username = settings.value(QStringLiteral("username")).toString();
    const std::optional<QByteArray> secret = protected_store().load(REMEMBERED_PASSWORD_KEY);
    if (secret) {
        // The stored bytes are decoded as UTF-8, matching toUtf8 in save_remembered_login.
        out.password = QString::fromUtf8(*secret);
        debug_log(QStringLiteral("[记住密码] 已读取记住的账号和密码"));
    } else {
        debug_log(QStringLiteral("[记住密码] 没有可用的记住密码（不存在或无法解密）"));
    }
    return out;
}

void save_remembered_login(bool remember, const QString& username, const QString& password) {
    QSettings settings(QStringLiteral("HeLinSys"), QStringLiteral("Login"));
    // The password is never kept in the settings file itself (also not by an earlier release).
    settings.remove(QStringLiteral("password"));
    // Turning remember off clears the name and the protected password as well as the flag.
    if (remember) {
        settings.setValue(QStringLiteral("remember"), true);
        settings.setValue(QStringLiteral("username"), username);
        if (!protected_store().save(REMEMBERED_PASSWORD_KEY, password.toUtf8()))
            debug_log(QStringLiteral("[记住密码] 保存密码失败"));
    } else {
        settings.setValue(QStringLiteral("remember"), false);
        settings.remove(QStringLiteral("username"));
        protected_store().remove(REMEMBERED_PASSWORD_KEY);
    }
    // Writes the settings out now rather than when the QSettings object is destroyed.
    settings.sync();
}

LoginDialogData read_login_dialog_data() {
    LoginDialogData data = read_login_settings();
    decode_login_images(data);
    return data;
}

LoginDialogData read_login_settings() {
    LoginDialogData data;
    QHash<QString, QString> config;
    {
        // On the shared connection, which start-up thus opens (and reads the schema for) on
        // the database worker rather than later on the window thread.
        try {
            // One query reads the five keys. NULL values are skipped, so they count as unset, like
            // absent keys.
            const SharedConnection conn;
            for (const DbRow& row :
                 conn->query(QStringLiteral("SELECT key, value FROM sys_config WHERE key IN "
                                            "('sys_name','app_icon_path','master_ip','master_port',"
                                            "'sync_secret')")))
                if (!row[1].isNull()) config.insert(row[0].toString(), row[1].toString());
        } catch (const std::exception&) {
            // Unreadable values count as unset, as get_sys_config gives them.
        }
        try {
            // A second SharedConnection does the count. On error the answer is false, the same
            // rule as needs_first_admin.
            const QVariant accounts =
                SharedConnection()->scalar(QStringLiteral("SELECT COUNT(*) FROM sys_user"));
            data.needs_first_admin = accounts.toLongLong() == 0;
        } catch (const std::exception& e) {
            debug_log(QStringLiteral("[登录] 读取账号表失败: ") + QString::fromUtf8(e.what()));
            data.needs_first_admin = false;
        }
    }
    data.sys_name = config.value(QStringLiteral("sys_name")).trimmed();
    // A present but empty app_icon_path is passed on as an empty string. Only an absent key
    // becomes nullopt.
    const auto icon = config.constFind(QStringLiteral("app_icon_path"));
    data.logo_path =
        logo_path_for(icon == config.constEnd() ? std::nullopt : std::optional<QString>(*icon));
    data.master.ip = config.value(QStringLiteral("master_ip"));
    data.master.port = config.value(QStringLiteral("master_port"));
    data.master.sync_key = config.value(QStringLiteral("sync_secret"));
    return data;
}

void decode_login_images(LoginDialogData& data) {
    // The logo is decoded once and scaled twice, once for the dialog's logo row and once for the
    // window icon.
    const QImage logo = read_logo_image_or_builtin(data.logo_path);
    data.logo = fit_logo(logo, LOGIN_LOGO_SIZE);
    data.window_icon = fit_logo(logo, WINDOW_ICON_SIZE);
}

StoredMasterAddress load_master_address() {
    StoredMasterAddress out;
    // Each absent key becomes an empty string.
    out.ip = get_sys_config(QStringLiteral("master_ip")).value_or(QString());
    out.port = get_sys_config(QStringLiteral("master_port")).value_or(QString());
    out.sync_key = get_sys_config(QStringLiteral("sync_secret")).value_or(QString());
    return out;
}
