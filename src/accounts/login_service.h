#pragma once
// The login checks behind the login dialog, without widgets: local login against sys_user,
// the first login of a sub-account through the master PC, the first administrator account,
// the change of the own account, and the remembered credentials.

#include "core/ui_message.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

struct LoginInput {
    QString username;
    QString password;
    bool remote = false;  // "局域网同步登录" checked
    QString master_ip;
    QString master_port;
    QString sync_key;
};

struct LoginOutcome {
    bool ok = false;
    UiMessage message;  // set when not ok
    QString username;
    QString role = QStringLiteral("admin");
    QVariant enabled_modules;  // the stored text, or null
    qint64 user_id = 0;
};

// The whole login of the "登 录" button, in the order of the messages the user sees. On
// success the log row is written and the results are filled; the remembered credentials are
// the caller's business (save_remembered_login).
LoginOutcome attempt_login(const LoginInput& input, int remote_timeout_ms = 8000);

// True when sys_user holds no row at all (the first administrator must be created). A read
// error counts as "not empty" so that an existing installation is never offered a new admin.
bool needs_first_admin();
// Checks the two typed passwords and creates "admin". An empty message means success.
UiMessage create_first_admin(const QString& password, const QString& confirm);

// The change of the own account: new name and/or new password. On success the message is the
// "成功" information and new_username holds the account's (possibly new) name.
struct ChangeAccountOutcome {
    bool ok = false;
    UiMessage message;
    QString new_username;
};
ChangeAccountOutcome change_own_account(const QString& current_user, const QString& new_user,
                                        const QString& old_password, const QString& new_password,
                                        const QString& confirm_password);

// Remembered credentials: QSettings "HeLinSys"/"Login" keys remember and username; the
// password itself lives in the protected store and never in the settings file.
struct RememberedLogin {
    bool remember = false;
    QString username;
    std::optional<QString> password;  // nullopt when absent or unreadable
};
RememberedLogin load_remembered_login();
void save_remembered_login(bool remember, const QString& username, const QString& password);

// The remote fields stored by an earlier remote login.
struct StoredMasterAddress {
    QString ip;
    QString port;
    QString sync_key;
};
StoredMasterAddress load_master_address();

// What the login dialog shows when it opens, read on one connection. The start-up reads it on
// the worker that prepared the database, so that the window thread meets no database work.
constexpr int LOGIN_LOGO_SIZE = 56;  // the login dialog's logo row
struct LoginDialogData {
    QString sys_name;   // sys_config sys_name, trimmed; empty when unset
    QString logo_path;  // as get_global_logo_path
    // That logo (the built-in one when unreadable) scaled for the dialog's logo row and for its
    // window icon; read here so that start-up decodes and scales it on the database worker.
    QImage logo;
    QImage window_icon;
    StoredMasterAddress master;
    bool needs_first_admin = false;  // as needs_first_admin()
};
LoginDialogData read_login_dialog_data();
// The same in two steps: the database part, and the logo decoding. Image decoding looks up
// Qt's image plugins, which is safe only once the application object exists; start-up reads
// the database part while that object is being made.
LoginDialogData read_login_settings();
void decode_login_images(LoginDialogData& data);
