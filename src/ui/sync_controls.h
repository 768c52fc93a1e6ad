#pragma once
// What the main window's top bar, tray and logout need from the sync page: the server's state
// and switch, and the stop of every background sync. The sync page implements it; until that
// page is built the window treats the server as not configured.

#include <QString>

class SyncControls {
public:
    virtual ~SyncControls() = default;
    virtual bool sync_server_running() const = 0;
    // Starts or stops the server on the page's port; the page reports start failures itself.
    virtual void toggle_sync_server() = 0;
    // The page's port field ("8888" by default).
    virtual QString sync_port() const = 0;
    // Stops a running server and ends the master sync loop (logout, exit).
    virtual void stop_background_sync() = 0;
};
