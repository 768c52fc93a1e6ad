#pragma once
// The main window's tray icon: tool tip system name + " V" + version, the menu "显示主窗口" /
// "退出程序", a left click that brings the window back, and the message shown when the window
// hides into it.

#include <QObject>
#include <functional>

class QIcon;
class QMenu;
class QSystemTrayIcon;

class WindowTray : public QObject {
    Q_OBJECT

public:
    WindowTray(const QIcon& icon, const QString& sys_name, QObject* parent);
    ~WindowTray() override;

    // Whether the desktop shows tray icons (tests replace the check).
    static std::function<bool()> available;

    // Shown and usable: only then may closing the window hide it here.
    bool usable() const;
    // Removes the icon from the tray for good (logout, exit).
    void remove();
    void show_hidden_message();
    QSystemTrayIcon* icon() const { return m_icon; }

signals:
    void show_requested();
    void quit_requested();

private:
    QString m_sys_name;
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
};
