/*
 * Owns the main window's tray icon and its context menu. Both menu actions and a single left click
 * only emit signals; the window decides whether to show itself or quit. usable() requires both a
 * visible icon and a true result from the replaceable available() check before the window may hide
 * into the tray.
 */
#include "shell/window_tray.h"

#include "core/version.h"

#include <QMenu>
#include <QSystemTrayIcon>

std::function<bool()> WindowTray::available = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};

WindowTray::WindowTray(const QIcon& icon, const QString& sys_name, QObject* parent)
    : QObject(parent),
      m_sys_name(sys_name),
      m_icon(new QSystemTrayIcon(icon, this)),
      m_menu(new QMenu) {
    m_icon->setToolTip(sys_name + QStringLiteral(" V") + SYS_VERSION);
    m_menu->addAction(QStringLiteral("显示主窗口"), this, &WindowTray::show_requested);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("退出程序"), this, &WindowTray::quit_requested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a single click (Trigger) restores the window. Double clicks, middle clicks
                // and context-menu activation are ignored here.
                if (reason == QSystemTrayIcon::Trigger) emit show_requested();
            });
    m_icon->show();
}

// The menu has no parent widget (a tray menu must not belong to the window it restores).
WindowTray::~WindowTray() {
    delete m_menu;
}

bool WindowTray::usable() const {
    return m_icon->isVisible() && available();
}

void WindowTray::remove() {
    m_icon->hide();
}

void WindowTray::show_hidden_message() {
    m_icon->showMessage(m_sys_name, QStringLiteral("程序已最小化到托盘，继续在后台运行"),
                        QSystemTrayIcon::Information, 2000);
}
