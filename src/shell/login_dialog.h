#pragma once
// The login dialog, the first-administrator dialog, the link label and the agreement dialog.

#include "accounts/login_service.h"

#include <QDialog>
#include <QLabel>
#include <QVariant>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

// A label that looks like a link and emits clicked on a left mouse press.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A modal 560 x 500 dialog with a read-only text and a "关闭" button.
void show_agreement_dialog(const QString& title, const QString& text, QWidget* parent = nullptr);
extern const QString USER_AGREEMENT_TEXT;
extern const QString PRIVACY_POLICY_TEXT;

// Asks for the initial password of "admin" when sys_user is empty.
class FirstAdminDialog : public QDialog {
    Q_OBJECT

public:
    explicit FirstAdminDialog(QWidget* parent = nullptr);

public slots:
    void on_create();

private:
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
};

class LoginDialog : public QDialog {
    Q_OBJECT

public:
    // Reads what it shows (system name, logo, stored master address, whether sys_user is
    // empty) from the database.
    explicit LoginDialog(QWidget* parent = nullptr);
    // Shows data read beforehand.
    explicit LoginDialog(const LoginDialogData& data, QWidget* parent = nullptr);

    // Creates the first administrator when needed, then runs the dialog. Rejected when the
    // first-administrator dialog is closed without an account.
    int exec() override;

    // The login results, valid after the dialog was accepted.
    QString username;
    QString user_role = QStringLiteral("admin");
    QVariant user_enabled_modules;
    qint64 user_id = 0;

public slots:
    void do_login();
    void set_remote_visible(bool visible);

private:
    void fill_from_stored(const LoginDialogData& data);
    // The master's address fields, built when first needed: most logins are local, and the
    // fields are a good part of the dialog's building time at start-up.
    void ensure_remote_fields();

    bool m_needs_first_admin = false;
    StoredMasterAddress m_stored_master;  // what the remote fields start with

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QCheckBox* m_remote = nullptr;
    QWidget* m_remote_group = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_key = nullptr;
    QPushButton* m_login = nullptr;
};
