// The sync HTTP client: methods, headers, bodies, statuses, time limits and bad addresses.
#include "sync/http_client.h"

#include <httplib.h>

#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
class TestServer {
public:
    TestServer() {
        // Echoes the q parameter and the X-Token header, so a test can see what the client sent.
        m_server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                "GET " + req.get_param_value("q") + " " + req.get_header_value("X-Token"),
                "text/plain");
        });
        // Echoes the Content-Type the client sent, followed by the body.
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\": \"no\"}", "application/json");
        });
        // Held until the test lets it go (at most half a minute): only the client's own time
        // limit ends a request to it before that.
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The predicate reads m_released under the mutex, so a release that happens before the
            // wait, or a spurious wake-up, is handled.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_let_go.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        // Binding before the thread starts makes the port known at once; listen_after_bind then
        // serves on that socket.
        port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~TestServer() {
        // Releasing first lets a held /slow handler end at once rather than after its 30 seconds.
        release_slow();
        m_server.stop();
        m_thread.join();
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
    void release_slow() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The flag is set under the mutex before the notify, so a waiter cannot miss it.
            m_released = true;
        }
        m_let_go.notify_all();
    }
    int port = 0;

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_let_go;
    bool m_released = false;
};
}  // namespace

class TstHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_and_answers() {
        TestServer server;
        // The percent-encoded query arrives decoded, as the echoed 村 shows, and the extra header
        // reaches the server.
        HttpResponse r = sync_http_request("GET", server.url("/echo?q=%E6%9D%91"), {},
                                           {{"X-Token", "abc"}}, 3000);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromUtf8(r.body), QString("GET 村 abc"));

        const QByteArray json = QStringLiteral("{\"username\": \"张三\"}").toUtf8();
        // A lower-case method is accepted, and the body goes out as application/json.
        r = sync_http_request("post", server.url("/echo"), json, {}, 3000);
        QVERIFY(r.ok);
        QCOMPARE(r.body, QByteArray("application/json|") + json);

        // A status other than 200 is still an answer.
        r = sync_http_request("GET", server.url("/missing"), {}, {}, 3000);
        QVERIFY(r.ok);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.body, QByteArray("{\"error\": \"no\"}"));
    }

    void time_limit_applies_per_request() {
        TestServer server;
        // 300 ms runs out while the handler is still held, so the result is not ok and carries an
        // error text.
        const HttpResponse r = sync_http_request("GET", server.url("/slow"), {}, {}, 300);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // The limit was that request's own: once the server answers, a later request gets it.
        server.release_slow();
        const HttpResponse late = sync_http_request("GET", server.url("/slow"), {}, {}, 5000);
        QVERIFY2(late.ok, qPrintable(late.error));
        QCOMPARE(late.body, QByteArray("late"));
    }

    void bad_addresses_are_errors_not_requests_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("url");
        // Only http addresses are accepted, so an https address is an error.
        QTest::newRow("not http") << "GET"
                                  << "https://127.0.0.1:1/x";
        QTest::newRow("no host") << "GET"
                                 << "http:///x";
        QTest::newRow("garbage") << "GET"
                                 << "http://[::1";
        QTest::newRow("port out of range") << "GET"
                                           << "http://127.0.0.1:70000/x";
        // PATCH is not among the methods the client accepts.
        QTest::newRow("unknown method") << "PATCH"
                                        << "http://127.0.0.1:1/x";
    }
    void bad_addresses_are_errors_not_requests() {
        QFETCH(QString, method);
        QFETCH(QString, url);
        // Every row must come back not ok with a non-empty error text.
        const HttpResponse r = sync_http_request(method, url, {}, {}, 500);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_http_client.moc"
