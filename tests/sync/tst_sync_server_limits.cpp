// The sync server under hostile and heavy peers, through real HTTP on 127.0.0.1: bodies that
// would exhaust the parser's stack, writes aimed at accounts and the audit queue, peers that
// trickle, malformed requests, large uploads and large tables.
#include "sync_fixture.h"

#include "accounts/accounts.h"
#include "sync/audit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {
// The largest anonymous resident memory (heap, not mapped files) of this process while it
// lives, sampled every 2 ms, in kB.
class AnonymousPeak {
public:
    // The sampling thread starts in the constructor body, after every member (including m_stop as
    // false) is initialised, and m_peak begins at the first sample, so growth() is never negative.
    AnonymousPeak() : m_start(sample()), m_peak(m_start) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                // Only this thread writes m_peak, so a load followed by a store cannot lose an
                // update; growth() reads it only after the thread is joined.
                m_peak = std::max(m_peak.load(), sample());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // Stopping here joins the thread before the atomics it reads are destroyed.
    ~AnonymousPeak() { stop(); }
    // Growth above the memory at the start.
    long growth() {
        // stop() joins first, so the peak is final before the subtraction; for example, a start of
        // 20000 kB and a peak of 31000 kB give 11000. A second call returns the same value because
        // the thread is no longer joinable.
        stop();
        return m_peak - m_start;
    }

private:
    // Reads a line such as "RssAnon:   12345 kB": mid(8) drops the 8-character label, trimming
    // removes the padding, and the first space-separated token is the number. If the file cannot
    // be opened or has no such line, the result is 0, so growth stays 0.
    static long sample() {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').first().toLong();
        return 0;
    }
    // Safe to call more than once: after the first join the thread is no longer joinable.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    long m_start;
    std::atomic<long> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A socket that sends TEXT one byte per STEP_MS until the server closes it or STOP is set;
// true when the server cut it.
bool trickle(int port, const std::string& text, int step_ms, const std::atomic<bool>& stop) {
    // The server address is fixed to the IPv4 loopback, so only the port varies between calls.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bool cut = false;
    // If connect fails, nothing is sent and the function returns false, which counts as not cut.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // i wraps by text.size(), so the text is sent again from its start for as long as the loop
        // runs; text must not be empty.
        for (size_t i = 0; !stop && !cut; i = (i + 1) % text.size()) {
            // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising
            // SIGPIPE, and that error counts as a cut.
            if (::send(fd, &text[i], 1, MSG_NOSIGNAL) != 1) cut = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
            char probe;
            // A non-blocking recv returns 0 only after the server's orderly close; with no data
            // waiting it returns -1. Any bytes the server does send are read one at a time and
            // ignored until that close shows up.
            if (::recv(fd, &probe, 1, MSG_DONTWAIT) == 0) cut = true;
        }
    }
    ::close(fd);
    return cut;
}

// Builds depth nested arrays, for example nested(3) is "[[[]]]".
std::string nested(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}
}  // namespace

class TstSyncServerLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 60000 levels is far beyond the cap in each endpoint's field. The last row puts 64 arrays
    // inside the outer object, giving 65 levels, one past the limit of 64.
    void deeply_nested_json_is_refused_and_the_server_stays_up_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        const QString deep = QString::fromStdString(nested(60000));
        QTest::newRow("auth") << "/api/auth" << "{\"username\": " + deep + ", \"password\": \"x\"}";
        QTest::newRow("submit") << "/api/submit" << "{\"table\": \"resident\", \"data\": " + deep + "}";
        QTest::newRow("logs") << "/api/logs" << "{\"logs\": " + deep + "}";
        QTest::newRow("upload") << "/api/upload" << "{\"filename\": " + deep + "}";
        QTest::newRow("just over the limit")
            << "/api/submit"
            << "{\"table\": \"resident\", \"data\": " + QString::fromStdString(nested(64)) + "}";
    }
    // The same refusal is expected on every path, and the server must still answer afterwards.
    void deeply_nested_json_is_refused_and_the_server_stays_up() {
        QFETCH(QString, path);
        QFETCH(QString, body);
        SyncFixture f;
        auto answer =
            f.client()->Post(path.toStdString(), f.key_headers(), body.toStdString(), "application/json");
        QVERIFY(answer);
        QCOMPARE(answer->status, 400);
        QCOMPARE(error_of(answer), QStringLiteral("JSON嵌套层数过多（上限 64 层）"));
        // A 200 from the root after the refusal shows that the deep body did not bring the server
        // down.
        QCOMPARE(f.client()->Get("/")->status, 200);
        // 63 levels inside the object are still read.
        auto fine = f.client()->Post("/api/logs", f.key_headers(),
                                     "{\"logs\": [], \"x\": " + nested(63) + "}", "application/json");
        QCOMPARE(fine->status, 200);
    }

    // Internal tables must be refused with 403, while a register and the form-data table accept
    // the same body with 200.
    void writes_stay_inside_registers_and_form_tables_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("status");
        QTest::newRow("the audit queue") << "pending_data" << 403;
        QTest::newRow("accounts") << "sys_user" << 403;
        QTest::newRow("settings") << "sys_config" << 403;
        QTest::newRow("the log") << "sys_log" << 403;
        QTest::newRow("certificate templates") << "cert_template" << 403;
        QTest::newRow("a register") << "resident" << 200;
        QTest::newRow("form data") << "custom_form_data" << 200;
    }
    // The single data object carries the columns of a queue row, an account and a setting, so
    // whichever table the entry lands in, approving it would either add an administrator or
    // overwrite the sync secret.
    void writes_stay_inside_registers_and_form_tables() {
        QFETCH(QString, table);
        QFETCH(int, status);
        SyncFixture f;
        QVERIFY(create_account("sub", "pw-sub", "sub_user").ok);
        auto conn = open_db();
        const int accounts = conn->scalar("SELECT COUNT(*) FROM sys_user").toInt();
        // A pending entry that would create an administrator once approved (with a name, so a
        // register takes it).
        QString body = R"({"table": "TABLE", "submit_user": "sub", "data": {"name": "x", "table_name": "sys_user",
            "status": "pending", "username": "evil2", "role": "admin", "key": "sync_secret",
            "value": "x", "data_json": "[]"}})";
        // Replaces the placeholder with this row's table name in the JSON.
        body.replace("TABLE", table);
        auto answer = f.client()->Post("/api/submit", f.key_headers(), body.toStdString(),
                                       "application/json");
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        if (status == 403) QCOMPARE(error_of(answer), QStringLiteral("非法的表名"));
        // Every entry in both lists is approved and the results are ignored, so anything an
        // accepted submission queued has been pushed through approval before the counts are
        // checked.
        for (const QList<PendingEntry>& entries :
             {list_pending_entries("pending"), list_pending_entries(QString())})
            for (const PendingEntry& entry : entries) helintong::_do_approve_single(entry.id, "admin");
        // Even for the accepted rows, approval must not have added any account.
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM sys_user").toInt(), accounts);
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM sys_user WHERE role='admin' AND username "
                              "LIKE 'evil%'")
                     .toInt(),
                 0);
    }

    // Entries are inserted straight into the queue, bypassing /api/submit, so approval itself has
    // to refuse each target table.
    void approval_refuses_entries_aimed_outside_registers_and_forms() {
        SyncFixture f;
        auto conn = open_db();
        const int accounts = conn->scalar("SELECT COUNT(*) FROM sys_user").toInt();
        const QString secret = get_sync_secret();
        // Entries planted (or edited) in the queue by any means.
        for (const auto& [table, data, action] :
             std::vector<std::tuple<QString, QString, QString>>{
                 {"sys_user", R"({"username": "evil", "password": "x", "role": "admin"})", "submit"},
                 {"sys_user", R"({"id": 1})", "delete"},
                 {"sys_config", R"({"key": "sync_secret", "value": "owned"})", "submit"},
                 {"pending_data", R"({"table_name": "sys_user", "status": "pending"})", "submit"}}) {
            // Each row is inserted as pending, so only the approval check stands between it and
            // the write.
            conn->exec("INSERT INTO pending_data (table_name, data_json, submit_user, submit_time, "
                       "status, action) VALUES (?, ?, 'sub', '2026-03-01 08:00:00', 'pending', ?)",
                       {table, data, action});
            // last_insert_id() is the row inserted just above, so each table is approved in turn.
            const auto [ok, message] = helintong::_do_approve_single(conn->last_insert_id(), "admin");
            QVERIFY2(!ok, qPrintable(table));
            QCOMPARE(message, QStringLiteral("不允许审核写入该表：") + table);
        }
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM sys_user").toInt(), accounts);
        QCOMPARE(get_sync_secret(), secret);
        // Refused approvals leave status untouched, so all four planted rows are still pending.
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM pending_data WHERE status='pending'").toInt(), 4);
    }

    // The header deadline is 2, and the header peers send one byte every 300 ms and never send the
    // blank line, so only that deadline can end them.
    void slow_peers_do_not_hold_heartbeats() {
        TestDataDir env;
        init_db();
        QTemporaryDir program;
        SyncServer server;
        server.set_header_deadline(2);
        const int port = free_test_port();
        QVERIFY(server.start("127.0.0.1", port, program.path()).ok);
        const std::string key = get_sync_secret().toStdString();
        std::atomic<bool> stop{false};
        std::atomic<int> cut{0};
        std::vector<std::thread> slow;
        // Headers one byte at a time, and a body one byte at a time: more slow peers than the
        // threads the server keeps.
        const int header_peers = SYNC_SERVING_THREADS / 2 + 2;
        const int body_peers = SYNC_SERVING_THREADS / 2 + 2;
        for (int i = 0; i < header_peers; ++i)
            slow.emplace_back([&] {
                // The request never completes: after the last 'a' the text starts again with
                // "GET", so the header block never ends.
                if (trickle(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaa", 300,
                            stop))
                    ++cut;
            });
        for (int i = 0; i < body_peers; ++i)
            slow.emplace_back([&] {
                // 100000 body bytes at one byte per 2 ms or more would take over 200 s, so only a
                // minimum-rate rule can end these peers within the test.
                const std::string head = "POST /api/logs HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key +
                                         "\r\nContent-Length: 100000\r\n\r\n";
                if (trickle(port, head + std::string(100000, ' '), 2, stop)) ++cut;
            });
        // Gives the slow peers time to connect and take serving threads before the heartbeats
        // start.
        QTest::qWait(300);
        std::vector<qint64> waits;
        QElapsedTimer run;
        run.start();
        // For about 6 s, each heartbeat uses a new client with a 10 s read timeout, so a starved
        // server shows up as a long wait or a failed request rather than a reused connection.
        while (run.elapsed() < 6000) {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(10, 0);
            QElapsedTimer timer;
            timer.start();
            auto beat = client.Get("/api/heartbeat?user=pc2", {{"X-Sync-Key", key}});
            waits.push_back(timer.elapsed());
            QVERIFY(beat);
            QCOMPARE(beat->status, 200);
            QTest::qWait(200);
        }
        // Each trickle loop checks stop, so setting it lets the threads still running finish
        // before they are joined.
        stop = true;
        for (std::thread& t : slow) t.join();
        // The slowest of all the heartbeats must have been answered within one second.
        QVERIFY2(*std::max_element(waits.begin(), waits.end()) < 1000,
                 qPrintable(QString::number(*std::max_element(waits.begin(), waits.end()))));
        // The header trickles end at their deadline, the body trickles at the minimum rate.
        QCOMPARE(cut.load(), header_peers + body_peers);
        server.stop();
    }

    // %1 is the path, %2 the Content-Length and %3 the body. "{\"a\": [1," is 9 bytes of truncated
    // JSON, and "[]" is 2 bytes of valid JSON that is not an object.
    void malformed_requests_get_400_in_chinese_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("error");
        const QString json_head = "POST %1 HTTP/1.1\r\nHost: x\r\nX-Sync-Key: KEY\r\n"
                                  "Content-Type: application/json\r\nContent-Length: %2\r\n\r\n%3";
        for (const char* path : {"/api/auth", "/api/submit", "/api/logs", "/api/upload"})
            QTest::newRow(path) << json_head.arg(path).arg(9).arg("{\"a\": [1,")
                                << "请求体不是有效的JSON";
        QTest::newRow("not an object") << json_head.arg("/api/submit").arg(2).arg("[]")
                                       << "请求体必须是JSON对象";
        QTest::newRow("length abc") << json_head.arg("/api/submit").arg("abc").arg("{}")
                                    << "Content-Length 无效";
        QTest::newRow("length -1") << json_head.arg("/api/submit").arg("-1").arg("{}")
                                   << "Content-Length 无效";
        QTest::newRow("length with a sign")
            << json_head.arg("/api/submit").arg("+2").arg("{}") << "Content-Length 无效";
    }
    // The raw request lets a malformed Content-Length reach the server unchanged, which a normal
    // client would not send.
    void malformed_requests_get_400_in_chinese() {
        QFETCH(QString, raw);
        QFETCH(QString, error);
        SyncFixture f;
        // With the real key in place, the request passes the key check and reaches body parsing.
        raw.replace("KEY", f.secret);
        const std::string answer = raw_exchange(f.port, raw.toStdString());
        // rfind with position 0 is a prefix test on the status line.
        QVERIFY2(answer.rfind("HTTP/1.1 400", 0) == 0, answer.c_str());
        // The body starts after the first blank line, which ends the response headers.
        const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("error").toString(),
                 error);
        // The parser's own exception text must not reach the client.
        QVERIFY(answer.find("json.exception") == std::string::npos);
    }

    // curl runs as a separate process, so only the server's memory in this process is sampled.
    void uploads_stream_to_disk_with_their_own_cap() {
        const QString curl = QStandardPaths::findExecutable("curl");
        QVERIFY2(!curl.isEmpty(), "curl is needed (scripts/install-deps installs it)");
        SyncFixture f;
        const std::string key = f.secret.toStdString();
        // Declared larger than 256 MB: refused before a byte of the body is read.
        std::string answer = raw_exchange(
            f.port, "POST /api/upload HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key +
                        "\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                        "Content-Length: 268435457\r\n\r\n--B");
        QVERIFY2(answer.rfind("HTTP/1.1 413", 0) == 0, answer.c_str());
        QVERIFY(answer.find("256 MB") != std::string::npos);

        // A 48 MB video: accepted, stored whole, and never held in the server's memory.
        QTemporaryDir dir;
        QFile video(dir.filePath("clip.mp4"));
        QVERIFY(video.open(QIODevice::WriteOnly));
        // 48 blocks of 1 MiB give a 48 MiB file. Each block holds one letter, cycling through a to
        // z.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < 48; ++i) {
            block.fill(char('a' + i % 26));
            video.write(block);
        }
        video.close();
        // Sampling starts after the file is written, so the 1 MiB block already allocated does not
        // count as growth.
        AnonymousPeak memory;
        QProcess upload;
        upload.start(curl, {"-s", "-H", "X-Sync-Key: " + f.secret, "-F",
                            "file=@" + video.fileName(),
                            QString("http://127.0.0.1:%1/api/upload").arg(f.port)});
        QVERIFY(upload.waitForFinished(60000));
        const long grown = memory.growth();
        const QJsonObject stored = QJsonDocument::fromJson(upload.readAllStandardOutput()).object();
        QCOMPARE(stored.value("success").toBool(), true);
        QCOMPARE(QFileInfo(f.files_dir() + "/" + stored.value("filename").toString()).size(),
                 video.size());
        // The limit is 16 × 1024 kB = 16 MiB, a third of the file, so buffering the whole upload
        // would fail this check.
        QVERIFY2(grown < 16 * 1024, qPrintable(QString("peak grew by %1 kB").arg(grown)));
        // The temporary body is gone.
        QCOMPARE(QDir(f.files_dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // 300 requests of each kind are compared by their medians, so a few slow outliers do not
    // decide the result.
    void heartbeats_cost_about_a_bare_request() {
        SyncFixture f;
        auto c = f.client();
        // Alternating, so that both see the same machine load.
        std::vector<qint64> root, beat;
        QElapsedTimer timer;
        for (int i = 0; i < 300; ++i) {
            timer.start();
            QVERIFY(c->Get("/"));
            root.push_back(timer.nsecsElapsed());
            timer.start();
            QVERIFY(c->Get("/api/heartbeat?user=pc", f.key_headers()));
            beat.push_back(timer.nsecsElapsed());
        }
        std::sort(root.begin(), root.end());
        std::sort(beat.begin(), beat.end());
        // After sorting, index size/2 (150 here) is the median of each series.
        const double ratio = double(beat[beat.size() / 2]) / double(root[root.size() / 2]);
        QVERIFY2(ratio < 2.0, qPrintable(QString("heartbeat/root median %1").arg(ratio)));
    }

    // 40000 rows, each with 300 three-byte UTF-8 characters of filler, give about 36 MB of filler
    // in the answer.
    void table_answers_stream_with_flat_memory() {
        const QString curl = QStandardPaths::findExecutable("curl");
        QVERIFY2(!curl.isEmpty(), "curl is needed (scripts/install-deps installs it)");
        SyncFixture f;
        {
            auto conn = open_db();
            // One transaction around all 40000 inserts commits them together, and the block closes
            // the connection before the request.
            DbTransaction t(*conn);
            DbStatement insert(*conn, "INSERT INTO resident (name, idcard, house_no, bank_name) "
                                      "VALUES (?, ?, ?, ?)");
            const QString filler(300, QChar(u'村'));
            for (int i = 0; i < 40000; ++i) {
                insert.bind_all({QString("居民%1").arg(i), QString::number(110000 + i), filler,
                                 "农商银行"});
                insert.run();
            }
            t.commit();
        }
        AnonymousPeak memory;
        QProcess get;
        // -D - writes the response headers to stdout and -o writes the body to a file, so stdout
        // holds only the headers checked below.
        get.start(curl, {"-s", "-D", "-", "-o", QDir::temp().filePath("hlt-table.json"), "-H",
                         "X-Sync-Key: " + f.secret,
                         QString("http://127.0.0.1:%1/api/data?table=resident").arg(f.port)});
        QVERIFY(get.waitForFinished(60000));
        const long grown = memory.growth();
        const QByteArray headers = get.readAllStandardOutput();
        // A chunked answer has no Content-Length, which fits a body that is written out as it is
        // produced.
        QVERIFY2(headers.contains("Transfer-Encoding: chunked"), headers.constData());
        QFile saved(QDir::temp().filePath("hlt-table.json"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(saved.readAll()).object();
        saved.remove();
        QCOMPARE(doc.value("count").toInt(), 40000);
        QCOMPARE(doc.value("data").toArray().size(), 40000);
        // The limit is 8 × 1024 kB = 8 MiB, well below the roughly 36 MB the filler alone would
        // need if held in memory.
        QVERIFY2(grown < 8 * 1024, qPrintable(QString("peak grew by %1 kB").arg(grown)));
    }
};

// Runs the slots with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TstSyncServerLimits)
#include "tst_sync_server_limits.moc"
