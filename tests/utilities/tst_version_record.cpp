// Version texts compared part by part, the version record in sys_update_log, and what the update
// check makes of the update document (fetched from a local server).
#include "core/config_store.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/sqlite_db.h"
#include "core/version.h"
#include "support/test_env.h"
#include "utilities/update_check.h"
#include "utilities/version_history.h"

#include <httplib.h>
#include <QElapsedTimer>
#include <QtTest>
#include <thread>

namespace {
// Serves one fixed body at /version.json and remembers the User-Agent it was asked with.
class UpdateServer {
public:
    // Binds to a free port on the loopback address, then listens on its own thread. The loop waits
    // until the server runs, so url() is usable as soon as the constructor returns. The handler
    // writes user_agent on the server thread, and the tests read it only after the fetch has
    // returned.
    explicit UpdateServer(std::string body) : m_body(std::move(body)) {
        m_server.Get("/version.json",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         user_agent = request.get_header_value("User-Agent");
                         response.set_content(m_body, "application/json");
                     });
        port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stopping comes before joining, because listen_after_bind blocks until the server is stopped.
    ~UpdateServer() {
        m_server.stop();
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/version.json").arg(port); }
    int port = 0;
    std::string user_agent;

private:
    std::string m_body;
    httplib::Server m_server;
    std::thread m_thread;
};

// Rows come in insertion order (by id), each as "old>new:desc", so a whole log compares against
// one list.
QStringList update_log() {
    QStringList rows;
    auto conn = open_db();
    for (const DbRow& row : conn->query(
             "SELECT old_version, new_version, update_desc FROM sys_update_log ORDER BY id"))
        rows << row.text(0) + ">" + row.text(1) + ":" + row.text(2);
    return rows;
}
}  // namespace

class TstVersionRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Parts compare as integers, so 3 < 25, and missing parts count as zero, so a trailing ".0"
    // changes nothing. Non-numeric parts are dropped: "4.0.beta.26" becomes 4.0.26 > 4.0.25, and
    // "v5.0" keeps only 0, which is less than 4. An empty text equals 0.0. A part too large for 32
    // bits must still compare as larger.
    void versions_compare_as_numbers_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("3 is less than 25") << "4.0.3"
                                           << "4.0.25" << -1;
        QTest::newRow("minor decides") << "4.1"
                                       << "4.0.25" << 1;
        QTest::newRow("trailing zero") << "4.0.25.0"
                                       << "4.0.25" << 0;
        QTest::newRow("equal") << "4.0.25"
                               << "4.0.25" << 0;
        QTest::newRow("longer and greater") << "4.0.25.1"
                                            << "4.0.25" << 1;
        QTest::newRow("major") << "10.0"
                               << "9.9.9" << 1;
        QTest::newRow("non-digit parts dropped") << "4.0.beta.26"
                                                 << "4.0.25" << 1;
        QTest::newRow("prefix letter drops the part") << "v5.0"
                                                      << "4.0.25" << -1;
        QTest::newRow("empty is zero") << ""
                                       << "0.0" << 0;
        QTest::newRow("huge part") << "4.0.99999999999"
                                   << "4.0.25" << 1;
    }
    void versions_compare_as_numbers() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(compare_versions(a, b), expected);
        // Swapping the arguments must negate the result, which checks that the comparison is
        // antisymmetric.
        QCOMPARE(compare_versions(b, a), -expected);
    }

    void history_is_shown_newest_first() {
        QStringList versions;
        for (const VersionEntry& entry : version_history_newest_first()) versions << entry.version;
        QCOMPARE(versions.first(), SYS_VERSION);
        // The first entry is the current version and each entry is strictly greater than the next,
        // so no version repeats.
        for (int i = 1; i < versions.size(); ++i)
            QVERIFY2(compare_versions(versions.at(i - 1), versions.at(i)) > 0,
                     qPrintable(versions.join(", ")));
    }

    void first_start_writes_one_initialisation_row() {
        TestDataDir env;
        init_db();
        QVERIFY(SystemUpdate().check_update());
        // A second check at the same version must add no row.
        QVERIFY(SystemUpdate().check_update());
        QCOMPARE(update_log(), QStringList{SYS_VERSION + ">" + SYS_VERSION + ":V" + SYS_VERSION +
                                           " 禾邻通系统初始化"});
    }

    void each_version_change_is_one_row_not_one_per_start() {
        TestDataDir env;
        init_db();
        auto conn = open_db();
        QVERIFY(record_version_change(*conn, "4.0.3", "2026-08-15 09:00:00"));
        // Recording the same version again, later, adds no row.
        QVERIFY(record_version_change(*conn, "4.0.3", "2026-08-16 09:00:00"));
        // The first start stored its version, so the upgrade is recorded.
        QVERIFY(record_version_change(*conn, "4.0.20", "2026-10-08 09:00:00"));
        QVERIFY(record_version_change(*conn, "4.0.20", "2026-10-09 09:00:00"));
        QVERIFY(record_version_change(*conn, "4.9.1", "2026-12-01 09:00:00"));
        // The upgrade to 4.0.20 gets its own description, while 4.9.1 gets the generic "V<version>
        // 版本更新" form.
        QCOMPARE(update_log(), (QStringList{"4.0.3>4.0.3:V4.0.3 禾邻通系统初始化",
                                            "4.0.3>4.0.20:局域网同步与数据审核",
                                            "4.0.20>4.9.1:V4.9.1 版本更新"}));
        // The stored version follows the latest recorded one.
        QCOMPARE(get_sys_config("version").value_or(""), QString("4.9.1"));
        // The about page's date: the release table, else the log, else the default.
        QCOMPARE(version_display_date(*conn, "4.0.20"), QString("2026-10-08"));
        QCOMPARE(version_display_date(*conn, "4.9.1"), QString("2026-12-01"));
        // A version with no release entry and no log row gets the default date.
        QCOMPARE(version_display_date(*conn, "1.0"), QString("2026-08-01"));
    }

    // Notes add a section only when present. Equal after a trailing zero counts as not newer. A
    // missing or blank version is a format error. {} and null both count as nothing received. An
    // array is rejected as not an object.
    void update_documents_are_judged_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("text");
        QTest::newRow("newer with notes")
            << QByteArray(
                   "{\"version\": \"4.1\", \"download_url\": \"http://x/a.exe\", "
                   "\"release_notes\": \"修复若干问题\"}")
            << true << "发现新版本 V4.1\n\n更新内容：\n修复若干问题\n\n是否前往下载？";
        QTest::newRow("newer without notes") << QByteArray("{\"version\": \"4.0.26\"}") << true
                                             << "发现新版本 V4.0.26\n\n是否前往下载？";
        QTest::newRow("smaller part is older") << QByteArray("{\"version\": \"4.0.3\"}") << false
                                               << "当前已是最新版本（V" + SYS_VERSION + "）。";
        QTest::newRow("same with zero") << QByteArray("{\"version\": \"4.0.25.0\"}") << false
                                        << "当前已是最新版本（V" + SYS_VERSION + "）。";
        QTest::newRow("no version") << QByteArray("{\"download_url\": \"x\"}") << false
                                    << "版本信息文件格式错误，缺少version字段。";
        QTest::newRow("blank version") << QByteArray("{\"version\": \"  \"}") << false
                                       << "版本信息文件格式错误，缺少version字段。";
        QTest::newRow("empty object") << QByteArray("{}") << false << "未获取到版本信息";
        QTest::newRow("null") << QByteArray("null") << false << "未获取到版本信息";
        QTest::newRow("not an object")
            << QByteArray("[1]") << false << "更新检查失败：版本信息不是JSON对象";
    }
    void update_documents_are_judged() {
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        QFETCH(QString, text);
        // The expected texts assume 4.0.25, so a version change fails here rather than in the
        // judging itself.
        QCOMPARE(SYS_VERSION, QString("4.0.25"));
        const UpdateVerdict verdict = judge_update(parse_update_document(body), SYS_VERSION);
        QCOMPARE(verdict.newer, newer);
        // A newer verdict is checked through its question; every other verdict through its
        // message, which must carry the update-check title.
        QCOMPARE(newer ? verdict.question : verdict.message.text, text);
        if (!newer) QCOMPARE(verdict.message.title, QString("检查更新"));
    }

    void broken_json_says_why() {
        // Truncated JSON must give the failure prefix followed by a reason.
        const UpdateVerdict verdict =
            judge_update(parse_update_document("{\"version\": "), SYS_VERSION);
        QVERIFY2(verdict.message.text.startsWith("更新检查失败："),
                 qPrintable(verdict.message.text));
    }

    void fetch_sends_the_program_and_reads_the_document() {
        UpdateServer server(
            "{\"version\": \"5.0\", \"download_url\": \"http://example.invalid/x\"}");
        const UpdateDocument document = fetch_update_document(server.url());
        QCOMPARE(int(document.outcome), int(UpdateDocument::Outcome::Parsed));
        QCOMPARE(document.version, QString("5.0"));
        QCOMPARE(document.download_url, QString("http://example.invalid/x"));
        // The User-Agent must be the program name, a slash and SYS_VERSION.
        QCOMPARE(QString::fromStdString(server.user_agent), "Helintong/" + SYS_VERSION);
    }

    void unreachable_servers_end_quickly_with_the_connection_warning_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("no address set") << QString();
        // Three ways to be unreachable: no URL at all, an https address, and port 1 where nobody
        // listens.
        QTest::newRow("not http") << "https://127.0.0.1:1/version.json";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/version.json";
    }
    void unreachable_servers_end_quickly_with_the_connection_warning() {
        QFETCH(QString, url);
        QElapsedTimer clock;
        clock.start();
        const UpdateDocument document = fetch_update_document(url);
        // Each case must fail before the timeout, not wait it out.
        QVERIFY(clock.elapsed() < UPDATE_CHECK_TIMEOUT_MS);
        const UpdateVerdict verdict = judge_update(document, SYS_VERSION);
        QVERIFY(!verdict.newer);
        // All three cases are judged to the same connection warning.
        QCOMPARE(verdict.message.text, QString("无法连接更新服务器（超时）\n\n请检查：\n"
                                               "1. 网络连接是否正常\n2. 更新URL是否正确\n"
                                               "3. 服务器是否可访问"));
    }

    void http_error_status_is_unreachable() {
        UpdateServer server("{}");
        // No handler exists for this path, so the server answers with an error status; that status
        // must count as Unreachable rather than Parsed.
        const QString missing = QStringLiteral("http://127.0.0.1:%1/nothing.json").arg(server.port);
        QCOMPARE(int(fetch_update_document(missing).outcome),
                 int(UpdateDocument::Outcome::Unreachable));
    }
};

QTEST_GUILESS_MAIN(TstVersionRecord)
#include "tst_version_record.moc"
