// Load generator and data maker for the sync server benchmark.
//   prepare DB RESIDENTS MEMBERS   fill resident and party_member with generated rows
//   writer  DB SECONDS STOPFILE    insert into contract in small transactions until STOPFILE
//                                  exists (or SECONDS pass); prints rows written
//   load    PORT KEY REQUESTS      heartbeats, GET /api/data of party_member and submissions to
//                                  children, one request at a time; prints figures as JSON
//   fetch   PORT KEY TABLE         one GET /api/data, body to stdout (for timing from outside)
//   beats   PORT KEY REQUESTS      heartbeats only, one at a time; prints the median in ms
//   bare    PORT                   the reference: a cpp-httplib server with the sync server's
//                                  settings answering the heartbeat with a fixed text, no key
//                                  check; runs until killed
//   slow    PORT KEY CLIENTS SECONDS  peers that trickle headers and bodies for SECONDS
#include "core/sqlite_db.h"
#include "sync/sync_server.h"

#include <httplib.h>
#include <QCoreApplication>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {
// Empties resident, party_member and children, then refills the first two, all inside one
// transaction, so a reader sees either the old rows or the complete new set. One prepared
// statement per table is reused: each row is bound, stepped, then reset before the next bind.
int prepare(const QString& db, int residents, int members) {
    SqliteConnection conn(db, 30000);
    DbTransaction t(conn);
    conn.exec("DELETE FROM resident");
    conn.exec("DELETE FROM party_member");
    conn.exec("DELETE FROM children");
    {
        DbStatement insert(
            conn,
            "INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, "
            "relation, family_count, grid_worker, bank_name, bank_card, owner, sync_stamp) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Every generated value is unique or cycles predictably. For i = 7 the ID is "3301" plus 7
        // padded to 14 digits (18 characters), the phone is "138" plus eight digits, and the house
        // number is 7 / 4 = 1, so four consecutive residents share a house. Grid workers cycle
        // through 20 names.
        for (int i = 0; i < residents; ++i) {
            insert.bind_all(
                {QStringLiteral("居民%1").arg(i),
                 QStringLiteral("3301%1").arg(i, 14, 10, QChar('0')),
                 i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("1980-01-01"),
                 QStringLiteral("138%1").arg(i, 8, 10, QChar('0')),
                 QStringLiteral("%1号").arg(i / 4), QStringLiteral("户主"), QString::number(4),
                 QStringLiteral("网格员%1").arg(i % 20), QStringLiteral("农商银行"),
                 QStringLiteral("6222%1").arg(i, 12, 10, QChar('0')), QStringLiteral("admin"),
                 QStringLiteral("2026-01-01 08:00:00")});
            insert.step();
            insert.reset();
        }
    }
    {
        DbStatement insert(conn,
                           "INSERT INTO party_member (name, idcard, gender, age, phone, address) "
                           "VALUES (?,?,?,?,?,?)");
        for (int i = 0; i < members; ++i) {
            // Members get ages 30 to 79 (30 + i % 50) and addresses spread over nine groups (i %
            // 9).
            insert.bind_all({QStringLiteral("党员%1").arg(i),
                             QStringLiteral("4401%1").arg(i, 14, 10, QChar('0')),
                             QStringLiteral("男"), QString::number(30 + i % 50),
                             QStringLiteral("139%1").arg(i, 8, 10, QChar('0')),
                             QStringLiteral("村%1组").arg(i % 9)});
            insert.step();
            insert.reset();
        }
    }
    // If nothing was thrown, the deletions and inserts become visible only at this point.
    t.commit();
    return 0;
}

// Keeps write pressure on the same database while the server is measured. It stops at whichever
// comes first, SECONDS elapsing or STOPFILE appearing.
int writer(const QString& db, int seconds, const QString& stop_file) {
    SqliteConnection conn(db, 30000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long long rows = 0;
    while (std::chrono::steady_clock::now() < end && !QFile::exists(stop_file)) {
        // Each pass commits ten contract rows in one short transaction and then sleeps 5 ms, so
        // other connections can get in between.
        DbTransaction t(conn);
        for (int i = 0; i < 10; ++i)
            conn.exec("INSERT INTO contract (contract_name, party_a) VALUES (?, 'bench-writer')",
                      {QStringLiteral("合同%1").arg(rows + i)});
        t.commit();
        rows += 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The printed count covers committed passes only, ten rows each.
    std::printf("%lld\n", rows);
    return 0;
}

// Cycles three request kinds by i % 3: 0 is a heartbeat, 1 is a party_member data fetch and 2 is a
// children submission. A fresh client is built for every request and the requests run one after
// another, so each time measures a single request with nothing queued behind it.
int load(int port, const std::string& key, int requests) {
    std::vector<double> all, beats, data, submits;
    int failures = 0, inserted = 0;
    const httplib::Headers headers = {{"X-Sync-Key", key}};
    const auto run_start = std::chrono::steady_clock::now();
    for (int i = 0; i < requests; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(30, 0);
        const auto start = std::chrono::steady_clock::now();
        const int kind = i % 3;
        httplib::Result result = [&] {
            if (kind == 0)
                return client.Get(("/api/heartbeat?user=bench" + std::to_string(i % 7)).c_str(),
                                  headers);
            if (kind == 1) return client.Get("/api/data?table=party_member", headers);
            // The submitted ID is "5101" followed by 1000000000 + i, so every submission in a run
            // carries a different ID.
            const std::string body =
                "{\"table\": \"children\", \"submit_user\": \"bench\", \"data\": {\"name\": "
                "\"儿童" +
                std::to_string(i) + "\", \"idcard\": \"5101" + std::to_string(1000000000 + i) +
                "\", \"gender\": \"女\"}}";
            return client.Post("/api/submit", headers, body, "application/json");
        }();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // A submission only counts as successful if its body contains an "id" field. A 200 reply
        // without one is counted as a failure.
        const bool ok = result && result->status == 200 &&
                        (kind != 2 || result->body.find("\"id\": ") != std::string::npos);
        if (!ok) {
            // Only the first five failures are written to stderr. The rest are just counted, and
            // their times are left out of every percentile.
            if (failures < 5)
                std::fprintf(stderr, "request %d (kind %d) failed: %s %d %.200s\n", i, kind,
                             result ? "status" : httplib::to_string(result.error()).c_str(),
                             result ? result->status : 0, result ? result->body.c_str() : "");
            ++failures;
            continue;
        }
        if (kind == 2) ++inserted;
        all.push_back(ms);
        (kind == 0 ? beats : kind == 1 ? data : submits).push_back(ms);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start).count();
    // Nearest-rank percentile on a sorted copy. With 100 samples and p = 0.99 the index is 0.99 ×
    // 99 + 0.5 = 98.51, truncated to 98. An empty list yields 0.
    const auto pct = [](std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
    };
    std::printf(
        "{\"requests\": %d, \"failures\": %d, \"submissions_inserted\": %d, \"seconds\": %.3f, "
        "\"requests_per_second\": %.1f, \"p50_ms\": %.3f, \"p99_ms\": %.3f, "
        "\"heartbeat_p50_ms\": %.3f, \"data_1000_p50_ms\": %.3f, \"data_1000_p99_ms\": %.3f, "
        "\"submit_p50_ms\": %.3f, \"submit_p99_ms\": %.3f}\n",
        requests, failures, inserted, seconds, requests / seconds, pct(all, 0.5), pct(all, 0.99),
        pct(beats, 0.5), pct(data, 0.5), pct(data, 0.99), pct(submits, 0.5), pct(submits, 0.99));
    // Any failed request makes the exit status 1, even though the figures are still printed.
    return failures == 0 ? 0 : 1;
}

// Writes the raw body with no newline added. A transport error or a non-200 reply prints nothing
// and returns 1.
int fetch(int port, const std::string& key, const std::string& table) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto result = client.Get(("/api/data?table=" + table).c_str(), {{"X-Sync-Key", key}});
    if (!result || result->status != 200) return 1;
    std::fwrite(result->body.data(), 1, result->body.size(), stdout);
    return 0;
}
// Stops with status 1 at the first failed heartbeat, before printing. Otherwise it prints the
// middle sorted time followed by the largest.
int beats(int port, const std::string& key, int requests) {
    std::vector<double> times;
    const httplib::Headers headers = {{"X-Sync-Key", key}};
    for (int i = 0; i < requests; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        const auto start = std::chrono::steady_clock::now();
        auto result = client.Get("/api/heartbeat?user=bench", headers);
        if (!result || result->status != 200) return 1;
        times.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f %.3f\n", times[times.size() / 2], times.back());
    return 0;
}

// Uses the same thread pool size, keep-alive limit and timeouts as the sync server. Any difference
// in timing therefore comes from the server's own handling.
int bare(int port) {
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(SYNC_SERVING_THREADS); };
    // A limit of one request per connection means every request needs its own connection.
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(10, 0);
    // The pattern ".*" makes every GET path return the same fixed heartbeat text.
    server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content("{\"success\": true, \"server_time\": \"2026-01-01 08:00:00\"}",
                        "application/json; charset=utf-8");
    });
    // listen blocks until the process is killed. It returns 1 if the port cannot be bound.
    return server.listen("127.0.0.1", port) ? 0 : 1;
}

// CLIENTS sockets, half sending their headers and half a body one byte every 100 ms; each
// reconnects when the server cuts it. Prints how many times they were cut.
int slow(int port, const std::string& key, int clients, int seconds) {
    // Each thread keeps reconnecting until the deadline. Odd-numbered clients trickle an
    // unfinished GET header, while even-numbered ones send a complete POST header and then trickle
    // a 1000-byte body.
    std::atomic<int> cuts{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const std::string text =
                c % 2 ? "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(1000, 'a')
                      : "POST /api/logs HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key +
                            "\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, ' ');
            while (std::chrono::steady_clock::now() < end) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(uint16_t(port));
                ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
                // A failed connect is not counted. The socket is closed and the loop retries
                // straight away.
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    // The headers of the body variant go at once; the rest trickles.
                    size_t i = c % 2 ? 0 : text.find("\r\n\r\n") + 4;
                    if (i) ::send(fd, text.data(), i, MSG_NOSIGNAL);
                    for (; i < text.size() && std::chrono::steady_clock::now() < end; ++i) {
                        // MSG_NOSIGNAL makes a write to a closed socket return an error instead of
                        // raising SIGPIPE and killing the process.
                        if (::send(fd, &text[i], 1, MSG_NOSIGNAL) != 1) break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        char probe;
                        // A non-blocking recv returns 0 only when the server has closed the
                        // connection. A return of -1 with nothing to read lets the trickle
                        // continue.
                        if (::recv(fd, &probe, 1, MSG_DONTWAIT) == 0) break;
                    }
                    // Any attempt that ends before the deadline is counted. That covers a failed
                    // send, a close seen by recv, and also an attempt that sent its whole text in
                    // time.
                    if (std::chrono::steady_clock::now() < end) ++cuts;
                }
                ::close(fd);
            }
        });
    // Joining every thread before printing ensures the count includes all of them.
    for (std::thread& t : threads) t.join();
    std::printf("%d\n", cuts.load());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // The Qt application object is created before any mode runs.
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    // Each mode requires its exact argument count; anything else falls through to the usage line
    // and exit code 2. atoi turns non-numeric arguments into 0.
    if (mode == "prepare" && argc == 5)
        return prepare(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "writer" && argc == 5)
        return writer(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                      QString::fromLocal8Bit(argv[4]));
    if (mode == "load" && argc == 5) return load(std::atoi(argv[2]), argv[3], std::atoi(argv[4]));
    if (mode == "fetch" && argc == 5) return fetch(std::atoi(argv[2]), argv[3], argv[4]);
    if (mode == "beats" && argc == 5) return beats(std::atoi(argv[2]), argv[3], std::atoi(argv[4]));
    if (mode == "bare" && argc == 3) return bare(std::atoi(argv[2]));
    if (mode == "slow" && argc == 6)
        return slow(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: bench_sync_load prepare|writer|load|fetch|beats|bare|slow ...\n");
    return 2;
}
