// Login, first administrator, remote first login, remembered credentials, own account change.
#include "accounts/accounts.h"
#include "accounts/login_service.h"
#include "core/password_hash.h"
#include "core/config_store.h"
#include "core/database.h"
#include "core/logo.h"
#include "core/paths.h"
#include "core/schema.h"
#include "platform/protected_store.h"
#include "accounts/change_account.h"
#include "shell/login_dialog.h"
#include "ui/prompts.h"
#include "support/test_env.h"

#include <httplib.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

namespace {
// A stand-in for the master PC: answers POST /api/auth with a scripted body.
class FakeMaster {
public:
    // Registers the handler, binds a free loopback port, and runs the blocking listen loop on its
    // own thread. The constructor waits until the server is running, so a test never sends a
    // request before the server can answer.
    FakeMaster() {
        // The handler runs on the server thread while the test thread calls set_answer and
        // request, so both fields are guarded by m_mutex.
        m_server.Post("/api/auth", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            last_request = QByteArray::fromStdString(req.body);
            res.set_content(answer.toStdString(), "application/json");
        });
        port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // stop() must come before join(), because listen_after_bind only returns once the server is
    // stopped.
    ~FakeMaster() {
        m_server.stop();
        m_thread.join();
    }
    void set_answer(const QByteArray& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = body;
    }
    QByteArray request() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return last_request;
    }
    // Filled in by bind_to_any_port during construction; tests pass it to the login as the master
    // port.
    int port = 0;

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray answer;
    QByteArray last_request;
};

// A port nobody listens on: bind one, note it, close it.
int closed_port() {
    // The server, and with it the bound socket, is destroyed on return, so the caller gets a port
    // that was just released and has no listener.
    httplib::Server server;
    return server.bind_to_any_port("127.0.0.1");
}

// Defaults to a local login; the remote fields matter only when remote is true.
LoginInput input(const QString& user, const QString& password, bool remote = false,
                 const QString& ip = QString(), const QString& port = QString()) {
    LoginInput in;
    in.username = user;
    in.password = password;
    in.remote = remote;
    in.master_ip = ip;
    in.master_port = port;
    return in;
}

// Joins kind, title and text with '|', which is the format of every expected message in the data
// rows below.
QString message_of(const LoginOutcome& o) {
    return o.message.kind + "|" + o.message.title + "|" + o.message.text;
}

template <typename T>
T* child(QWidget* parent, const QString& name) {
    // A missing object name aborts the run with the name printed, instead of crashing later on a
    // null pointer.
    T* widget = parent->findChild<T*>(name);
    if (!widget) qFatal("missing widget %s", qPrintable(name));
    return widget;
}
}  // namespace

class TstLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings_dir;

    // Two accounts: admin, and clerk as a sub_user with one module and parent id 1. clerk is then
    // disabled directly in SQL, so the disabled-account messages can be tested.
    void make_accounts() {
        init_db();
        QVERIFY(create_account("admin", "adminpw", "admin").ok);
        QVERIFY(create_account("clerk", "clerkpw", "sub_user", QStringList{"低保户"}, 1).ok);
        exec_sql(DB_NAME(), "UPDATE sys_user SET is_active=0 WHERE username='clerk'");
    }

private Q_SLOTS:
    void initTestCase() {
        // Runs once before every test. It points user-scope QSettings and the protected store into
        // a temporary directory, so remembered logins never touch the real profile. The directory
        // lives for the whole run, so tests that remember a login have to reset it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings_dir.path());
        set_protected_store_for_tests(
            make_file_protected_store(m_settings_dir.path() + "/secrets"));
    }

    void local_login_messages_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("expected");
        // Both fields are trimmed before the blank check, so spaces or tabs alone count as empty.
        QTest::newRow("blank user") << "   "
                                    << "adminpw" << false << "warning|提示|请输入用户名和密码";
        QTest::newRow("blank password") << "admin"
                                        << " \t " << false << "warning|提示|请输入用户名和密码";
        QTest::newRow("unknown, local")
            << "nobody"
            << "x" << false
            << "warning|登录失败|用户名不存在\n子账号远程登录请勾选「局域网同步登录」";
        // With remote ticked but no address, the login stops at the missing IP instead of
        // contacting a master.
        QTest::newRow("unknown, remote without address")
            << "nobody"
            << "x" << true << "warning|登录失败|请填写主账号IP";
        QTest::newRow("wrong password") << "admin"
                                        << "nope" << false << "warning|登录失败|密码错误";
        // A disabled account with a wrong password gets the ordinary password error. The disabled
        // notice is only shown once the password is right.
        QTest::newRow("disabled, wrong password") << "clerk"
                                                  << "nope" << false << "warning|登录失败|密码错误";
        QTest::newRow("disabled, right password")
            << "clerk"
            << "clerkpw" << false << "warning|登录失败|该账号已被禁用，请联系管理员";
        // The 'broken' row added below has a stored hash that does not parse; it is reported as a
        // wrong password, not as an error.
        QTest::newRow("malformed hash") << "broken"
                                        << "x" << false << "warning|登录失败|密码错误";
    }
    void local_login_messages() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, remote);
        QFETCH(QString, expected);
        TestDataDir env;
        make_accounts();
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role) VALUES "
                 "('broken', 'pbkdf2$abc$zz$11', 'admin')");
        // Each row gets a fresh database with the same accounts. Every failure must leave user_id
        // at 0 and write no login log entry.
        const LoginOutcome out = attempt_login(input(user, password, remote));
        QVERIFY(!out.ok);
        QCOMPARE(message_of(out), expected);
        QCOMPARE(out.user_id, qint64(0));
        QCOMPARE(
            query_scalar(DB_NAME(), "SELECT COUNT(*) FROM sys_log WHERE op_type='登录'").toInt(),
            0);
    }

    void successful_logins_upgrade_legacy_passwords() {
        TestDataDir env;
        init_db();
        // A plain password of an earlier release, an empty role, and a hash with its own count.
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role, enabled_modules) VALUES "
                 "('old', 'plain pw', '', NULL)");
        // hash_password produces a 100000-round string. Rewriting the count to 1000 makes it fail,
        // which shows that verification uses the round count written in the string.
        QString foreign = hash_password("k");
        foreign.replace("$100000$", "$1000$");
        QVERIFY(!verify_password(foreign, "k"));  // the digest belongs to 100000 rounds
        exec_sql(DB_NAME(), "INSERT INTO sys_user (username, password, role) VALUES ('sub', '" +
                                QString("pbkdf2$1000$00112233445566778899aabbccddeeff$") +
                                QString(64, '0') + "', 'sub_user')");

        // The username is trimmed before lookup. An empty role is reported as admin, and a NULL
        // module list stays null instead of becoming an empty string.
        LoginOutcome out = attempt_login(input("  old ", "plain pw"));
        QVERIFY2(out.ok, qPrintable(message_of(out)));
        QCOMPARE(out.username, QString("old"));
        QCOMPARE(out.role, QString("admin"));
        QVERIFY(out.enabled_modules.isNull());
        // After a successful login with a plain stored password, the row is rewritten as a current
        // 100000-round hash that still verifies the same password.
        const QString stored =
            query_scalar(DB_NAME(), "SELECT password FROM sys_user WHERE username='old'")
                .toString();
        QCOMPARE(stored.size(), 111);
        QVERIFY(stored.startsWith("pbkdf2$100000$"));
        QVERIFY(verify_password(stored, "plain pw"));
        QCOMPARE(query_scalar(DB_NAME(),
                              "SELECT op_desc || '/' || op_ip FROM sys_log WHERE op_type='登录'")
                     .toString(),
                 QString("用户old登录系统（角色：admin）/127.0.0.1"));
        // The plain value is not accepted for anything else.
        QCOMPARE(message_of(attempt_login(input("old", "plain"))),
                 QString("warning|登录失败|密码错误"));
    }

    void remote_first_login_against_the_master() {
        TestDataDir env;
        init_db();
        QVERIFY(create_account("admin", "adminpw", "admin").ok);
        FakeMaster master;
        const QString port = QString::number(master.port);
        // enabled_modules arrives as a string that itself holds a JSON array, and the outcome
        // passes that string through unchanged.
        master.set_answer(
            "{\"success\": true, \"user\": {\"id\": 42, \"parent_id\": 1, "
            "\"enabled_modules\": \"[\\\"低保户\\\", \\\"党员管理\\\"]\", \"is_active\": 1}}");
        // The address and sync key are padded with spaces. They are saved trimmed, while the
        // username and password go to the master exactly as typed.
        LoginInput in = input("zhang", "pw 1", true, " 127.0.0.1 ", port);
        in.sync_key = " key-1 ";
        const LoginOutcome out = attempt_login(in);
        QVERIFY2(out.ok, qPrintable(message_of(out)));
        QCOMPARE(out.user_id, qint64(42));
        QCOMPARE(out.role, QString("sub_user"));
        QCOMPARE(out.enabled_modules.toString(), QString("[\"低保户\", \"党员管理\"]"));
        // The request body the master saw is JSON with the credentials as typed, including the
        // password's inner space.
        const QJsonObject sent = QJsonDocument::fromJson(master.request()).object();
        QCOMPARE(sent.value("username").toString(), QString("zhang"));
        QCOMPARE(sent.value("password").toString(), QString("pw 1"));
        // A successful remote login stores the master address and sync key in sys_config, which is
        // what later dialogs read.
        QCOMPARE(get_sys_config("master_ip"), ConfigValue("127.0.0.1"));
        QCOMPARE(get_sys_config("master_port"), ConfigValue(port));
        QCOMPARE(get_sys_config("sync_secret"), ConfigValue("key-1"));
        // The account is copied locally under the master's id 42, with the password stored hashed.
        QVERIFY(is_hashed_password(
            query_scalar(DB_NAME(), "SELECT password FROM sys_user WHERE id=42").toString()));
        QCOMPARE(
            query_scalar(DB_NAME(), "SELECT op_ip FROM sys_log WHERE op_type='登录'").toString(),
            QString("127.0.0.1"));

        // Later logins on this PC are local: a master answering garbage does not matter.
        master.set_answer("<html>");
        QVERIFY(attempt_login(input("zhang", "pw 1", true, "127.0.0.1", port)).ok);

        // An account whose master id is taken locally by another row is not copied.
        master.set_answer("{\"success\": true, \"user\": {\"id\": 42, \"parent_id\": 1}}");
        // li would get id 42, which zhang already holds locally, so the login fails as an unknown
        // user and no row is written.
        QCOMPARE(message_of(attempt_login(input("li", "pw", true, "127.0.0.1", port))),
                 QString("warning|登录失败|用户名不存在"));
        QCOMPARE(
            query_scalar(DB_NAME(), "SELECT COUNT(*) FROM sys_user WHERE username='li'").toInt(),
            0);
    }

    void remote_login_failures_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // Answers that are not a JSON object, or that report success without a user, are errors
        // about the data format. An explicit refusal is a warning that carries the server's error
        // text. A success value that is not true counts as a refusal, with a generic message when
        // no reason is given.
        QTest::newRow("not json") << QByteArray("<html>oops</html>")
                                  << "error|登录失败|服务器返回数据格式错误，请确认主账号版本一致";
        QTest::newRow("json list") << QByteArray("[1, 2]")
                                   << "error|登录失败|服务器返回数据格式错误，请确认主账号版本一致";
        QTest::newRow("success without account")
            << QByteArray("{\"success\": true}")
            << "error|登录失败|服务器返回数据格式错误，请确认主账号版本一致";
        QTest::newRow("refused with reason")
            << QByteArray("{\"success\": false, \"error\": \"密码错误\"}")
            << "warning|登录失败|密码错误";
        QTest::newRow("refused without reason")
            << QByteArray("{\"success\": \"yes\"}") << "warning|登录失败|登录失败";
    }
    void remote_login_failures() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        TestDataDir env;
        init_db();
        FakeMaster master;
        master.set_answer(answer);
        // No failure may create a local account or save the master address.
        const LoginOutcome out =
            attempt_login(input("zhang", "pw", true, "127.0.0.1", QString::number(master.port)));
        QCOMPARE(message_of(out), expected);
        QCOMPARE(query_scalar(DB_NAME(), "SELECT COUNT(*) FROM sys_user").toInt(), 0);
        QCOMPARE(get_sys_config("master_ip"), ConfigValue());
    }

    void unreachable_master_names_the_checks() {
        TestDataDir env;
        init_db();
        const QString port = QString::number(closed_port());
        // The second argument sets a timeout so the failed connection returns quickly. The message
        // lists the checks and then appends the connection error after 错误：, which is only checked
        // to be non-empty.
        const LoginOutcome out = attempt_login(input("zhang", "pw", true, "127.0.0.1", port), 2000);
        QCOMPARE(out.message.kind, QString("error"));
        QCOMPARE(out.message.title, QString("连接失败"));
        const QString head =
            "无法连接主账号 127.0.0.1:" + port +
            "\n\n请检查：\n1. 主账号电脑是否已启动同步服务\n2. 两台电脑是否在同一局域网\n"
            "3. IP和端口是否正确\n4. 主账号电脑防火墙是否放行\n\n错误：";
        QVERIFY2(out.message.text.startsWith(head), qPrintable(out.message.text));
        QVERIFY(out.message.text.size() > head.size());
    }

    void dialog_logs_in_and_remembers() {
        TestDataDir env;
        init_db();
        QVERIFY(create_account("admin", "adminpw", "admin").ok);
        // scripted collects the prompts the dialog raises, in kind|title|text form, so the test
        // can compare them.
        ScriptedPrompts scripted;
        const QString secret = "adminpw";
        {
            LoginDialog dialog;
            // Before any login the dialog reports no user, id 0, a null module list and the role
            // admin.
            QCOMPARE(dialog.username, QString());
            QCOMPARE(dialog.user_role, QString("admin"));
            QVERIFY(dialog.user_enabled_modules.isNull());
            QCOMPARE(dialog.user_id, qint64(0));
            QVERIFY(dialog.windowTitle().isEmpty());
            QVERIFY(!child<QWidget>(&dialog, "remote_group")->isVisibleTo(&dialog));
            // Ticking remote shows the remote group and grows the window from 340 to 500 px high.
            // The port field starts at 8888 when nothing is stored.
            QCOMPARE(dialog.size(), QSize(380, 340));
            child<QCheckBox>(&dialog, "remote_check")->setChecked(true);
            QVERIFY(child<QWidget>(&dialog, "remote_group")->isVisibleTo(&dialog));
            QCOMPARE(dialog.size(), QSize(380, 500));
            QCOMPARE(child<QLineEdit>(&dialog, "port_edit")->text(), QString("8888"));
            child<QCheckBox>(&dialog, "remote_check")->setChecked(false);

            child<QLineEdit>(&dialog, "user_edit")->setText("admin");
            child<QLineEdit>(&dialog, "pwd_edit")->setText("wrong");
            // A wrong password raises one warning and leaves the dialog open, not accepted.
            QTest::mouseClick(child<QPushButton>(&dialog, "login_btn"), Qt::LeftButton);
            QCOMPARE(scripted.messages(), QStringList{"warning|登录失败|密码错误"});
            QCOMPARE(dialog.result(), int(QDialog::Rejected));

            child<QLineEdit>(&dialog, "pwd_edit")->setText(secret);
            child<QCheckBox>(&dialog, "remember_check")->setChecked(true);
            QTest::mouseClick(child<QPushButton>(&dialog, "login_btn"), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.username, QString("admin"));
            // admin was the first account created in this database, so its id is 1.
            QCOMPARE(dialog.user_id, qint64(1));
        }
        {
            // The next dialog is filled from the remembered values.
            LoginDialog dialog;
            QCOMPARE(child<QLineEdit>(&dialog, "user_edit")->text(), QString("admin"));
            QCOMPARE(child<QLineEdit>(&dialog, "pwd_edit")->text(), secret);
            QVERIFY(child<QCheckBox>(&dialog, "remember_check")->isChecked());
            // The settings file never holds the password.
            QSettings settings("HeLinSys", "Login");
            // The file is the one under the temporary settings directory set up in initTestCase.
            QFile file(settings.fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(!file.readAll().contains(secret.toUtf8()));
            // Unchecking at the next login forgets both.
            child<QCheckBox>(&dialog, "remember_check")->setChecked(false);
            QTest::mouseClick(child<QPushButton>(&dialog, "login_btn"), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            LoginDialog dialog;
            // After the unticked login the username key is gone, remember is false, and the
            // protected store has no password entry.
            QVERIFY(child<QLineEdit>(&dialog, "user_edit")->text().isEmpty());
            QVERIFY(child<QLineEdit>(&dialog, "pwd_edit")->text().isEmpty());
            QSettings settings("HeLinSys", "Login");
            QVERIFY(!settings.contains("username"));
            QVERIFY(!settings.value("remember").toBool());
            QVERIFY(!protected_store().load("login_password"));
        }
    }

    void agreement_links_open_their_texts() {
        TestDataDir env;
        init_db();
        LoginDialog dialog;
        QStringList seen;
        for (const char* link : {"user_agreement_link", "privacy_link"}) {
            // The single-shot timer is queued before the click, so it runs inside the modal
            // dialog's own event loop. It records the title, whether the text is read-only, the
            // button count and the button label. It then clicks that button, so the click on the
            // link returns.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal) return;
                auto* text = modal->findChild<QTextEdit*>("agreementText");
                seen << modal->windowTitle() + "|" + QString::number(text && text->isReadOnly()) +
                            "|" + QString::number(modal->findChildren<QPushButton*>().size()) +
                            "|" + modal->findChild<QPushButton*>()->text();
                seen << (text ? text->toPlainText() : QString());
                QTest::mouseClick(modal->findChild<QPushButton*>(), Qt::LeftButton);
            });
            QTest::mouseClick(child<QLabel>(&dialog, link), Qt::LeftButton);
        }
        // Each link adds two entries: the summary line and the full text.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen.at(0), QString("用户协议|1|1|关闭"));
        QCOMPARE(seen.at(1), USER_AGREEMENT_TEXT);
        QCOMPARE(seen.at(2), QString("隐私政策|1|1|关闭"));
        QCOMPARE(seen.at(3), PRIVACY_POLICY_TEXT);
    }

    void unreadable_remembered_password_counts_as_none() {
        TestDataDir env;
        init_db();
        save_remembered_login(true, "admin", "pw");
        // The remembered password lives in its own file under the secrets directory. Overwriting
        // it with bytes that cannot be read back leaves the username restored but the password
        // field empty.
        QFile file(m_settings_dir.path() + "/secrets/login_password.secret");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("HLT1 damaged");
        file.close();
        LoginDialog dialog;
        QCOMPARE(child<QLineEdit>(&dialog, "user_edit")->text(), QString("admin"));
        QVERIFY(child<QLineEdit>(&dialog, "pwd_edit")->text().isEmpty());
        // Clears the remembered login so it does not carry over into later tests through the
        // shared settings directory.
        save_remembered_login(false, QString(), QString());
    }

    void stored_master_address_opens_the_remote_group() {
        TestDataDir env;
        init_db();
        // A stored master IP makes the dialog start with remote ticked and the fields filled in
        // from the stored values.
        QVERIFY(set_sys_config("master_ip", "10.0.0.5"));
        QVERIFY(set_sys_config("master_port", "9999"));
        LoginDialog dialog;
        QVERIFY(child<QCheckBox>(&dialog, "remote_check")->isChecked());
        QVERIFY(child<QWidget>(&dialog, "remote_group")->isVisibleTo(&dialog));
        QCOMPARE(child<QLineEdit>(&dialog, "ip_edit")->text(), QString("10.0.0.5"));
        QCOMPARE(child<QLineEdit>(&dialog, "port_edit")->text(), QString("9999"));
    }

    // Without a stored address the remote fields are built only when the box is ticked; they
    // still start with the stored port and key.
    void remote_fields_built_later_start_with_the_stored_values() {
        TestDataDir env;
        init_db();
        QVERIFY(set_sys_config("master_port", "9999"));
        QVERIFY(set_sys_config("sync_secret", "key-1"));
        LoginDialog dialog;
        QVERIFY(!child<QCheckBox>(&dialog, "remote_check")->isChecked());
        // Before the box is ticked the remote line edits do not exist yet.
        QVERIFY(!dialog.findChild<QLineEdit*>("port_edit"));
        child<QCheckBox>(&dialog, "remote_check")->setChecked(true);
        QVERIFY(child<QWidget>(&dialog, "remote_group")->isVisibleTo(&dialog));
        QVERIFY(child<QLineEdit>(&dialog, "ip_edit")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(&dialog, "port_edit")->text(), QString("9999"));
        QCOMPARE(child<QLineEdit>(&dialog, "key_edit")->text(), QString("key-1"));
        QVERIFY(child<QLineEdit>(&dialog, "key_edit")->isVisibleTo(&dialog));
    }

    // What the dialog shows is read in one go (at start-up on the database worker); the result
    // must match the single-value readers it replaces.
    void login_dialog_data_matches_the_stored_values() {
        TestDataDir env;
        init_db();
        // On an empty database a first administrator is needed and no master IP is set. The name
        // and logo path match what the single-value readers return.
        LoginDialogData empty = read_login_dialog_data();
        QVERIFY(empty.needs_first_admin);
        QCOMPARE(empty.sys_name, get_sys_config("sys_name").value_or(QString()).trimmed());
        QVERIFY(empty.master.ip.isEmpty());
        QCOMPARE(empty.logo_path, get_global_logo_path());

        QTemporaryDir dir;
        const QString logo = dir.filePath("村徽.png");
        QImage(8, 8, QImage::Format_RGB32).save(logo);
        // The system name is stored padded, and the dialog data trims it.
        QVERIFY(set_sys_config("sys_name", "  幸福村委会 "));
        QVERIFY(set_sys_config("app_icon_path", logo));
        QVERIFY(set_sys_config("master_ip", "10.0.0.5"));
        QVERIFY(set_sys_config("sync_secret", "key-1"));
        // master_port is written as a SQL NULL, so the code has to handle a key that exists with
        // no value.
        exec_sql(DB_NAME(), "INSERT INTO sys_config (key, value) VALUES ('master_port', NULL)");
        QVERIFY(create_account("admin", "pw", "admin").ok);
        const LoginDialogData data = read_login_dialog_data();
        QVERIFY(!data.needs_first_admin);
        QCOMPARE(data.sys_name, QString("幸福村委会"));
        QCOMPARE(data.logo_path, logo);
        QCOMPARE(data.master.ip, QString("10.0.0.5"));
        QCOMPARE(data.master.port, QString());  // null counts as unset
        QCOMPARE(data.master.sync_key, QString("key-1"));
        // The logo comes scaled for the logo row and for the window icon, which the window
        // system gets at 64 px whatever the file's size.
        QCOMPARE(data.logo.size(), QSize(LOGIN_LOGO_SIZE, LOGIN_LOGO_SIZE));
        QCOMPARE(data.window_icon.size(), QSize(WINDOW_ICON_SIZE, WINDOW_ICON_SIZE));

        // Built from the prepared data instead of reading the database itself. Because the port is
        // null, the port field shows the default 8888.
        LoginDialog dialog(data);
        // The window icon carries only the one pre-scaled size.
        QCOMPARE(dialog.windowIcon().availableSizes(),
                 QList<QSize>{QSize(WINDOW_ICON_SIZE, WINDOW_ICON_SIZE)});
        QCOMPARE(child<QLabel>(&dialog, "loginLogo")->pixmap().size(), data.logo.size());
        QCOMPARE(child<QLabel>(&dialog, "loginTitle")->text(), QString("幸福村委会"));
        QCOMPARE(child<QLineEdit>(&dialog, "port_edit")->text(), QString("8888"));
        QVERIFY(child<QCheckBox>(&dialog, "remote_check")->isChecked());

        // A configured logo that is not an image: the built-in logo stands in.
        QFile broken(logo);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        // The configured path is still reported, but both images are non-null because the built-in
        // logo is used in its place.
        const LoginDialogData fallback = read_login_dialog_data();
        QCOMPARE(fallback.logo_path, logo);
        QVERIFY(!fallback.logo.isNull());
        QVERIFY(!fallback.window_icon.isNull());
    }

    void first_administrator() {
        TestDataDir env;
        init_db();
        QVERIFY(needs_first_admin());
        ScriptedPrompts scripted;
        FirstAdminDialog dialog;
        auto* create = child<QPushButton>(&dialog, "create_admin_btn");
        auto* pwd = child<QLineEdit>(&dialog, "admin_pwd_edit");
        auto* confirm = child<QLineEdit>(&dialog, "admin_pwd_confirm_edit");
        // The first two clicks (nothing entered, then only the password) both give the
        // missing-password warning, so an empty confirmation counts as missing. A mismatch gives
        // its own warning, and no account exists until the two fields agree.
        QVERIFY(pwd->text().isEmpty());  // nothing suggested
        QTest::mouseClick(create, Qt::LeftButton);
        pwd->setText("abc");
        QTest::mouseClick(create, Qt::LeftButton);
        confirm->setText("abd");
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(scripted.messages(),
                 (QStringList{"warning|提示|请输入密码", "warning|提示|请输入密码",
                              "warning|提示|两次输入的新密码不一致"}));
        QVERIFY(needs_first_admin());
        confirm->setText("abc");
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!needs_first_admin());
        // The concatenation reads admin, admin, 0, 1: the role is admin, parent_id is 0 and the
        // account is active.
        QCOMPARE(query_scalar(DB_NAME(),
                              "SELECT username || role || parent_id || is_active FROM sys_user")
                     .toString(),
                 QString("adminadmin01"));
        QVERIFY(attempt_login(input("admin", "abc")).ok);
        // A second creation never adds another administrator.
        QVERIFY(!create_first_admin("x", "x").empty());
        QCOMPARE(query_scalar(DB_NAME(), "SELECT COUNT(*) FROM sys_user").toInt(), 1);
    }

    void closing_the_first_admin_dialog_cancels_the_login() {
        TestDataDir env;
        init_db();
        LoginDialog dialog;
        bool saw_first_admin = false;
        // With no accounts, exec opens the first-admin dialog modally. Rejecting it from the
        // queued timer makes the login dialog return Rejected and create nothing.
        QTimer::singleShot(0, [&] {
            if (auto* first = qobject_cast<FirstAdminDialog*>(QApplication::activeModalWidget())) {
                saw_first_admin = true;
                first->reject();
            }
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(saw_first_admin);
        QVERIFY(needs_first_admin());
    }

    void change_account_checks_data() {
        QTest::addColumn<QString>("new_user");
        QTest::addColumn<QString>("old_pw");
        QTest::addColumn<QString>("new_pw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("expected");
        // The rows show the order of the checks. The old password must be given (it is trimmed),
        // then something must be changed (a blank name counts as none). After that come password
        // match, a password length of at least 3, and a name length of at least 2. Only then is
        // the old password verified, and finally the new name is checked for duplicates.
        QTest::newRow("no old password") << "bob"
                                         << "  "
                                         << ""
                                         << ""
                                         << "warning|提示|请输入原密码以验证身份";
        QTest::newRow("nothing to change") << " "
                                           << "adminpw"
                                           << ""
                                           << ""
                                           << "warning|提示|请至少填写新账号或新密码";
        QTest::newRow("mismatch") << ""
                                  << "adminpw"
                                  << "abcd"
                                  << "abce"
                                  << "warning|提示|两次输入的新密码不一致";
        QTest::newRow("short password") << ""
                                        << "adminpw"
                                        << "ab"
                                        << "ab"
                                        << "warning|提示|新密码至少3位";
        // The short name is reported even though the old password is wrong, so the length checks
        // run before the password is verified.
        QTest::newRow("short name before password check") << "b"
                                                          << "WRONG"
                                                          << ""
                                                          << ""
                                                          << "warning|提示|新账号至少2位";
        QTest::newRow("wrong old password") << "bob"
                                            << "WRONG"
                                            << ""
                                            << ""
                                            << "warning|失败|原密码错误";
        QTest::newRow("name taken") << "clerk"
                                    << "adminpw"
                                    << ""
                                    << ""
                                    << "warning|失败|该账号名已存在";
    }
    void change_account_checks() {
        QFETCH(QString, new_user);
        QFETCH(QString, old_pw);
        QFETCH(QString, new_pw);
        QFETCH(QString, confirm);
        QFETCH(QString, expected);
        TestDataDir env;
        make_accounts();
        const ChangeAccountOutcome out =
            change_own_account("admin", new_user, old_pw, new_pw, confirm);
        QVERIFY(!out.ok);
        QCOMPARE(out.message.kind + "|" + out.message.title + "|" + out.message.text, expected);
        // Every rejected change leaves the admin login working as before.
        QVERIFY(attempt_login(input("admin", "adminpw")).ok);
    }

    void change_account_page_renames_and_rehashes() {
        TestDataDir env;
        make_accounts();
        ScriptedPrompts scripted;
        ChangeAccountPage page("admin");
        QSignalSpy spy(&page, &ChangeAccountPage::account_changed);
        // The page's button opens the change dialog modally. The timer fills the fields inside
        // that dialog's loop and confirms, and the name is given padded so that trimming is
        // tested.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ChangePasswordDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            child<QLineEdit>(dialog, "new_user_edit")->setText(" boss ");
            child<QLineEdit>(dialog, "old_pwd_edit")->setText("adminpw");
            child<QLineEdit>(dialog, "new_pwd_edit")->setText("newpw");
            child<QLineEdit>(dialog, "confirm_pwd_edit")->setText("newpw");
            QTest::mouseClick(child<QPushButton>(dialog, "confirm_btn"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(&page, "change_account_btn"), Qt::LeftButton);
        QCOMPARE(scripted.messages(), QStringList{"info|成功|账号和密码修改成功！"});
        // account_changed fires once with the trimmed new name, and the page label follows.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("boss"));
        QCOMPARE(child<QLabel>(&page, "current_account_label")->text(), QString("当前账号：boss"));
        QVERIFY(attempt_login(input("boss", "newpw")).ok);
        // section('|', 2) keeps only the message text: the old name now counts as an unknown user.
        QCOMPARE(message_of(attempt_login(input("admin", "adminpw"))).section('|', 2),
                 QString("用户名不存在\n子账号远程登录请勾选「局域网同步登录」"));
        // The change is logged under the account-management type with a description naming what
        // changed.
        QCOMPARE(query_scalar(DB_NAME(), "SELECT op_desc FROM sys_log WHERE op_type='账号管理'")
                     .toString(),
                 QString("修改了账号和密码"));
    }
};

// QTEST_MAIN creates a full QApplication, which the dialog and widget tests need.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
