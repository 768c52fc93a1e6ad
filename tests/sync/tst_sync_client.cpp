// The sub-account side against a real master: the full pull and the page sync with the
// master-wins rules, the log push, submissions and deletion requests, records waiting for the
// master, the whole-database copy, and what the clerk reads when a request fails.
#include "client_fixture.h"

#include "core/config_store.h"
#include "core/password_hash.h"
#include "core/paths.h"
#include "sync/database_download.h"
#include "sync/master_link.h"
#include "sync/sync_failure.h"
#include "sync/unsent_records.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QFileInfo>
#include <QtTest>

namespace {
// ID_A and ID_B are written into idcard columns on both sides; the tests depend only on their
// being distinct and non-empty, so that a local row holding one of them collides with the master
// row that holds the same value.
const QString ID_A = QStringLiteral("110101199001011234");
const QString ID_B = QStringLiteral("110101199202022345");

// Linear search of the report's tables by name. It returns nullptr when the report has no entry
// for the table, so callers that dereference the result directly assume the pull reported that
// table.
const TablePull* table_of(const PullReport& report, const QString& table) {
    for (const TablePull& pulled : report.tables)
        if (pulled.table == table) return &pulled;
    return nullptr;
}

// An HTTP peer that answers every request with the same raw bytes and then closes.
class CannedPeer {
public:
    // Registers one catch-all GET handler that answers m_answer with m_status, binds it to a free
    // loopback port, and listens on its own thread. The constructor spins until the server is
    // running, so a request sent right after construction is not refused.
    explicit CannedPeer(std::string answer, int status = 200)
        : m_answer(std::move(answer)), m_status(status) {
        m_server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            res.status = m_status;
            res.set_content(m_answer, "application/octet-stream");
        });
        // bind_to_any_port lets the system choose the port. port() reports it, so several peers
        // can run at once without clashing.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() has to come before join(): it is what makes listen_after_bind return on the listening
    // thread.
    ~CannedPeer() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    std::string m_answer;
    int m_status;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A peer that sends the head of an answer and part of its body, then closes the connection.
class CuttingPeer {
public:
    // Builds a raw TCP listener by hand, because the peer must break the HTTP rules. Each accepted
    // connection gets one read of the request, then a head and a fragment of a JSON body, and is
    // then closed. The client is left waiting for bytes that never arrive.
    CuttingPeer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Value-initialising the address leaves sin_port at zero, so bind asks the system for any
        // free port. getsockname then reads back which one was given.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, 8);
        // The accept loop runs until accept fails, which happens once the destructor shuts the
        // socket, or until m_stop is seen.
        m_thread = std::thread([this] {
            while (true) {
                const int peer = ::accept(m_fd, nullptr, nullptr);
                // A connection accepted after m_stop was set is closed unanswered, so the thread
                // can end.
                if (peer < 0 || m_stop) {
                    if (peer >= 0) ::close(peer);
                    return;
                }
                // A single recv consumes the request. Its content is never looked at, since every
                // request gets the same broken answer.
                char buffer[4096];
                ::recv(peer, buffer, sizeof buffer, 0);
                // The head promises a Content-Length of 5000, but only a few dozen body bytes
                // follow before the close. That is what makes the transport see the answer cut off
                // mid-body.
                const std::string head =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n"
                    "\r\n{\"table\": \"resident\", \"count\": 1, \"data\": [{\"id\": 1, \"na";
                ::send(peer, head.data(), head.size(), MSG_NOSIGNAL);
                ::close(peer);
            }
        });
    }
    // m_stop is set before the socket is shut and closed, so the blocked accept returns, the loop
    // sees the flag, and join() does not hang.
    ~CuttingPeer() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    // Atomic because the destructor writes it on one thread while the accept loop reads it on
    // another.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Builds a response for an exchange that completed at the HTTP level (ok is true), so
// sync_failure_text judges only the status and the body.
HttpResponse answered(int status, const QByteArray& body = QByteArray()) {
    HttpResponse r;
    r.ok = true;
    r.status = status;
    r.body = body;
    return r;
}

// Builds a transport failure. ok keeps its default, stage tells whether connecting or exchanging
// failed, reason stands in for the system's text, and timed_out marks a timeout separately from
// that text.
HttpResponse failed(HttpStage stage, const QString& reason, bool timed_out = false) {
    HttpResponse r;
    r.stage = stage;
    r.error = reason;
    r.timed_out = timed_out;
    return r;
}
}  // namespace

// Needed so that HttpResponse can serve as a QTest data column, through addColumn and QFETCH.
Q_DECLARE_METATYPE(HttpResponse)

class TstSyncClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Maps each outcome to the exact text the clerk reads. A 200 answer gives an empty string. A
    // 401 with an error or message field relays that field after a prefix, while a 401 without
    // JSON gives fixed advice about the key. Any other status gives its code. Transport failures
    // are told apart by stage, reason and the timed_out flag.
    void failure_texts_data() {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("text");
        // Shared because a reset while connecting and an answer cut off during the exchange must
        // read the same.
        const QString reset = "连接被重置：服务器可能已停止，请重新启动同步服务";
        QTest::newRow("answered") << answered(200, "{}") << QString();
        QTest::newRow("401 with error")
            << answered(401, R"({"error": "同步密钥不匹配"})") << "服务器返回：同步密钥不匹配";
        QTest::newRow("401 with message")
            << answered(401, R"({"message": "拒绝"})") << "服务器返回：拒绝";
        QTest::newRow("401 plain")
            << answered(401, "no")
            << "同步密钥不匹配（401），请确认PC端和手机端/客户端填入相同的同步密钥";
        QTest::newRow("other status") << answered(500, "{}") << "服务器返回错误：HTTP 500";
        QTest::newRow("refused")
            << failed(HttpStage::Connect, "Connection refused")
            << "连接被拒绝：服务器未启动或端口错误，请确认PC端已启动同步服务且端口号正确";
        // The timed_out flag, not the reason text alone, selects the timeout wording. The connect
        // stage gets the longer advice that mentions the firewall.
        QTest::newRow("connect timed out")
            << failed(HttpStage::Connect, "Connection timed out", true)
            << "连接超时：无法连接到服务器，请检查IP和端口是否正确，服务器是否启动，以及防火墙是否放行";
        QTest::newRow("no route") << failed(HttpStage::Connect, "No route to host")
                                  << "网络不可达：请确认设备在同一局域网内，且IP地址正确";
        QTest::newRow("name") << failed(HttpStage::Connect, "Name or service not known")
                              << "无法解析主机名：请检查IP地址是否正确";
        QTest::newRow("reset on connect")
            << failed(HttpStage::Connect, "Connection reset by peer") << reset;
        QTest::newRow("other connect")
            << failed(HttpStage::Connect, "Permission denied") << "连接失败：Permission denied";
        // The same reason and flag at the Exchange stage give a shorter timeout text than at
        // Connect, so the stage takes part in the choice.
        QTest::newRow("read timed out")
            << failed(HttpStage::Exchange, "Connection timed out", true)
            << "连接超时：请检查IP和端口是否正确，服务器是否启动";
        QTest::newRow("cut off") << failed(HttpStage::Exchange, "Connection reset by peer") << reset;
        QTest::newRow("other") << failed(HttpStage::Exchange, "Broken pipe") << "网络错误：Broken pipe";
    }
    // Exact comparison: any change in wording or punctuation of these texts fails the row.
    void failure_texts() {
        QFETCH(HttpResponse, response);
        QFETCH(QString, text);
        QCOMPARE(sync_failure_text(response), text);
    }

    // The transport finds the system's reason: nobody on the port, an answer cut off.
    void transport_reasons_reach_the_clerk() {
        TestDataDir env;
        // A port expected to have no listener, so the request fails at connect with "refused"
        // rather than timing out.
        const int silent = system_chosen_port();
        const HttpResponse refused = sync_http_request(
            "GET", QStringLiteral("http://127.0.0.1:%1/api/tables").arg(silent), {}, {}, 2000);
        QVERIFY(sync_failure_text(refused).startsWith("连接被拒绝"));

        // Checks against a real socket that the transport classifies an early close mid-body as a
        // reset and not as a short success. QVERIFY2 prints the actual text when the prefix does
        // not match.
        CuttingPeer cutting;
        const HttpResponse cut = sync_http_request(
            "GET", QStringLiteral("http://127.0.0.1:%1/api/data?table=resident").arg(cutting.port()),
            {}, {}, 3000);
        QVERIFY(!cut.ok);
        QVERIFY2(sync_failure_text(cut).startsWith("连接被重置"), qPrintable(sync_failure_text(cut)));
    }

    // Master rows 1, 2 and 3 against local rows 1, 2 (with an old name), 7 (holding ID_B) and 9.
    // The full pull updates row 2, deletes 7 and 9, and skips master row 3 because its idcard ID_B
    // is still held locally by row 7 when inserts are decided. The page sync later inserts row 3
    // despite such a collision.
    void full_pull_and_page_sync_follow_the_master() {
        MasterAndClient sides;
        sides.on_master(QStringLiteral(
            "INSERT INTO resident (id, name, idcard, phone) VALUES (1, '张三', '%1', '1');"
            "INSERT INTO resident (id, name, idcard, phone) VALUES (2, '李四', '', '2');"
            "INSERT INTO resident (id, name, idcard, phone) VALUES (3, '王五', '%2', '3');")
                            .arg(ID_A, ID_B));
        sides.on_client(QStringLiteral(
            "INSERT INTO resident (id, name, idcard, phone) VALUES (1, '张三', '%1', '1');"
            "INSERT INTO resident (id, name, idcard, phone) VALUES (2, '旧名', '', '2');"
            "INSERT INTO resident (id, name, idcard, phone) VALUES (7, '王五本地', '%2', '9');"
            "INSERT INTO resident (id, name) VALUES (9, '主账号已删除');"
            "INSERT INTO party_member (id, name) VALUES (4, '本地党员');"
            "INSERT INTO custom_data (table_name, record_id, column_key, value) "
            "VALUES ('resident', 7, 'custom_1', 'x');")
                            .arg(ID_A, ID_B));

        // The first full pull, against a client that already holds rows of its own.
        const PullReport report = sides.client().pull_all();
        QVERIFY2(report.ok, qPrintable(report.errors.join('\n')));
        const TablePull* residents = table_of(report, "resident");
        QVERIFY(residents);
        QCOMPARE(residents->inserted, 0);  // 3 is left out: local 7 holds its ID number
        QCOMPARE(residents->updated, 1);   // 2 takes the master's name; 1 is equal
        QCOMPARE(residents->deleted, 2);   // 7 and 9 are not on the master
        // Row 2 now carries the master's name, showing that the master wins on differing rows.
        QCOMPARE(sides.client_value("SELECT name FROM resident WHERE id = 2"), QStringLiteral("李四"));
        QCOMPARE(sides.client_count("SELECT count(*) FROM resident WHERE id = 3"), 0);
        // The master holds no party member: the local rows stay.
        QVERIFY(table_of(report, "party_member")->empty);
        QCOMPARE(sides.client_count("SELECT count(*) FROM party_member"), 1);
        // The full pull keeps custom values of deleted rows; the page sync does not.
        QCOMPARE(sides.client_count("SELECT count(*) FROM custom_data WHERE record_id = 7"), 1);

        // The page sync takes row 3 even where a local row holds its ID number.
        sides.on_client(QStringLiteral(
            "INSERT INTO resident (id, name, idcard) VALUES (8, '本地', '%1')").arg(ID_B));
        sides.on_client("INSERT INTO custom_data (table_name, record_id, column_key, value) "
                        "VALUES ('resident', 8, 'custom_1', 'y')");
        // Syncs a single table. inserted 1 is master row 3, and deleted 1 is local row 8, which is
        // not on the master; with it go its custom_data rows.
        const TablePull page = sides.client().pull_page_table("resident");
        QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
        QCOMPARE(page.inserted, 1);
        QCOMPARE(page.deleted, 1);
        QCOMPARE(sides.client_value("SELECT name FROM resident WHERE id = 3"), QStringLiteral("王五"));
        QCOMPARE(sides.client_count("SELECT count(*) FROM custom_data WHERE record_id = 8"), 0);
        // An empty master table leaves the page's rows too.
        const TablePull empty = sides.client().pull_page_table("party_member");
        QVERIFY(empty.empty);
        QCOMPARE(sides.client_count("SELECT count(*) FROM party_member"), 1);
    }

    void a_pull_with_nothing_new_writes_nothing() {
        MasterAndClient sides;
        sides.on_master("INSERT INTO resident (id, name, phone, owner) VALUES (1, '张三', '1', 'clerk');"
                        "INSERT INTO party_member (id, name) VALUES (5, '党员');"
                        "INSERT INTO sys_user (id, username, password, role, enabled_modules) "
                        "VALUES (20, 'clerk', 'x', 'sub_user', '[\"居民信息\"]')");
        QVERIFY(sides.client().pull_all().ok);
        QCOMPARE(sides.client_value("SELECT username FROM sys_user WHERE id = 20"), QStringLiteral("clerk"));

        // The watcher needs its own connection, since data_version only reflects commits made by
        // other connections.
        SqliteConnection watcher(sides.client_db);
        const qint64 before = watcher.scalar("PRAGMA data_version").toLongLong();
        // A byte snapshot of the database file, checked alongside data_version after the repeat
        // pull.
        const QByteArray bytes_before = [&] {
            QFile file(sides.client_db);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        const PullReport again = sides.client().pull_all();
        QVERIFY2(again.ok, qPrintable(again.errors.join('\n')));
        QVERIFY(again.changed_tables().isEmpty());
        QCOMPARE(again.sub_users_changed, 0);
        QCOMPARE(watcher.scalar("PRAGMA data_version").toLongLong(), before);
        QFile file(sides.client_db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes_before);
        // The master answered "unchanged" for every table, without sending it again.
        for (const TablePull& table : again.tables) QVERIFY2(table.unchanged, qPrintable(table.table));

        // One changed resident: only that table comes over.
        sides.on_master("UPDATE resident SET phone = '2' WHERE id = 1");
        // One master update later, only resident may come back as not unchanged. Every other table
        // must still be reported unchanged.
        const PullReport third = sides.client().pull_all();
        for (const TablePull& table : third.tables)
            QVERIFY2(table.unchanged == (table.table != "resident"), qPrintable(table.table));
        QCOMPARE(table_of(third, "resident")->updated, 1);
        QCOMPARE(sides.client_value("SELECT phone FROM resident WHERE id = 1"), QStringLiteral("2"));

        // A row changed here (and not on the master) is fetched and put right by the next pull.
        sides.on_client("UPDATE resident SET phone = '9', sync_stamp = '2099-01-01 00:00:00' WHERE id = 1");
        // The local edit set a sync_stamp far in the future, yet the pull restores the master's
        // phone and counts one update, so a local stamp never outranks the master.
        const PullReport fourth = sides.client().pull_all();
        QCOMPARE(table_of(fourth, "resident")->updated, 1);
        QCOMPARE(sides.client_value("SELECT phone FROM resident WHERE id = 1"), QStringLiteral("2"));
    }

    // Any write to a mirrored table on this PC, whoever makes it and whatever it leaves in the
    // stamps and ids, has the next pull fetch the table and put it right; a counter taken away
    // counts as a change and is made again.
    void a_local_write_has_the_table_fetched_again_data() {
        // Each row damages the local change tracking in a different way. It may skip the stamp,
        // reuse an id with a stamp equal to the master's, drop the update trigger, delete the
        // resident counter row in _table_changes, or drop the whole counter table.
        QTest::addColumn<QString>("local_sql");
        QTest::newRow("edit without a new stamp") << "UPDATE resident SET phone = '9' WHERE id = 2";
        QTest::newRow("delete and insert under the same id")
            << "DELETE FROM resident WHERE id = 2;"
               "INSERT INTO resident (id, name, phone, sync_stamp) "
               "VALUES (2, '冒名', '2', '2026-01-01 00:00:02')";
        QTest::newRow("trigger dropped, then an edit")
            << "DROP TRIGGER \"_table_changes_on_resident_update\";"
               "UPDATE resident SET phone = '9' WHERE id = 2";
        QTest::newRow("counter row deleted, then an edit")
            << "DELETE FROM _table_changes WHERE table_name = 'resident';"
               "UPDATE resident SET phone = '9' WHERE id = 2";
        QTest::newRow("counter table dropped") << "DROP TABLE _table_changes";
    }
    // Two pulls first: the second must report resident unchanged, so the baseline is a quiet table
    // before the local SQL runs.
    void a_local_write_has_the_table_fetched_again() {
        QFETCH(QString, local_sql);
        MasterAndClient sides;
        sides.on_master("INSERT INTO resident (id, name, phone, sync_stamp) VALUES "
                        "(1, '张三', '1', '2026-01-01 00:00:01'), (2, '李四', '2', '2026-01-01 00:00:02'),"
                        "(3, '王五', '3', '2026-01-01 00:00:03')");
        QVERIFY(sides.client().pull_all().ok);
        QVERIFY(table_of(sides.client().pull_all(), "resident")->unchanged);

        sides.on_client(local_sql);
        const PullReport after = sides.client().pull_all();
        QVERIFY2(after.ok, qPrintable(after.errors.join('\n')));
        QVERIFY(!table_of(after, "resident")->unchanged);
        // group_concat over rows ordered by id gives one string per database, so comparing the
        // strings checks that ids, names and phones match row for row.
        const QString rows = "SELECT group_concat(id || name || phone, ',') FROM "
                             "(SELECT * FROM resident ORDER BY id)";
        QCOMPARE(sides.client_value(rows), sides.master_value(rows));
        // Counted again from then on: the next cycle finds nothing new.
        QVERIFY(table_of(sides.client().pull_all(), "resident")->unchanged);
    }

    // Row 30 comes from the master with is_active 0 and is mirrored. Row 31 exists only locally
    // and must survive the pull. The client's stored password for 30 must not verify against the
    // master's plain "secret".
    void sub_accounts_are_mirrored_but_never_removed() {
        MasterAndClient sides;
        sides.on_master("INSERT INTO sys_user (id, username, password, role, enabled_modules, is_active) "
                        "VALUES (30, 'wang', 'secret', 'sub_user', '[\"居民信息\"]', 0)");
        sides.on_client("INSERT INTO sys_user (id, username, password, role) "
                        "VALUES (31, 'local_only', 'x', 'sub_user')");
        QVERIFY(sides.client().pull_all().ok);
        QCOMPARE(sides.client_value("SELECT is_active FROM sys_user WHERE id = 30"), QStringLiteral("0"));
        QVERIFY(!verify_password(sides.client_value("SELECT password FROM sys_user WHERE id = 30"),
                                 "secret"));
        QCOMPARE(sides.client_count("SELECT count(*) FROM sys_user WHERE id = 31"), 1);
        sides.on_master("UPDATE sys_user SET enabled_modules = '[]', is_active = 1 WHERE id = 30");
        // Changing modules and activity on the master counts as one changed sub account on the
        // next pull.
        QCOMPARE(sides.client().pull_all().sub_users_changed, 1);
        QCOMPARE(sides.client_value("SELECT enabled_modules FROM sys_user WHERE id = 30"), QStringLiteral("[]"));
    }

    // 150 unsent rows go in two cycles; a failed push leaves the same rows for the next one.
    void log_rows_go_in_batches_and_after_failures() {
        // 150 unsent rows. master_before is the master's log count beforehand, so the check at the
        // end counts only what this client added.
        MasterAndClient sides;
        QString rows;
        for (int i = 1; i <= 150; ++i)
            rows += QStringLiteral("INSERT INTO sys_log (op_time, op_user, op_type, op_desc, synced) "
                                   "VALUES ('2026-01-01 08:00:00', 'clerk', '新增', 'row %1', 0);")
                        .arg(i);
        sides.on_client(rows);
        const int master_before = sides.master_count("SELECT count(*) FROM sys_log");

        // With the master down, the pull fails, log_error carries the refused text, and not one of
        // the 150 rows is marked as synced.
        sides.stop_master();
        const PullReport offline = sides.client().pull_all();
        QVERIFY(!offline.ok);
        QVERIFY(offline.log_error.startsWith("连接被拒绝"));
        QCOMPARE(sides.client_count("SELECT count(*) FROM sys_log WHERE synced = 0"), 150);

        sides.restart_master();
        // One cycle sends at most 100 rows. The second sends the remaining 50, and a third sends
        // 0, because nothing is left with synced = 0.
        QCOMPARE(sides.client().pull_all().logs_sent, 100);
        QCOMPARE(sides.client_count("SELECT count(*) FROM sys_log WHERE synced = 0"), 50);
        // Exactly the first hundred, by id.
        QCOMPARE(sides.client_value("SELECT op_desc FROM sys_log WHERE synced = 0 ORDER BY id LIMIT 1"),
                 QStringLiteral("row 101"));
        // The master records the rows under the sending user, which is "clerk" in this fixture.
        QCOMPARE(sides.master_count("SELECT count(*) FROM sys_log WHERE source_user = 'clerk'"), 100);
        QCOMPARE(sides.client().pull_all().logs_sent, 50);
        QCOMPARE(sides.master_count("SELECT count(*) FROM sys_log") - master_before, 150);
        QCOMPARE(sides.client().pull_all().logs_sent, 0);
    }

    void submissions_and_deletion_requests() {
        // Master row 1 holds ID_A. A submission with the same idcard but another name is accepted
        // but queued for review, and the message quotes the duplicate number. A submission without
        // an idcard is applied at once.
        MasterAndClient sides;
        sides.on_master(QStringLiteral(
            "INSERT INTO resident (id, name, idcard) VALUES (1, '张三', '%1')").arg(ID_A));
        const SyncClient client = sides.client();
        const OpResult queued = client.submit(
            "resident", {{"name", QStringLiteral("张三丰")}, {"idcard", ID_A}});
        QVERIFY(queued.ok);
        QCOMPARE(queued.message, QStringLiteral("数据已提交，需主账号审核：身份证号重复（%1），数据有差异，需审核").arg(ID_A));
        const OpResult applied = client.submit("resident", {{"name", QStringLiteral("新居民")}});
        QCOMPARE(applied.message, QStringLiteral("数据已同步到主账号"));
        // The master stamps the directly applied row with the submitting user as its owner.
        QCOMPARE(sides.master_value("SELECT owner FROM resident WHERE name = '新居民'"), QStringLiteral("clerk"));

        // A deletion request succeeds only as a request: the master still holds row 1 until it is
        // approved.
        const OpResult deletion = client.request_delete("resident", 1);
        QVERIFY(deletion.ok);
        QCOMPARE(deletion.message, QStringLiteral("删除请求已提交，需主账号审核通过后生效"));
        QCOMPARE(sides.master_count("SELECT count(*) FROM resident WHERE id = 1"), 1);

        // sys_user submissions are refused with 403. The message is the submit-failure prefix
        // followed by the status text from sync_failure_text.
        const OpResult forbidden = client.submit("sys_user", {{"username", "x"}});
        QVERIFY(!forbidden.ok);
        QCOMPARE(forbidden.message, QStringLiteral("提交失败：服务器返回错误：HTTP 403"));

        // A client whose token comes from a different key. Its probe reports a key problem and its
        // submissions fail.
        SyncClient wrong(sides.endpoint(sync_token_for("wrong-key")));
        QVERIFY(wrong.probe().message.contains("密钥"));
        QVERIFY(!wrong.submit("resident", {{"name", "x"}}).ok);
        sides.stop_master();
        // With the master stopped, the deletion request fails with its own prefix followed by the
        // refused text.
        QVERIFY(client.request_delete("resident", 1).message.startsWith("删除请求提交失败：连接被拒绝"));
    }

    // A record saved while the master was away stays through pulls, moves aside when a master
    // row takes its id, and reaches the master exactly once when it answers again.
    void waiting_records_survive_and_go_once() {
        // The client's local row 1 is an offline record, while the master's row 1 is a different
        // person. The offline submit must fail and leave row 1 marked as waiting.
        MasterAndClient sides;
        sides.on_master("INSERT INTO resident (id, name) VALUES (1, '主账号居民')");
        sides.on_client("INSERT INTO resident (id, name, phone) VALUES (1, '离线新增', '139')");
        sides.stop_master();
        const SyncClient offline = sides.client();
        // The trailing 1 ties this submission to local row 1; afterwards is_unsent reports
        // resident 1 as waiting.
        const OpResult sent = offline.submit("resident", {{"name", QStringLiteral("离线新增")}, {"phone", "139"}}, 1);
        QVERIFY(!sent.ok);
        QVERIFY(sent.message.startsWith("提交失败：连接被拒绝"));
        {
            SqliteConnection conn(sides.client_db);
            QVERIFY(is_unsent(conn, "resident", 1));
        }
        sides.restart_master();
        // The pull resubmits the waiting record once, then mirrors the master. Row 1 becomes the
        // master's own record, and the offline record reappears under whatever id the master gave
        // it.
        const PullReport report = sides.client().pull_all();
        QVERIFY2(report.ok, qPrintable(report.errors.join('\n')));
        QCOMPARE(report.resubmitted, 1);
        QCOMPARE(sides.master_count("SELECT count(*) FROM resident WHERE name = '离线新增'"), 1);
        // The master's own row 1 is intact, and the client mirrors both under the master's ids.
        QCOMPARE(sides.master_value("SELECT name FROM resident WHERE id = 1"), QStringLiteral("主账号居民"));
        QCOMPARE(sides.client_value("SELECT name FROM resident WHERE id = 1"), QStringLiteral("主账号居民"));
        const QString master_id = sides.master_value("SELECT id FROM resident WHERE name = '离线新增'");
        QCOMPARE(sides.client_value("SELECT id FROM resident WHERE name = '离线新增'"), master_id);
        {
            SqliteConnection conn(sides.client_db);
            QVERIFY(all_unsent(conn).isEmpty());
        }
        // A second pull finds nothing waiting and sends nothing, so the master still holds exactly
        // one copy.
        QCOMPARE(sides.client().pull_all().resubmitted, 0);
        QCOMPARE(sides.master_count("SELECT count(*) FROM resident WHERE name = '离线新增'"), 1);
    }

    // The master applied a record but its answer never came back: the record is found among the
    // master's rows and not sent a second time.
    void a_lost_answer_does_not_send_twice() {
        // The submit reaches the master. Inserting the same record locally as row 50 and marking
        // it unsent then simulates an answer that never arrived.
        MasterAndClient sides;
        QVERIFY(sides.client().submit("party_member", {{"name", QStringLiteral("赵六")}, {"phone", "1"}}).ok);
        sides.on_client("INSERT INTO party_member (id, name, phone) VALUES (50, '赵六', '1')");
        {
            SqliteConnection conn(sides.client_db);
            mark_unsent(conn, "party_member", 50);
        }
        // The pull matches the waiting row against the master's rows, so it resubmits nothing and
        // clears the mark. Each side then holds exactly one copy.
        const PullReport report = sides.client().pull_all();
        QVERIFY(report.ok);
        QCOMPARE(report.resubmitted, 0);
        QCOMPARE(sides.master_count("SELECT count(*) FROM party_member WHERE name = '赵六'"), 1);
        QCOMPARE(sides.client_count("SELECT count(*) FROM party_member WHERE name = '赵六'"), 1);
        SqliteConnection conn(sides.client_db);
        QVERIFY(all_unsent(conn).isEmpty());
    }

    // A waiting record deleted here is never sent; a deletion of it asks the master nothing.
    void deleting_a_waiting_record_stays_local() {
        // Deleting a record that is still waiting succeeds without contacting the master: no
        // pending_data row appears there.
        MasterAndClient sides;
        sides.on_client("INSERT INTO resident (id, name) VALUES (3, '待提交')");
        {
            SqliteConnection conn(sides.client_db);
            mark_unsent(conn, "resident", 3);
        }
        QVERIFY(sides.client().request_delete("resident", 3).ok);
        QCOMPARE(sides.master_count("SELECT count(*) FROM pending_data"), 0);
    }

    void a_cut_answer_leaves_the_table() {
        MasterAndClient sides;
        sides.on_client("INSERT INTO resident (id, name) VALUES (1, '本地')");
        // The endpoint keeps the fixture's token but points at the cutting peer, so the page pull
        // fails during the read.
        CuttingPeer cutting;
        MasterEndpoint at = sides.endpoint();
        at.port = cutting.port();
        const TablePull pulled = SyncClient(at).pull_page_table("resident");
        QVERIFY(!pulled.error.isEmpty());
        // The failed pull must leave the local table untouched, rather than clearing it before the
        // answer is complete.
        QCOMPARE(sides.client_value("SELECT name FROM resident WHERE id = 1"), QStringLiteral("本地"));

        // A complete answer that is not JSON gives the fixed format-error text, and the row count
        // stays at 1.
        CannedPeer garbage("<html>not json</html>");
        at.port = garbage.port();
        QCOMPARE(SyncClient(at).pull_page_table("resident").error, QStringLiteral("服务器返回数据格式错误"));
        QCOMPARE(sides.client_count("SELECT count(*) FROM resident"), 1);
    }

    // Maps a request's failure text to the status line shown after a failed automatic connection.
    // Both forms of key mismatch give the same advice. Refused and timed-out connections name host
    // and port, and any other text is passed through after the prefix.
    void auto_connect_status_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        QTest::newRow("key") << "服务器返回：同步密钥不匹配，请在手机端/客户端填入正确的同步密钥"
                             << "自动连接失败：同步密钥不匹配，请在「数据同步」页面填写正确的同步密钥";
        QTest::newRow("401") << "同步密钥不匹配（401），请确认PC端和手机端/客户端填入相同的同步密钥"
                             << "自动连接失败：同步密钥不匹配，请在「数据同步」页面填写正确的同步密钥";
        QTest::newRow("refused")
            << "连接被拒绝：服务器未启动或端口错误，请确认PC端已启动同步服务且端口号正确"
            << "自动连接失败：主账号 10.0.0.2:8888 未启动同步服务";
        QTest::newRow("timeout")
            << "连接超时：无法连接到服务器，请检查IP和端口是否正确，服务器是否启动，以及防火墙是否放行"
            << "自动连接失败：连接主账号 10.0.0.2:8888 超时，请检查网络和防火墙";
        QTest::newRow("other") << "无法解析主机名：请检查IP地址是否正确"
                               << "自动连接失败：无法解析主机名：请检查IP地址是否正确";
    }
    void auto_connect_status() {
        QFETCH(QString, error);
        QFETCH(QString, status);
        QCOMPARE(auto_connect_failure_text("10.0.0.2", 8888, error), status);
    }

    // The link against the master: a wrong key at the automatic connection, the worker's
    // cycles, and a disconnection that ends the worker within a second.
    void master_link_connects_cycles_and_stops() {
        // Statuses arrive through a DirectConnection, so the lambda runs on whichever thread
        // emits, including the worker. The lock guards the list against the test thread reading
        // it.
        SyncFixture master;
        QStringList statuses;
        QMutex lock;
        MasterLink link;
        link.set_user("clerk");
        link.set_cycle_seconds(1);
        QObject::connect(&link, &MasterLink::status_changed, &link,
                         [&](const QString& text, MasterLink::Tone) {
                             QMutexLocker locked(&lock);
                             statuses << text;
                         }, Qt::DirectConnection);

        CannedPeer refusing(R"({"error": "同步密钥不匹配，请在手机端/客户端填入正确的同步密钥"})", 401);
        // The true argument gives the automatic-connection wording. The 401 from the canned peer
        // becomes the key-mismatch status, and the link stays disconnected.
        QVERIFY(!link.connect_to("127.0.0.1", refusing.port(), true).ok);
        QCOMPARE(statuses.last(), QStringLiteral("自动连接失败：同步密钥不匹配，请在「数据同步」页面填写正确的同步密钥"));
        QVERIFY(!link.connected());

        // A manual connection to the real master succeeds and stores the master's port in sys
        // config.
        QVERIFY(link.connect_to("127.0.0.1", master.server.port(), false).ok);
        QVERIFY(link.connected());
        QCOMPARE(get_sys_config("master_port").value_or(QString()), QString::number(master.server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(link.online(), 10000);
        // With one-second cycles, two "online, last synced" statuses show that the worker has
        // completed at least two cycles.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker locked(&lock);
                return statuses.filter("主账号在线，最后同步：").size() >= 2;
            }(),
            15000);
        QCOMPARE(link.manual_sync().message, QStringLiteral("数据同步完成"));

        // Disconnected while the worker waits for its next cycle (a request under way ends
        // when it is answered).
        const int seen = [&] {
            QMutexLocker locked(&lock);
            return int(statuses.size());
        }();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker locked(&lock);
                return statuses.size() > seen && statuses.last().contains("最后同步：");
            }(),
            15000);
        // disconnect_master must end the worker thread before it returns, and within a second.
        // After that, sync and submit report that no master is connected.
        QElapsedTimer stopping;
        stopping.start();
        link.disconnect_master();
        QVERIFY(!link.worker_alive());
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(link.manual_sync().message, QStringLiteral("请先连接主账号"));
        QCOMPARE(link.submit("resident", {{"name", "x"}}).message, QStringLiteral("未连接主账号"));
    }

    void whole_database_copy() {
        MasterAndClient sides;
        // PrivateProgramDir is kept alive through the whole test, while downloads and the temp
        // file check run.
        PrivateProgramDir program;
        sides.on_master("INSERT INTO resident (id, name) VALUES (1, '主账号居民')");
        sides.on_client("INSERT INTO resident (id, name) VALUES (5, '本地居民')");
        const QByteArray before = [&] {
            QFile file(sides.client_db);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();

        // A 99-byte body is rejected as empty or invalid, while 4096 bytes of junk get as far as
        // the database-format check. Neither may touch the client database or leave the temp
        // download file behind.
        CannedPeer tiny(std::string(99, 'x'));
        const DatabaseDownload refused =
            download_master_database("127.0.0.1", tiny.port(), sides.master.token, sides.client_db);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.error, QStringLiteral("下载的数据为空或无效"));
        CannedPeer not_a_database(std::string(4096, 'x'));
        const DatabaseDownload garbage = download_master_database(
            "127.0.0.1", not_a_database.port(), sides.master.token, sides.client_db);
        QVERIFY(garbage.error.startsWith("下载的文件不是有效的数据库文件"));
        QFile file(sides.client_db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QVERIFY(!QFileInfo::exists(QDir(get_writable_app_dir()).filePath("sync_download_temp.db")));

        // Read through a connection that stays open over the replacement.
        SqliteConnection open_reader(sides.client_db);
        const DatabaseDownload copied = download_master_database(
            "127.0.0.1", sides.master.server.port(), sides.master.token, sides.client_db);
        QVERIFY2(copied.ok, qPrintable(copied.error));
        QVERIFY(copied.bytes >= 100);
        QCOMPARE(open_reader.scalar("SELECT name FROM resident WHERE id = 1").toString(),
                 QStringLiteral("主账号居民"));
        QCOMPARE(open_reader.scalar("SELECT count(*) FROM resident WHERE id = 5").toInt(), 0);
        // The replaced database is kept at backup_path, and it still holds the local row 5.
        QCOMPARE(query_scalar(copied.backup_path, "SELECT name FROM resident WHERE id = 5").toString(),
                 QStringLiteral("本地居民"));

        // A token from the wrong key is refused by the master, and the error relays the master's
        // own text after the prefix.
        const DatabaseDownload denied = download_master_database(
            "127.0.0.1", sides.master.server.port(), sync_token_for("wrong-key"), sides.client_db);
        QVERIFY(denied.error.startsWith("服务器返回："));
    }
};

// Generates a main that runs without a GUI and executes each private slot as a test, with the
// _data slots feeding their rows.
QTEST_GUILESS_MAIN(TstSyncClient)
#include "tst_sync_client.moc"
