// The sync server through a real HTTP client on 127.0.0.1: routes, authentication order,
// static files, uploads, logs, the database copy, limits on hostile requests, ports.
#include "sync_fixture.h"

#include "accounts/accounts.h"
#include "core/clock.h"
#include "core/config_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <atomic>
#include <thread>

namespace {
// Builds a multipart body from (name, filename, data) triples: an empty filename leaves the
// filename attribute out, each part gets an octet-stream type and a CRLF after its data, and the
// body ends with the closing delimiter. For boundary "B" and the part ("file", "o.png", "PNG"),
// the body ends with "PNG\r\n--B--\r\n".
std::string multipart_body(
    const std::string& boundary,
    const std::vector<std::tuple<std::string, std::string, std::string>>& parts) {
    std::string body;
    for (const auto& [name, filename, data] : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
        if (!filename.empty()) body += "; filename=\"" + filename + "\"";
        body += "\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}
}  // namespace

class TstSyncServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks what needs no credentials: the root text, OPTIONS on any path, and the 501 answer for
    // methods the server does not serve.
    void root_options_and_unsupported_methods() {
        SyncFixture f;
        auto c = f.client();
        auto root = c->Get("/");
        QVERIFY(root);
        QCOMPARE(root->status, 200);
        QCOMPARE(QString::fromStdString(root->body), QStringLiteral("禾邻通同步服务运行中"));
        QCOMPARE(root->get_header_value("Content-Type"), std::string("text/plain; charset=utf-8"));
        // The wildcard CORS origin is checked here on the plain-text root.
        QCOMPARE(root->get_header_value("Access-Control-Allow-Origin"), std::string("*"));

        // OPTIONS needs no credentials, on any path.
        auto options = c->Options("/api/unknown/path");
        QVERIFY(options);
        QCOMPARE(options->status, 200);
        // A preflight answer has an empty body and states the allowed methods, credentials, and a
        // max age of 86400 seconds.
        QVERIFY(options->body.empty());
        QCOMPARE(options->get_header_value("Access-Control-Max-Age"), std::string("86400"));
        QCOMPARE(options->get_header_value("Access-Control-Allow-Methods"),
                 std::string("GET, POST, OPTIONS, PUT, DELETE"));
        QCOMPARE(options->get_header_value("Access-Control-Allow-Credentials"),
                 std::string("true"));

        // Sent over a raw socket so the request line reaches the server exactly as written; even
        // PUT and DELETE, which the preflight lists, must get 501 on a real request. rfind at
        // position 0 tests that the answer starts with the status line.
        for (const char* method : {"PUT", "DELETE", "PATCH", "HEAD"}) {
            const std::string answer = raw_exchange(
                f.port, std::string(method) +
                            " /api/submit HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
            QVERIFY2(answer.rfind("HTTP/1.1 501", 0) == 0, method);
        }
    }

    // Credentials are checked before routing: without them an unknown path is 401, with them 404.
    // TOKEN and SECRET are placeholders that authentication_order replaces with the fixture's
    // values.
    void authentication_order_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("header");  // "key", "token", "badkey", "blankkey" or ""
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path without credentials is 401, not 404") << "/nope"
                                                                          << "" << 401;
        QTest::newRow("unknown path with the key is 404") << "/nope"
                                                          << "key" << 404;
        QTest::newRow("tables with the key header") << "/api/tables"
                                                    << "key" << 200;
        QTest::newRow("tables with the token header") << "/api/tables"
                                                      << "token" << 200;
        QTest::newRow("wrong key") << "/api/tables"
                                   << "badkey" << 401;
        QTest::newRow("key with blanks around it") << "/api/tables"
                                                   << "blankkey" << 200;
        // The token in the query is accepted, but /api/tables is matched on its full text
        // including the query, so the request falls through to 404.
        QTest::newRow("exact route takes no query: token passes, then 404")
            << "/api/tables?token=TOKEN"
            << "" << 404;
        // Heartbeat takes its credential from the query as key, sync_key or token; an empty key or
        // unknown token is 401, and a heartbeat with no query string at all is 404 even with a
        // valid header.
        QTest::newRow("heartbeat with key in the query") << "/api/heartbeat?key=SECRET"
                                                         << "" << 200;
        QTest::newRow("heartbeat with sync_key") << "/api/heartbeat?sync_key=SECRET&user=a"
                                                 << "" << 200;
        QTest::newRow("heartbeat with token") << "/api/heartbeat?token=TOKEN"
                                              << "" << 200;
        QTest::newRow("empty key in the query") << "/api/heartbeat?key="
                                                << "" << 401;
        QTest::newRow("wrong token in the query") << "/api/heartbeat?token=abc"
                                                  << "" << 401;
        QTest::newRow("heartbeat without a query string is 404") << "/api/heartbeat"
                                                                 << "key" << 404;
        // The database copy and the table data both refuse a request that carries no credentials.
        QTest::newRow("database copy needs a key") << "/db"
                                                   << "" << 401;
        QTest::newRow("data needs a key") << "/api/data?table=resident"
                                          << "" << 401;
    }

    void authentication_order() {
        QFETCH(QString, path);
        QFETCH(QString, header);
        QFETCH(int, status);
        SyncFixture f;
        // Replaces the placeholders so each data row can use the secret and token of the fixture
        // made for that row.
        path.replace("TOKEN", f.token).replace("SECRET", f.secret);
        httplib::Headers headers;
        if (header == "key") headers = f.key_headers();
        if (header == "token") headers = {{"X-Auth-Token", f.token.toStdString()}};
        if (header == "badkey") headers = {{"X-Sync-Key", "wrong-key"}};
        // The key with a blank on each side must still pass, so the header value is trimmed before
        // comparing.
        if (header == "blankkey") headers = {{"X-Sync-Key", " " + f.secret.toStdString() + " "}};
        auto result = f.client()->Get(path.toStdString().c_str(), headers);
        QVERIFY(result);
        QCOMPARE(result->status, status);
        // Every 401 carries the same message telling the user where to find the secret, and every
        // 404 has the plain body "Not Found".
        if (status == 401)
            QCOMPARE(
                error_of(result),
                QStringLiteral("同步密钥不匹配，请在手机端/"
                               "客户端填入正确的同步密钥（可在PC端「数据同步」页面查看和复制）"));
        if (status == 404) QCOMPARE(result->body, std::string("Not Found"));
    }

    // The fixture's secret is stored in the data folder, and the token has 64 characters, the
    // length of a SHA-256 digest in hex.
    void secret_is_generated_once_and_token_follows_it() {
        SyncFixture f;
        QVERIFY(f.secret.size() >= 4);
        QCOMPARE(get_sync_secret(), f.secret);
        QCOMPARE(get_sync_token().size(), 64);
        QCOMPARE(get_sync_token(), f.token);
        // A changed secret takes effect for the next request; the old token stops working.
        QVERIFY(set_sys_config("sync_secret", "  neu-key  "));
        QCOMPARE(get_sync_secret(), QStringLiteral("neu-key"));
        auto c = f.client();
        QCOMPARE(c->Get("/api/tables", {{"X-Auth-Token", f.token.toStdString()}})->status, 401);
        QCOMPARE(c->Get("/api/tables", {{"X-Auth-Token", sync_token_for("neu-key").toStdString()}})
                     ->status,
                 200);
        // No built-in default: another data folder draws another secret.
        {
            // A fresh data folder gets its own generated secret, so installations do not share one
            // fixed default.
            TestDataDir other;
            init_db();
            QVERIFY(!get_sync_secret().isEmpty());
            QVERIFY(get_sync_secret() != QStringLiteral("neu-key"));
        }
    }

    // The rows hold a quote and a backslash, a NULL phone, a newline, and an integer in a TEXT
    // column; the JSON answer must carry each of them back.
    void data_route_answers_whole_tables() {
        SyncFixture f;
        auto conn = open_db();
        conn->exec("INSERT INTO resident (name, idcard, phone) VALUES (?, ?, ?)",
                   {QStringLiteral("张三\"引号\\"), "110", QVariant()});
        conn->exec("INSERT INTO resident (name, idcard, family_count) VALUES (?, ?, ?)",
                   {QStringLiteral("李四\n换行"), "220", 3});
        auto c = f.client();
        auto result = c->Get("/api/data?table=resident", f.key_headers());
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QCOMPARE(result->get_header_value("Content-Type"),
                 std::string("application/json; charset=utf-8"));
        // Non-ASCII stays as it is.
        QVERIFY(result->body.find("张三") != std::string::npos);
        const QJsonObject body = json_of(result);
        QCOMPARE(body.value("table").toString(), QStringLiteral("resident"));
        QCOMPARE(body.value("count").toInt(), 2);
        const QJsonArray rows = body.value("data").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject().value("name").toString(), QStringLiteral("张三\"引号\\"));
        QVERIFY(rows[0].toObject().value("phone").isNull());
        QCOMPARE(rows[1].toObject().value("name").toString(), QStringLiteral("李四\n换行"));
        // The integer 3 comes back as the string "3" because family_count has TEXT affinity, so
        // SQLite stores the bound integer as text.
        QCOMPARE(rows[1].toObject().value("family_count").toString(),
                 QStringLiteral("3"));  // TEXT column
        // Keys in the table's stored order.
        QCOMPARE(rows[0].toObject().keys().size(), table_columns(*conn, "resident").size());
        // The raw body must list id first and use ": " after each key, which QJsonObject cannot
        // show because it sorts its keys.
        QVERIFY(result->body.find("{\"id\": 1, \"name\": ") != std::string::npos);

        // An empty table value is 400, a missing one reports the missing parameter, and names
        // outside the whitelist, including an injected statement and SQLite's schema table, are
        // 403.
        QCOMPARE(c->Get("/api/data?table=", f.key_headers())->status, 400);
        QCOMPARE(error_of(c->Get("/api/data?other=1", f.key_headers())),
                 QStringLiteral("缺少table参数"));
        for (const char* bad : {"/api/data?table=resident%3B%20DROP%20TABLE%20resident",
                                "/api/data?table=sqlite_master", "/api/data?table=no_such_table"}) {
            auto refused = c->Get(bad, f.key_headers());
            QCOMPARE(refused->status, 403);
            QCOMPARE(error_of(refused), QStringLiteral("非法的表名"));
        }
        // The resident count is still 2, so the DROP TABLE text was never executed.
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM resident").toInt(), 2);
    }

    // The clock lambda captures now by reference, so assigning now below moves the server's clock
    // without another set_clock_for_tests call.
    void heartbeats_age_out_after_sixty_seconds() {
        SyncFixture f;
        const QDateTime start = QDateTime::fromString("2026-03-01 08:00:00", "yyyy-MM-dd HH:mm:ss");
        QDateTime now = start;
        set_clock_for_tests([&now] { return now; });
        auto c = f.client();
        // The user name is percent-encoded UTF-8 and must be listed decoded.
        auto beat = c->Get("/api/heartbeat?user=%E7%8E%8B%E4%BA%94", f.key_headers());
        QCOMPARE(json_of(beat).value("server_time").toString(),
                 QStringLiteral("2026-03-01 08:00:00"));
        // A heartbeat with an empty user still succeeds, but the snapshot keeps one entry, so no
        // user is recorded for it.
        QCOMPARE(json_of(c->Get("/api/heartbeat?user=", f.key_headers())).value("success").toBool(),
                 true);
        QCOMPARE(f.server.online_users().snapshot().size(), 1);

        // At 59 seconds the user is still online, listed with the time of its heartbeat.
        now = start.addSecs(59);
        QJsonObject online =
            json_of(c->Get("/api/online_users", f.key_headers())).value("online_users").toObject();
        QCOMPARE(online.value("王五").toString(), QStringLiteral("2026-03-01 08:00:00"));
        // At 60 seconds the GUI's online() already leaves the user out while the snapshot still
        // holds it; the /api/online_users request is what removes the stale entry.
        now = start.addSecs(60);
        QVERIFY(f.server.online_users().online().isEmpty());  // the GUI's view: stale, kept
        QCOMPARE(f.server.online_users().snapshot().size(), 1);
        online =
            json_of(c->Get("/api/online_users", f.key_headers())).value("online_users").toObject();
        QVERIFY(online.isEmpty());
        QVERIFY(f.server.online_users().snapshot().isEmpty());
        // Restores the real clock so later methods do not see the frozen time.
        set_clock_for_tests({});
    }

    // Two sub_user accounts and one admin: only the sub accounts are listed, in creation order,
    // each with exactly six fields.
    void sub_users_never_carry_passwords() {
        SyncFixture f;
        QVERIFY(create_account("sub2", "pw-two", "sub_user", QStringList{"居民信息"}).ok);
        QVERIFY(create_account("sub1", "pw-one", "sub_user", QStringList{}).ok);
        QVERIFY(create_account("boss", "pw-boss", "admin").ok);
        auto result = f.client()->Get("/api/sub_users", f.key_headers());
        const QJsonObject body = json_of(result);
        QCOMPARE(body.value("count").toInt(), 2);
        const QJsonArray rows = body.value("data").toArray();
        QCOMPARE(rows[0].toObject().value("username").toString(), QStringLiteral("sub2"));
        // QJsonObject returns its keys sorted, so this compares the set of fields, not their
        // order.
        QCOMPARE(rows[0].toObject().keys(), QStringList({"enabled_modules", "id", "is_active",
                                                         "parent_id", "role", "username"}));
        // The text pbkdf2 must not appear anywhere in the raw body, so no password hash of that
        // form is sent.
        QVERIFY(result->body.find("pbkdf2") == std::string::npos);
    }

    // The password is checked before the active flag: a disabled account with a wrong password is
    // told the password is wrong, and only the right password reveals that it is disabled. Failed
    // logins answer 200 with success false; only a missing field or invalid JSON gets 400.
    void auth_route_checks_password_before_account_state_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing password") << R"({"username": "sub"})" << 400 << "缺少用户名或密码";
        QTest::newRow("unknown user") << R"({"username": "nobody", "password": "x"})" << 200
                                      << "用户不存在，请在主账号创建该子账号";
        QTest::newRow("wrong password")
            << R"({"username": "sub", "password": "bad"})" << 200 << "密码错误";
        QTest::newRow("disabled with wrong password")
            << R"({"username": "off", "password": "bad"})" << 200 << "密码错误";
        QTest::newRow("disabled with right password")
            << R"({"username": "off", "password": "pw-off"})" << 200
            << "账号已被禁用，请联系主账号管理员";
        QTest::newRow("malformed JSON") << R"({"username": )" << 400 << "";
        QTest::newRow("success") << R"({"username": "sub", "password": "pw-sub"})" << 200 << "";
    }

    void auth_route_checks_password_before_account_state() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        SyncFixture f;
        QVERIFY(create_account("sub", "pw-sub", "sub_user", QStringList{"居民信息"}).ok);
        QVERIFY(create_account("off", "pw-off", "sub_user", QStringList{}).ok);
        // Sets "off" inactive directly in sys_user after creating it.
        open_db()->exec("UPDATE sys_user SET is_active=0 WHERE username='off'");
        // No sync key needed.
        auto result = f.client()->Post("/api/auth", body.toStdString(), "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, status);
        const QJsonObject answer = json_of(result);
        if (!error.isEmpty()) {
            QCOMPARE(answer.value("error").toString(), error);
            // toBool(true) makes a missing success field fail the check instead of passing as
            // false.
            QCOMPARE(answer.value("success").toBool(true), false);
        } else if (status == 400) {
            QCOMPARE(answer.value("error").toString(), QStringLiteral("请求体不是有效的JSON"));
        } else {
            QCOMPARE(answer.value("success").toBool(), true);
            const QJsonObject user = answer.value("user").toObject();
            QCOMPARE(user.value("username").toString(), QStringLiteral("sub"));
            // enabled_modules arrives as JSON text inside a string, not as an array.
            QCOMPARE(user.value("enabled_modules").toString(), QStringLiteral("[\"居民信息\"]"));
            QCOMPARE(user.value("is_active").toInt(), 1);
            QVERIFY(!user.contains("password"));
        }
    }

    // Only files below custom_form_files are served. A backslash, plain or encoded, counts as a
    // separator, so %5C after the folder name still reaches a.jpg, while ".." in any spelling gets
    // the illegal-path error.
    void static_files_stay_inside_their_folder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("a stored photo") << "/files/custom_form_files/a.jpg" << 200 << "";
        QTest::newRow("backslash after the folder")
            << "/files/custom_form_files%5Ca.jpg" << 200 << "";
        QTest::newRow("climbing out with ..")
            << "/files/custom_form_files/../secret.db" << 403 << "非法路径";
        QTest::newRow("climbing out encoded")
            << "/files/custom_form_files/%2e%2e/secret.db" << 403 << "非法路径";
        QTest::newRow("climbing out with backslashes")
            << "/files/custom_form_files%5C..%5Csecret.db" << 403 << "非法路径";
        QTest::newRow("deep climb to the system")
            << "/files/custom_form_files/x/../../../../etc/passwd" << 403 << "非法路径";
        // link.db sits inside the folder but points outside it, so the check must follow where the
        // link leads, not only read the path text.
        QTest::newRow("symbolic link to outside")
            << "/files/custom_form_files/link.db" << 403 << "非法路径";
        // Paths that do not begin in the allowed folder, absolute ones included, get the
        // forbidden-folder error instead of the illegal-path one.
        QTest::newRow("other folder") << "/files/secret.db" << 403 << "禁止访问该目录";
        QTest::newRow("absolute path") << "/files//etc/passwd" << 403 << "禁止访问该目录";
        QTest::newRow("encoded absolute path")
            << "/files/%2Fetc%2Fpasswd" << 403 << "禁止访问该目录";
        // A NUL byte is refused rather than cutting the name short at a.jpg.
        QTest::newRow("NUL byte") << "/files/custom_form_files/a.jpg%00.png" << 403 << "非法路径";
        QTest::newRow("missing file") << "/files/custom_form_files/none.jpg" << 404 << "文件不存在";
        // A folder inside the allowed one is answered like a missing file.
        QTest::newRow("a folder is no file")
            << "/files/custom_form_files/sub" << 404 << "文件不存在";
    }

    void static_files_stay_inside_their_folder() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, error);
        SyncFixture f;
        // Puts a photo and a sub folder in the served folder, and a secret file next to it plus a
        // link to that file, which any escape from the folder would expose.
        QDir().mkpath(f.files_dir() + "/sub");
        QFile photo(f.files_dir() + "/a.jpg");
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("JPEGDATA");
        photo.close();
        QFile secret(f.program_dir.path() + "/secret.db");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        secret.close();
        QVERIFY(QFile::link(f.program_dir.path() + "/secret.db", f.files_dir() + "/link.db"));

        // No credentials needed for files.
        auto result = f.client()->Get(path.toStdString().c_str());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        if (status == 200) {
            QCOMPARE(result->body, std::string("JPEGDATA"));
            QCOMPARE(result->get_header_value("Content-Type"), std::string("image/jpeg"));
            // A served file carries the JPEG type and none of the preflight method headers.
            QVERIFY(!result->has_header("Access-Control-Allow-Methods"));
        } else {
            QCOMPARE(error_of(result), error);
            // Whatever the error, the secret file's content never appears in the answer.
            QVERIFY(result->body.find("SECRET") == std::string::npos);
        }
    }

    // File fields are recognised whatever their case, and "picture" is not one of them. A missing
    // extension or file name gives ".jpg", and folders in the file name are dropped. The error
    // lists every scanned part with its filename (None when absent) and byte count.
    void multipart_upload_field_names_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expect");  // extension stored, or the error text
        QTest::newRow("Photo with a capital letter") << "Photo"
                                                     << "a.PNG" << 200 << ".PNG";
        QTest::newRow("file without extension") << "file"
                                                << "camera" << 200 << ".jpg";
        QTest::newRow("no file name at all") << "img"
                                             << "" << 200 << ".jpg";
        QTest::newRow("name with folders") << "upload"
                                           << "..\\..\\evil.mp4" << 200 << ".mp4";
        QTest::newRow("picture is not a file field")
            << "picture"
            << "a.jpg" << 400
            << "未找到文件字段（已扫描: note(filename=None,bytes=4), "
               "picture(filename=a.jpg,bytes=5)）";
    }

    void multipart_upload_field_names() {
        QFETCH(QString, field);
        QFETCH(QString, filename);
        QFETCH(int, status);
        QFETCH(QString, expect);
        SyncFixture f;
        // A text part "note" without a filename comes first, so the file field has to be found
        // after a part that holds no file.
        const std::string body = multipart_body(
            "XyZ", {{"note", "", "text"}, {field.toStdString(), filename.toStdString(), "bytes"}});
        auto result = f.client()->Post("/api/upload?source=app", f.key_headers(), body,
                                       "multipart/form-data; boundary=XyZ");
        QVERIFY(result);
        QCOMPARE(result->status, status);
        const QJsonObject answer = json_of(result);
        if (status != 200) {
            QCOMPARE(answer.value("error").toString(), expect);
            return;
        }
        const QString stored = answer.value("filename").toString();
        // A stored name is digits, an underscore, four digits, and then the extension kept from
        // the upload, with its case.
        QVERIFY2(QRegularExpression("^\\d+_\\d{4}" + QRegularExpression::escape(expect) + "$")
                     .match(stored)
                     .hasMatch(),
                 qPrintable(stored));
        // The returned path is relative and is the one that /files/ serves.
        QCOMPARE(answer.value("path").toString(), "custom_form_files/" + stored);
        QFile saved(f.files_dir() + "/" + stored);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("bytes"));
        // Only the file part is written; the note part is not stored.
        QCOMPARE(QDir(f.files_dir()).entryList(QDir::Files).size(), 1);
    }

    // 2 MiB plus 17 bytes filled with (i * 131) % 251, so the content is not uniform: byte 2 is
    // 262 % 251 = 11. A byte lost, doubled or moved anywhere changes the download.
    void curl_uploads_a_large_file_and_reads_it_back() {
        // curl sends "Expect: 100-continue" for large bodies, as many phone HTTP stacks do.
        const QString curl = QStandardPaths::findExecutable("curl");
        QVERIFY2(!curl.isEmpty(), "curl is needed (scripts/install-deps installs it)");
        SyncFixture f;
        QTemporaryDir dir;
        QByteArray bytes(2 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) % 251);
        QFile video(dir.filePath("clip.MP4"));
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write(bytes);
        video.close();
        QProcess upload;
        // -F builds a multipart body; FileData is another accepted field name, and the key travels
        // in the header.
        upload.start(curl, {"-s", "-H", "X-Sync-Key: " + f.secret, "-F", "note=x", "-F",
                            "FileData=@" + video.fileName(),
                            QString("http://127.0.0.1:%1/api/upload").arg(f.port)});
        QVERIFY(upload.waitForFinished(20000));
        const QJsonObject answer = QJsonDocument::fromJson(upload.readAllStandardOutput()).object();
        QCOMPARE(answer.value("success").toBool(), true);
        const QString stored = answer.value("filename").toString();
        QVERIFY(stored.endsWith(".MP4"));
        QProcess download;
        download.start(curl, {"-s", QString("http://127.0.0.1:%1/files/%2")
                                        .arg(f.port)
                                        .arg(answer.value("path").toString())});
        QVERIFY(download.waitForFinished(20000));
        // The download goes through the returned path and must give back every byte.
        QCOMPARE(download.readAllStandardOutput(), bytes);
    }

    // Each refused upload must leave no file behind, which the two checks at the end assert for
    // the whole method.
    void upload_errors_and_json_uploads() {
        SyncFixture f;
        auto c = f.client();
        // No boundary, quoted boundary, no closing boundary.
        auto no_boundary = c->Post("/api/upload", f.key_headers(), "x", "multipart/form-data");
        // A multipart type without a boundary is 400, while a quoted boundary containing a blank
        // is accepted.
        QCOMPARE(no_boundary->status, 400);
        QCOMPARE(error_of(no_boundary), QStringLiteral("无法解析multipart boundary"));
        const std::string quoted = multipart_body("a b", {{"image", "q.gif", "GIF"}});
        QCOMPARE(
            c->Post("/api/upload", f.key_headers(), quoted, "multipart/form-data; boundary=\"a b\"")
                ->status,
            200);
        // A body cut before its closing boundary is not stored with whatever arrived.
        std::string open_ended = multipart_body("B", {{"file", "o.png", "PNG"}});
        // Removes the last 8 characters, the 7 of "--B--\r\n" and the newline before them, leaving
        // a body that ends in "PNG\r" with no closing delimiter.
        open_ended.resize(open_ended.size() - 8);
        auto cut = c->Post("/api/upload", f.key_headers(), open_ended, "multipart/form-data; boundary=B");
        QCOMPARE(cut->status, 400);
        QCOMPARE(error_of(cut), QStringLiteral("上传内容不完整（缺少结束边界）"));
        // An empty file part.
        auto empty =
            c->Post("/api/upload", f.key_headers(), multipart_body("B", {{"file", "e.jpg", ""}}),
                    "multipart/form-data; boundary=B");
        // A file part with zero bytes counts as no file, and the error reports its size as 0.
        QCOMPARE(empty->status, 400);
        QVERIFY(error_of(empty).startsWith(
            QStringLiteral("未找到文件字段（已扫描: file(filename=e.jpg,bytes=0)")));
        // Part headers that never end.
        const std::string huge =
            "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            std::string(200000, 'a') + "\"\r\n";
        // A part header of over 200000 characters that never ends is refused with 400.
        QCOMPARE(c->Post("/api/upload", f.key_headers(), huge, "multipart/form-data; boundary=B")
                     ->status,
                 400);

        // JSON with Base64.
        auto json_upload =
            c->Post("/api/upload", f.key_headers(), R"({"filename": "p.webp", "data": "UklGRg=="})",
                    "application/json");
        // The JSON form carries the file as Base64, and the extension of its filename is kept.
        QCOMPARE(json_upload->status, 200);
        QVERIFY(json_of(json_upload).value("filename").toString().endsWith(".webp"));
        QCOMPARE(error_of(c->Post("/api/upload", f.key_headers(), R"({"filename": "p.jpg"})",
                                  "application/json")),
                 QStringLiteral("缺少filename或data"));
        // "====" decodes to nothing, so the upload is refused as empty.
        auto empty_json = c->Post("/api/upload", f.key_headers(),
                                  R"({"filename": "p.jpg", "data": "===="})", "application/json");
        QCOMPARE(empty_json->status, 400);
        QCOMPARE(error_of(empty_json), QStringLiteral("文件内容为空"));
        QCOMPARE(c->Post("/api/upload", f.key_headers(), "{broken", "application/json")->status,
                 400);
        // Without a key the upload is answered with 401.
        QCOMPARE(c->Post("/api/upload", "{}", "application/json")->status, 401);
        // Nothing left the folder, and no temporary body stayed behind.
        QCOMPARE(QDir(f.program_dir.path()).entryList(QDir::Files).size(), 0);
        // QDir::Hidden is needed because names starting with a dot are hidden on Unix; no
        // temporary body file may stay in the folder.
        QCOMPARE(QDir(f.files_dir()).entryList({".upload-*"}, QDir::Files | QDir::Hidden).size(),
                 0);
    }

    // With the clock frozen, all 40 uploads share one second, so anything taken from the clock is
    // the same for each. The names and the stored contents must still be 40 distinct values, which
    // shows no upload overwrote another.
    void uploads_in_one_second_never_replace_each_other() {
        SyncFixture f;
        const QDateTime fixed = QDateTime::fromString("2026-03-01 08:00:00", "yyyy-MM-dd HH:mm:ss");
        set_clock_for_tests([fixed] { return fixed; });
        auto c = f.client();
        QSet<QString> names;
        constexpr int uploads = 40;
        for (int i = 0; i < uploads; ++i) {
            const std::string data = "photo-" + std::to_string(i);
            auto result = c->Post("/api/upload", f.key_headers(),
                                  multipart_body("B", {{"photo", "a.jpg", data}}),
                                  "multipart/form-data; boundary=B");
            QCOMPARE(result->status, 200);
            names.insert(json_of(result).value("filename").toString());
        }
        set_clock_for_tests({});
        QCOMPARE(names.size(), uploads);
        QSet<QByteArray> contents;
        for (const QString& name : QDir(f.files_dir()).entryList(QDir::Files)) {
            QFile file(f.files_dir() + "/" + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents.insert(file.readAll());
        }
        QCOMPARE(contents.size(), uploads);
    }

    // Entries in logs that are not objects are skipped: three entries give received 2 and total 3.
    // Accepted rows are stored with synced=1 and the submitter as source_user, or "unknown" when
    // submit_user is missing, and a missing op_module becomes an empty string.
    void log_rows_from_a_sub_account_pc() {
        SyncFixture f;
        auto c = f.client();
        auto none = c->Post("/api/logs", f.key_headers(), R"({"logs": []})", "application/json");
        QCOMPARE(json_of(none).value("received").toInt(), 0);
        auto result = c->Post("/api/logs", f.key_headers(),
                              R"({"submit_user": "sub1", "logs": [
                                  {"op_time": "2026-03-01 08:00:00", "op_user": "sub1", "op_type": "新增", "op_desc": "新增居民"},
                                  "not a row",
                                  {"op_type": "删除", "op_ip": "10.0.0.2"}]})",
                              "application/json");
        const QJsonObject answer = json_of(result);
        QCOMPARE(answer.value("received").toInt(), 2);
        QCOMPARE(answer.value("total").toInt(), 3);
        auto conn = open_db();
        QCOMPARE(conn->scalar("SELECT COUNT(*) FROM sys_log WHERE synced=1 AND source_user='sub1'")
                     .toInt(),
                 2);
        QCOMPARE(conn->scalar("SELECT op_module FROM sys_log WHERE op_type='删除'").toString(),
                 QString(""));
        c->Post("/api/logs", f.key_headers(), R"({"logs": [{"op_type": "x"}]})",
                "application/json");
        QCOMPARE(conn->scalar("SELECT source_user FROM sys_log WHERE op_type='x'").toString(),
                 QStringLiteral("unknown"));
        // A body that is not complete JSON is 400.
        QCOMPARE(c->Post("/api/logs", f.key_headers(), "[1,", "application/json")->status, 400);
    }

    // Copies of the live database are taken while another connection keeps writing; each copy must
    // pass SQLite's integrity check and contain only whole transactions.
    void database_copy_is_consistent_while_written() {
        SyncFixture f;
        auto conn = open_db();
        conn->exec("INSERT INTO resident (name) VALUES ('seed')");
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        // Another connection keeps writing large transactions during the copies, with the
        // short pauses of a real writer: one that never lets go of the file would starve every
        // reader, a copy included.
        std::thread writer([&] {
            // A connection of its own, so the writer competes with the server for the database
            // file as another program would.
            SqliteConnection w(f.env.db_path(), 10000);
            while (!stop) {
                // Each round adds 200 rows of about 300 characters in one transaction, then pauses
                // 20 ms.
                DbTransaction t(w);
                for (int i = 0; i < 200; ++i)
                    w.exec("INSERT INTO resident (name, bank_name) VALUES (?, ?)",
                           {QString("w%1").arg(i), QString(300, QChar('x'))});
                t.commit();
                ++written;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // If a check returns early, this guard's destructor stops and joins the writer; destroying
        // a joinable std::thread would call std::terminate.
        struct StopWriter {
            std::atomic<bool>& stop;
            std::thread& writer;
            ~StopWriter() {
                stop = true;
                if (writer.joinable()) writer.join();
            }
        } guard{stop, writer};
        auto c = f.client();
        c->set_read_timeout(60, 0);  // a copy may wait for the writer on a busy machine
        for (int round = 0; round < 5; ++round) {
            auto result = c->Get("/db", f.key_headers());
            QVERIFY2(result, httplib::to_string(result.error()).c_str());
            QCOMPARE(result->status, 200);
            QCOMPARE(result->get_header_value("Content-Type"),
                     std::string("application/octet-stream"));
            QCOMPARE(result->get_header_value("Content-Disposition"),
                     std::string("attachment; filename=\"village.db\""));
            QTemporaryDir dir;
            QFile copy(dir.filePath("copy.db"));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(result->body.data(), qint64(result->body.size()));
            copy.close();
            SqliteConnection check(copy.fileName());
            // Beyond the integrity check, the resident count minus the seed row must divide by
            // 200: for example, 601 rows means three committed transactions, while a copy taken
            // mid-transaction would leave a remainder.
            QCOMPARE(check.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            // Whole transactions only.
            QCOMPARE((check.scalar("SELECT COUNT(*) FROM resident").toInt() - 1) % 200, 0);
        }
        // Stops and joins on the normal path, so the guard later finds the thread not joinable and
        // does nothing.
        stop = true;
        writer.join();
        // Shows that the writer committed at least once.
        QVERIFY(written > 0);
    }

    // An answer the server took long to work out (a copy waiting for another program's write
    // lock) still reaches the peer: the server's own time does not count against the peer's
    // transfer deadline.
    void slow_answer_is_not_cut_at_the_transfer_deadline() {
        // A server of its own with a 1-second header deadline, so the copy's wait below outlasts
        // that deadline.
        TestDataDir env;
        init_db();
        QTemporaryDir program;
        SyncServer server;
        server.set_header_deadline(1);
        QVERIFY(server.start("127.0.0.1", 0, program.path()).ok);
        const std::string key = get_sync_secret().toStdString();
        SqliteConnection writer(env.db_path());
        // An exclusive transaction on another connection keeps the copy waiting until the COMMIT.
        writer.exec("BEGIN EXCLUSIVE");
        int status = 0;
        std::string body;
        // status and body are written by the peer thread and read only after join(), which orders
        // those accesses.
        std::thread peer([&] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(30, 0);
            if (auto copy = client.Get("/db", {{"X-Sync-Key", key}})) {
                status = copy->status;
                body = copy->body;
            }
        });
        // Past the deadline with the copy waiting (on a busy machine the request may come
        // later and find no lock: then the case passes without showing anything).
        QTest::qWait(2500);
        writer.exec("COMMIT");
        peer.join();
        QCOMPARE(status, 200);
        // The body must start with the SQLite file header, so a database file arrived.
        QVERIFY(body.rfind("SQLite format 3", 0) == 0);
    }

    // One fixture receives several malformed requests and must keep answering normal ones.
    void hostile_requests_leave_the_server_serving() {
        SyncFixture f;
        const std::string key = f.secret.toStdString();
        // A claimed body larger than the cap is refused before it is read.
        std::string answer = raw_exchange(
            f.port,
            "POST /api/submit HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key +
                "\r\nContent-Type: application/json\r\nContent-Length: 900000000000\r\n\r\n{");
        // Only "{" follows the headers, so the 413 and its message come from the claimed length
        // alone.
        QVERIFY2(answer.rfind("HTTP/1.1 413", 0) == 0, answer.c_str());
        QVERIFY(answer.find("请求体过大") != std::string::npos);
        // A missing Content-Length is an empty body, answered at once, not when the 5-second
        // read limit ends a wait for a body.
        QElapsedTimer timer;
        timer.start();
        // The 4000 ms bound lies below the 5-second limit, so passing it shows the server did not
        // wait for a body.
        answer = raw_exchange(
            f.port, "POST /api/submit HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key + "\r\n\r\n");
        QVERIFY2(answer.rfind("HTTP/1.1 400", 0) == 0, answer.c_str());
        QVERIFY(answer.find("\"error\"") != std::string::npos);
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        // A garbage request line.
        answer = raw_exchange(f.port, "\x01\x02 garbage\r\n\r\n");
        // A request line that is not HTTP gets 400.
        QVERIFY(answer.rfind("HTTP/1.1 400", 0) == 0);
        // A peer that claims more than it sends holds a connection while the next request is
        // served, and is cut off by the read time limit.
        RawPeer slow(f.port);
        // Content-Length 100 with a much shorter body leaves the server waiting on this
        // connection; the key is valid, so only the read limit can end the connection.
        QVERIFY(slow.send("POST /api/logs HTTP/1.1\r\nHost: x\r\nX-Sync-Key: " + key +
                          "\r\nContent-Length: 100\r\n\r\n{\"logs\""));
        auto c = f.client();
        auto after = c->Get("/api/tables", f.key_headers());
        QVERIFY(after);
        QCOMPARE(after->status, 200);
        slow.read_until_closed(30000);
        QVERIFY2(slow.closed(), "the slow peer was never cut off");
        QVERIFY(f.server.is_running());
    }

    // A server of its own with a 2-second deadline for the whole header; the trickler's header
    // never reaches its closing blank line, so only that deadline can end it.
    void trickling_peer_is_cut_at_the_connection_deadline() {
        TestDataDir env;
        init_db();
        QTemporaryDir program;
        SyncServer server;
        server.set_header_deadline(2);
        QVERIFY(server.start("127.0.0.1", 0, program.path()).ok);
        // One header byte a second never trips the 5-second idle limit; the deadline for the
        // whole header cuts the peer off.
        Trickler trickler(server.port(), "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaa", 1000);
        QVERIFY(trickler.connected());
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(20, 0);
        // A normal client must be served while the trickler holds its connection.
        auto answer = client.Get("/");
        // Polls until the trickler is cut or 30 seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(trickler.cut(), 30000);
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        server.stop();
    }

    // launch_sync_server must move to the next free port when the requested one is busy and record
    // the choice in the config and the log. It must refuse when the ten ports from the requested
    // one are busy, or when the text is not a valid port.
    void start_stop_and_port_switching() {
        TestDataDir env;
        init_db();
        // A listening socket makes its port busy; the next free one is taken. The busy port is
        // one the system chose, with a free port after it.
        QTcpServer busy;
        int base = 0;
        // Up to 20 tries for a system-chosen port whose successor can also be bound. next is
        // closed at the end of each try, so base + 1 is free afterwards unless another program
        // takes it; the 65535 check keeps base + 1 in range.
        for (int attempt = 0; attempt < 20 && !base; ++attempt) {
            // Closes the previous try's socket before asking for a new port.
            busy.close();
            QVERIFY(busy.listen(QHostAddress::Any, 0));
            QTcpServer next;
            if (busy.serverPort() < 65535 && next.listen(QHostAddress::Any, busy.serverPort() + 1))
                base = busy.serverPort();
        }
        QVERIFY(base);
        QVERIFY(!check_port_available(base));
        // With base taken, a search of 10 ports starting at base returns base + 1.
        QCOMPARE(find_available_port(base, 10).value_or(0), base + 1);
        SyncServer server;
        QTemporaryDir program;
        const SyncLaunch launch =
            launch_sync_server(server, QString::number(base), false, "admin", program.path());
        QVERIFY(launch.ok);
        QCOMPARE(launch.port, base + 1);
        QCOMPARE(launch.switch_message,
                 QStringLiteral("端口%1已被占用，自动切换到可用端口 %2").arg(base).arg(base + 1));
        QCOMPARE(launch.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(get_sys_config("sync_port"), ConfigValue(QString::number(base + 1)));
        QCOMPARE(get_sys_config("sync_allow_external"), ConfigValue("0"));
        QVERIFY(server.is_running());
        httplib::Client c("127.0.0.1", base + 1);
        QCOMPARE(c.Get("/")->status, 200);
        QElapsedTimer timer;
        timer.start();
        // The log checks below expect exactly one start entry, naming the switched port, and one
        // stop entry.
        shutdown_sync_server(server, "admin");
        // Well below the 3 seconds after which a stop leaves a stuck serving thread behind.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!server.is_running());
        QVERIFY(!c.Get("/"));
        auto conn = open_db();
        QCOMPARE(
            conn->scalar(
                    "SELECT COUNT(*) FROM sys_log WHERE op_type='数据同步' AND op_desc=?",
                    {QStringLiteral("启动局域网同步服务，端口%1，绑定127.0.0.1").arg(base + 1)})
                .toInt(),
            1);
        QCOMPARE(
            conn->scalar("SELECT COUNT(*) FROM sys_log WHERE op_desc='停止局域网同步服务'").toInt(),
            1);

        // Ten busy ports in a row. A port another test program took meanwhile is busy as well.
        std::vector<std::unique_ptr<QTcpServer>> blockers;
        // base stays held by busy, and base + 1 to base + 9 are taken here, so the ten ports from
        // base through base + 9 are all unavailable; a port already held by another program counts
        // as busy too.
        for (int p = base + 1; p < base + 10; ++p) {
            blockers.push_back(std::make_unique<QTcpServer>());
            QVERIFY(blockers.back()->listen(QHostAddress::Any, quint16(p)) ||
                    !check_port_available(p));
        }
        // This time external access is requested; all ten ports busy give the failure title and a
        // message naming base.
        const SyncLaunch refused = launch_sync_server(server, QString::number(base), true, "admin");
        QVERIFY(!refused.ok);
        QCOMPARE(refused.error_title, QStringLiteral("失败"));
        QCOMPARE(refused.error_message,
                 QStringLiteral("端口%1被占用，且后续10个端口均不可用\n请手动更换端口号后重试")
                     .arg(base));
        // A port that is not a number, and one below 1024, are each refused with their own
        // message.
        QCOMPARE(launch_sync_server(server, "88x", true, "admin").error_message,
                 QStringLiteral("端口号必须是数字"));
        QCOMPARE(launch_sync_server(server, "80", true, "admin").error_message,
                 QStringLiteral("端口号范围：1024-65535"));
        // None of the refused launches started the server.
        QVERIFY(!server.is_running());
    }

    void local_addresses_leave_out_loopback() {
        QStringList ips = get_all_local_ips();
        QVERIFY(!ips.isEmpty());
        if (ips != QStringList{"127.0.0.1"})
            for (const QString& ip : ips) QVERIFY(!ip.startsWith("127."));
        QCOMPARE(ips.removeDuplicates(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSyncServer)
#include "tst_sync_server.moc"
