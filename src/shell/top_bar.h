#pragma once
// The main window's top bar: the sidebar toggle, the page title over its subtitle, the account
// and the logout button.

#include <QFrame>

class QLabel;

class TopBar : public QFrame {
    Q_OBJECT

public:
    TopBar(const QString& user, QWidget* parent = nullptr);

    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* user_label = nullptr;

    void set_titles(const QString& title, const QString& subtitle);
    void set_user(const QString& user);

signals:
    void toggle_sidebar_clicked();
    void logout_clicked();
};
