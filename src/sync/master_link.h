#pragma once
// A sub-account PC's link to its master: connecting (by hand or automatically after login),
// the worker that heartbeats and pulls every 30 seconds, manual sync, and the forwarding of
// the register pages' changes. The worker never touches a widget: it reports through
// status_changed and data_pulled, which reach the window thread queued.
#include "core/app_context.h"
#include "core/op_result.h"
#include "sync/sync_client.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The status line after an automatic connection failed with ERROR.
QString auto_connect_failure_text(const QString& ip, int port, const QString& error);

class MasterLink : public QObject {
    Q_OBJECT

public:
    enum class Tone { Neutral, Good, Warning, Bad };
    Q_ENUM(Tone)

    explicit MasterLink(QObject* parent = nullptr);
    ~MasterLink() override;

    // The account of this PC (heartbeats, log pushes, submissions name it).
    void set_user(const QString& user);
    // Seconds between the end of one cycle and the start of the next (30; tests shorten it).
    void set_cycle_seconds(int seconds) { m_cycle_seconds = seconds; }

    bool connected() const { return m_connected.load(); }
    bool online() const { return m_online.load(); }
    // True while the worker thread has not ended.
    bool worker_alive() const { return m_worker_alive.load(); }
    QString ip() const;
    int port() const;

    // Probes IP:PORT and, when it answers, starts the worker. AUTOMATIC: the connection made
    // after login (its status texts; nothing stored, no log row). Otherwise the address is
    // stored and the operation-log row written. The message is the failure.
    OpResult connect_to(const QString& ip, int port, bool automatic);
    // Stops the worker: it ends within a second.
    void disconnect_master();
    // One full pull on the calling thread. Not connected: "请先连接主账号".
    OpResult manual_sync();
    // The master services of the register pages.
    OpResult submit(const QString& table, const FieldList& data);
    OpResult request_delete(const QString& table, qint64 record_id);
    // The register page's "同步": counts as the page shows them; the log row names MODULE.
    OpResult pull_page_table(const QString& table, const QString& module);
    // New records that did not reach the master: marked to go once it answers.
    void keep_for_later(const QString& table, const QVector<qint64>& local_ids);

signals:
    void status_changed(const QString& text, MasterLink::Tone tone);
    // A pull changed local rows (the page on show may reload).
    void data_pulled();
    void connection_changed(bool connected);

private:
    SyncClient client() const;
    void run_worker();
    void stop_worker(int wait_ms);
    void say(const QString& text, Tone tone) { emit status_changed(text, tone); }

    mutable QMutex m_address_lock;
    QString m_ip;
    int m_port = 8888;
    QString m_user;
    int m_cycle_seconds = 30;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_worker_alive{false};
    std::mutex m_wake_lock;
    std::condition_variable m_wake;
    bool m_pull_soon = false;
    std::thread m_worker;
};
