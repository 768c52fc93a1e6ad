#pragma once
// The main window's top bar: the sidebar toggle, the page title over its subtitle, the quick
// export and sync buttons, the sync server switch, the administrator's data-audit bell with its
// badge, the account and the logout button. The window decides what each action does.

#include <QFrame>

class QLabel;
class QPushButton;
class ToggleSwitch;

class TopBar : public QFrame {
    Q_OBJECT

public:
    // The bell exists for the administrator only.
    TopBar(const QString& user, bool with_bell, QWidget* parent = nullptr);

    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* user_label = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* sync_button = nullptr;
    ToggleSwitch* server_switch = nullptr;
    QPushButton* bell = nullptr;   // null for a sub-account
    QLabel* bell_badge = nullptr;  // the red dot, shown while entries wait

    void set_titles(const QString& title, const QString& subtitle);
    void set_user(const QString& user);
    // The number of entries waiting for audit (tool tip and badge).
    void set_pending_count(int count);

signals:
    void toggle_sidebar_clicked();
    void logout_clicked();
    void export_clicked();
    void sync_clicked();
    void server_switch_toggled(bool on);
    void bell_clicked();
};
