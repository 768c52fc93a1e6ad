#pragma once
// The sub-account side of the LAN sync: the requests to the master and what they change in the
// local database. Every function opens its own connections on the local database, so the
// worker thread and the window thread may both call them; pulls take one lock for their whole
// run, so two never interleave. Nothing here touches a widget.
#include "core/app_context.h"  // FieldList
#include "core/op_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The master as this PC reaches it, and who this PC is.
struct MasterEndpoint {
    QString ip;
    int port = 8888;
    QString token;  // computed from the local secret
    QString user;   // this PC's account: heartbeats, log pushes and submissions name it
    QString db_path;  // the local database (DB_NAME() by default)

    QString url(const QString& path) const;
};

// The master stored here (master_ip, master_port, the local secret's token) for USER; the ip is
// empty when none is stored. DB_PATH empty: the data folder's database.
MasterEndpoint stored_master_endpoint(const QString& user);

// Time limits of the protocol.
constexpr int SYNC_PROBE_TIMEOUT_MS = 5000;
constexpr int SYNC_REQUEST_TIMEOUT_MS = 10000;
constexpr int SYNC_LOG_BATCH = 100;

struct TablePull {
    QString table;
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
    bool unchanged = false;  // the master answered that its table did not change
    bool empty = false;      // the master holds no row: the local rows stay
    QString error;           // the table was left as it was
    bool unreachable = false;  // the master could not be reached at all
};

struct PullReport {
    bool ok = true;  // false: a step failed (see errors); the others still ran
    int logs_sent = 0;
    QString log_error;
    QList<TablePull> tables;
    int sub_users_changed = 0;
    int resubmitted = 0;  // waiting records the master accepted in this pull
    QStringList errors;
    // Tables in which something was written.
    QStringList changed_tables() const;
};

class SyncClient {
public:
    explicit SyncClient(MasterEndpoint master);
    const MasterEndpoint& master() const { return m_master; }

    // GET /api/tables within the probe limit; only whether it was answered counts.
    OpResult probe() const;
    // GET /api/heartbeat; true when the answer parses as JSON.
    bool heartbeat() const;
    // Sends up to SYNC_LOG_BATCH unsent sys_log rows; marks exactly those sent when the master
    // answers success. The message is the failure.
    OpResult push_unsynced_logs(int* sent = nullptr) const;
    // One pull of everything: the log push, every register and form table in order, the
    // sub-accounts, then the waiting records submitted again.
    // KEEP_GOING, when given, is asked before each table: false ends the pull there.
    PullReport pull_all(const std::function<bool()>& keep_going = {}) const;
    // The register page's own sync of one table (no ID-number skip; deleted rows lose their
    // custom-column values).
    TablePull pull_page_table(const QString& table) const;
    // POST /api/submit of a record. LOCAL_ID names the local record that DATA came from (0
    // when none): a new record whose submission fails is marked waiting, and a waiting record
    // goes as a new record (without id) until the master has taken it.
    OpResult submit(const QString& table, const FieldList& data, qint64 local_id = 0) const;
    // POST /api/submit with action delete. A waiting record is only unmarked: the master never
    // had it.
    OpResult request_delete(const QString& table, qint64 record_id) const;

private:
    TablePull pull_table(const QString& table, bool full_pull) const;
    int pull_sub_users(QString* error) const;
    int resubmit_waiting(QStringList* tables) const;

    MasterEndpoint m_master;
};

// The table list of the full pull: the registry's tables once each in order, then the forms.
QStringList mirrored_tables();
