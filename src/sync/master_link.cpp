/*
 * Keeps a sub-account PC's link to its master. connect_to probes the address and starts a worker
 * thread. The worker loops through heartbeat and pull_all, then waits m_cycle_seconds or until
 * something wakes it. Address and user sit under m_address_lock, and each operation copies them
 * into a fresh SyncClient. The flags are atomics read across threads. submit sets m_pull_soon
 * under m_wake_lock and notifies the condition variable to bring the next pull forward;
 * stop_worker clears m_running and wakes the worker the same way.
 */
#include "sync/master_link.h"

#include "core/clock.h"
#include "core/config_store.h"
#include "core/database.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/sqlite_db.h"
#include "sync/sync_protocol.h"
#include "sync/unsent_records.h"

#include <QElapsedTimer>
#include <chrono>

namespace {
const QString SYNC_LOG_TYPE = QStringLiteral("数据同步");

QString address(const QString& ip, int port) {
    return ip + QLatin1Char(':') + QString::number(port);
}
}  // namespace

// The error text is tested in order: key or 401 first, then refusal, then time-out, else it is
// shown as is. For example "Connection timed out" skips the first two tests and gives the time-out
// text.
QString auto_connect_failure_text(const QString& ip, int port, const QString& error) {
    if (error.contains(QLatin1String("401")) || error.contains(QStringLiteral("密钥")))
        return QStringLiteral(
            "自动连接失败：同步密钥不匹配，请在「数据同步」页面填写正确的同步密钥");
    if (error.contains(QLatin1String("refused")) || error.contains(QLatin1String("10061")) ||
        error.contains(QStringLiteral("连接被拒绝")))
        return QStringLiteral("自动连接失败：主账号 %1 未启动同步服务").arg(address(ip, port));
    if (error.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("timeout"), Qt::CaseInsensitive) ||
        error.contains(QStringLiteral("连接超时")))
        return QStringLiteral("自动连接失败：连接主账号 %1 超时，请检查网络和防火墙")
            .arg(address(ip, port));
    return QStringLiteral("自动连接失败：") + error;
}

MasterLink::MasterLink(QObject* parent) : QObject(parent) {}

// m_connected is cleared first. The wait has no limit, so the thread is joined before the members
// it reads are destroyed.
MasterLink::~MasterLink() {
    m_connected = false;
    stop_worker(-1);
}

void MasterLink::set_user(const QString& user) {
    QMutexLocker lock(&m_address_lock);
    m_user = user;
}

QString MasterLink::ip() const {
    QMutexLocker lock(&m_address_lock);
    return m_ip;
}

int MasterLink::port() const {
    QMutexLocker lock(&m_address_lock);
    return m_port;
}

SyncClient MasterLink::client() const {
    QMutexLocker lock(&m_address_lock);
    MasterEndpoint master;
    master.ip = m_ip;
    master.port = m_port;
    // The token is read afresh for every client, so a changed key takes effect on the next
    // operation.
    master.token = get_sync_token();
    master.user = m_user;
    master.db_path = DB_NAME();
    return SyncClient(master);
}

OpResult MasterLink::connect_to(const QString& ip, int port, bool automatic) {
    // An existing connection is kept and the new IP and PORT are ignored.
    if (connected()) return {true, QString()};
    stop_worker(-1);  // a worker of an earlier connection that was still finishing its request
    {
        QMutexLocker lock(&m_address_lock);
        m_ip = ip.trimmed();
        m_port = port;
    }
    // A failed probe leaves the new address stored in m_ip and m_port but starts nothing.
    const OpResult probe = client().probe();
    if (!probe.ok) {
        if (automatic) say(auto_connect_failure_text(ip, port, probe.message), Tone::Warning);
        return probe;
    }
    // Both flags are set before the thread starts, so the worker's loop finds m_running true on
    // entry.
    m_connected = true;
    m_running = true;
    if (automatic) {
        say(QStringLiteral("已自动连接主账号 %1，正在同步...").arg(address(ip, port)), Tone::Good);
    } else {
        say(QStringLiteral("已连接主账号 %1，正在同步...").arg(address(ip, port)), Tone::Good);
        set_sys_config(QStringLiteral("master_ip"), ip.trimmed());
        set_sys_config(QStringLiteral("master_port"), QString::number(port));
        invalidate_config_cache();
        add_log(m_user, SYNC_LOG_TYPE, QStringLiteral("连接主账号 ") + address(ip, port));
    }
    // Set before the thread starts, so stop_worker never sees false for a worker that has not
    // begun.
    m_worker_alive = true;
    m_worker = std::thread([this] { run_worker(); });
    emit connection_changed(true);
    return {true, QString()};
}

void MasterLink::disconnect_master() {
    // exchange makes connection_changed(false) go out once even if this is called twice.
    const bool was = m_connected.exchange(false);
    // A worker still inside a request after a second stays joinable; the next connect_to or the
    // destructor joins it.
    stop_worker(1000);
    if (was) emit connection_changed(false);
    say(QStringLiteral("已断开"), Tone::Neutral);
}

void MasterLink::stop_worker(int wait_ms) {
    m_running = false;
    {
        std::lock_guard<std::mutex> lock(m_wake_lock);
        // Cleared under the lock so the worker's wait predicate can only end on !m_running.
        m_pull_soon = false;
    }
    m_wake.notify_all();
    if (!m_worker.joinable()) return;
    // A worker in the middle of a request ends when the request does; the window does not wait
    // for it longer than asked, and the next connection or the end of the link joins it.
    QElapsedTimer waited;
    waited.start();
    while (m_worker_alive && (wait_ms < 0 || waited.elapsed() < wait_ms))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!m_worker_alive) m_worker.join();
}

void MasterLink::run_worker() {
    // The client is taken once, so the whole loop keeps using the address, user and token it
    // started with.
    const SyncClient link = client();
    const QString where = address(link.master().ip, link.master().port);
    while (m_running) {
        try {
            m_online = link.heartbeat();
            // The callback lets pull_all stop between tables once the link is stopped.
            const PullReport report = link.pull_all([this] { return m_running.load(); });
            // After a stop, neither data_pulled nor a status text is sent.
            if (!m_running) break;
            if (!report.changed_tables().isEmpty() || report.sub_users_changed > 0)
                emit data_pulled();
            say(QStringLiteral("已连接主账号 %1，%2，最后同步：%3")
                    .arg(where,
                         m_online ? QStringLiteral("主账号在线") : QStringLiteral("主账号离线"),
                         now_local().toString(QStringLiteral("HH:mm:ss"))),
                m_online ? Tone::Good : Tone::Warning);
        } catch (const std::exception& e) {
            say(QStringLiteral("同步异常：") + QString::fromUtf8(e.what()), Tone::Bad);
        }
        std::unique_lock<std::mutex> lock(m_wake_lock);
        // The predicate ends the wait early on a stop or after a submit, and is checked again
        // after any spurious wake-up.
        m_wake.wait_for(lock, std::chrono::seconds(m_cycle_seconds),
                        [this] { return !m_running || m_pull_soon; });
        // Reset so that one submit brings forward only one cycle.
        m_pull_soon = false;
    }
    // Set last: stop_worker joins only after seeing it false.
    m_worker_alive = false;
}

OpResult MasterLink::manual_sync() {
    if (!connected()) return {false, QStringLiteral("请先连接主账号")};
    say(QStringLiteral("正在手动同步..."), Tone::Neutral);
    try {
        // Runs on the caller's thread, with its own client, alongside any cycle the worker is
        // running.
        const PullReport report = client().pull_all();
        bool unreachable = false;
        for (const TablePull& table : report.tables) unreachable = unreachable || table.unreachable;
        if (unreachable) {
            // One unreachable table fails the whole sync; the text is the last error, or empty
            // when errors is empty, since QList::value gives a default for an out-of-range index.
            const QString error = report.errors.value(report.errors.size() - 1);
            say(QStringLiteral("同步异常：") + error, Tone::Bad);
            return {false, QStringLiteral("同步失败：") + error};
        }
        if (!report.changed_tables().isEmpty()) emit data_pulled();
        say(QStringLiteral("手动同步完成：") + now_local().toString(QStringLiteral("HH:mm:ss")),
            Tone::Good);
        return {true, QStringLiteral("数据同步完成")};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("同步失败：") + QString::fromUtf8(e.what())};
    }
}

OpResult MasterLink::submit(const QString& table, const FieldList& data) {
    if (!connected()) return {false, QStringLiteral("未连接主账号")};
    const OpResult sent = client().submit(table, data);
    // Only a successful submission wakes the worker; a failure is returned as is.
    if (sent.ok) {
        // The pull that brings the master's copy runs on the worker, at once: a clerk saving
        // or importing does not wait for every table to come over.
        {
            std::lock_guard<std::mutex> lock(m_wake_lock);
            m_pull_soon = true;
        }
        m_wake.notify_all();
    }
    return sent;
}

OpResult MasterLink::request_delete(const QString& table, qint64 record_id) {
    if (!connected()) return {false, QStringLiteral("未连接主账号")};
    return client().request_delete(table, record_id);
}

// All ids are marked in one transaction; ids of zero or below are skipped. A failure goes to the
// sync log and nothing reaches the caller.
void MasterLink::keep_for_later(const QString& table, const QVector<qint64>& local_ids) {
    if (local_ids.isEmpty()) return;
    try {
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        DbTransaction transaction(*conn);
        for (const qint64 id : local_ids)
            if (id > 0) mark_unsent(*conn, table, id);
        transaction.commit();
    } catch (const std::exception& e) {
        write_sync_log(QStringLiteral("标记待同步失败：") + QString::fromUtf8(e.what()));
    }
}

OpResult MasterLink::pull_page_table(const QString& table, const QString& module) {
    if (!connected()) return {false, QStringLiteral("未连接主账号")};
    const TablePull pulled = client().pull_page_table(table);
    if (!pulled.error.isEmpty()) return {false, QStringLiteral("同步异常：") + pulled.error};
    // An empty answer succeeds without writing a log row.
    if (pulled.empty) return {true, QStringLiteral("主账号暂无该模块数据")};
    add_log(m_user, SYNC_LOG_TYPE,
            QStringLiteral("从主账号同步%1：新增%2条，更新%3条，删除%4条")
                .arg(module)
                .arg(pulled.inserted)
                .arg(pulled.updated)
                .arg(pulled.deleted),
            module);
    QString message = QStringLiteral("同步成功：新增 %1 条，更新 %2 条")
                          .arg(pulled.inserted)
                          .arg(pulled.updated);
    // Deletions are named only when there were any: 3 inserted, 0 updated and 0 deleted give
    // "同步成功：新增 3 条，更新 0 条".
    if (pulled.deleted > 0) message += QStringLiteral("，删除 %1 条").arg(pulled.deleted);
    return {true, message};
}
