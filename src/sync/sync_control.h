#pragma once
// The sync state of one main window: the server this PC may run for others and the link to
// its own master. The sync page, the top bar's quick switches and the register pages' master
// services all act through it, so they show and change the same state.
#include "sync/master_link.h"
#include "sync/sync_server.h"

#include <QObject>

class SyncControl : public QObject {
    Q_OBJECT

public:
    explicit SyncControl(const QString& user, QObject* parent = nullptr);
    ~SyncControl() override;

    MasterLink& link() { return m_link; }
    SyncServer& server() { return m_server; }
    bool server_running() const { return m_server.is_running(); }
    const QString& user() const { return m_user; }

    // Starts the server on PORT_TEXT (the next free port of ten when it is taken); on failure
    // the launch carries the title and message to show.
    SyncLaunch start_server(const QString& port_text, bool allow_external);
    void stop_server();
    // Stops the server and ends the master link (logout, exit, the window closed for good).
    void stop_all();
    // The top bar's quick switch: stops a running server, else starts it with the stored port
    // and access setting.
    SyncLaunch toggle_sync_server();
    // The top bar's quick sync of a sub-account: one full pull now.
    OpResult manual_sync_from_master() { return m_link.manual_sync(); }

signals:
    void server_changed(bool running);

private:
    QString m_user;
    SyncServer m_server;
    MasterLink m_link;
};
