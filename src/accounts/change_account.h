#pragma once
// Change of the own account name and password: the dialog and the page "修改账号密码".

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;

class ChangePasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit ChangePasswordDialog(const QString& current_user, QWidget* parent = nullptr);
    // The account's name after the dialog was accepted.
    QString current_user;

public slots:
    void on_confirm();

private:
    QLineEdit* m_new_user = nullptr;
    QLineEdit* m_old_password = nullptr;
    QLineEdit* m_new_password = nullptr;
    QLineEdit* m_confirm = nullptr;
};

class ChangeAccountPage : public QWidget {
    Q_OBJECT

public:
    explicit ChangeAccountPage(const QString& current_user, QWidget* parent = nullptr);
    QString current_user() const { return m_user; }

signals:
    // The account was renamed (or only its password changed: the same name).
    void account_changed(const QString& new_name);

public slots:
    void open_dialog();
    void set_current_user(const QString& name);

private:
    QString m_user;
    QLabel* m_label = nullptr;
};
