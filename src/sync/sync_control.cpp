/*
 * Holds one window's sync server and master link, and keeps listeners in step through
 * server_changed: start emits true only when the launch succeeds, stop emits false only when a
 * running server was shut down, and the destructor tears both down without emitting anything.
 */
#include "sync/sync_control.h"

#include "core/config_store.h"

SyncControl::SyncControl(const QString& user, QObject* parent) : QObject(parent), m_user(user) {
    // The link is given the account here, before any caller can reach it through link().
    m_link.set_user(user);
}

SyncControl::~SyncControl() {
    m_link.disconnect_master();
    // Shuts the server down only when it runs, and emits no server_changed while the object is
    // being destroyed.
    if (m_server.is_running()) shutdown_sync_server(m_server, m_user);
}

SyncLaunch SyncControl::start_server(const QString& port_text, bool allow_external) {
    const SyncLaunch launch = launch_sync_server(m_server, port_text, allow_external, m_user);
    if (launch.ok) emit server_changed(true);
    return launch;
}

void SyncControl::stop_server() {
    // Returning early keeps a second stop from emitting server_changed(false) again.
    if (!m_server.is_running()) return;
    shutdown_sync_server(m_server, m_user);
    emit server_changed(false);
}

void SyncControl::stop_all() {
    stop_server();
    m_link.disconnect_master();
}

SyncLaunch SyncControl::toggle_sync_server() {
    if (m_server.is_running()) {
        stop_server();
        // Stopping returns a default-built SyncLaunch.
        return SyncLaunch{};
    }
    // Missing settings fall back to port 8888 with external access on; any stored access value
    // other than "0" allows external access.
    const QString port = get_sys_config(QStringLiteral("sync_port")).value_or(QStringLiteral("8888"));
    const bool external =
        get_sys_config(QStringLiteral("sync_allow_external")).value_or(QStringLiteral("1")) !=
        QStringLiteral("0");
    return start_server(port, external);
}
