// The command-line tool, run as a real process on a temporary data folder.
#include "core/json_text.h"
#include "core/module_registry.h"
#include "core/password_hash.h"
#include "core/sqlite_db.h"
#include "support/cli_run.h"
#include "support/test_env.h"

#include <QProcess>
#include <QtTest>
#include <nlohmann/json.hpp>

class TstCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init_creates_the_database_in_the_chosen_folder() {
        TestDataDir env;
        const QString dir = env.root() + "/chosen";
        // run_cli starts the tool as its own process. Its exit code and output are checked, with
        // stdout parsed as JSON.
        const CliRun run = run_cli({"--data-dir", dir, "init"});
        QCOMPARE(run.code, 0);
        const auto out = run.json();
        // On failure the raw stdout is printed, so output that is not JSON can be seen.
        QVERIFY2(out.is_object(), run.out.constData());
        QCOMPARE(from_std(out["database"].get<std::string>()), dir + "/village.db");
        // The module count reported by init must equal the number of entries in MODULES.
        QCOMPARE(out["modules"].get<int>(), int(MODULES.size()));
        QStringList tables;
        for (const auto& t : out["tables"]) tables << from_std(t.get<std::string>());
        // Every table of the module registry, plus sys_user and sys_config, must be among the
        // tables init reports.
        for (const QString& table : registry_tables() + QStringList{"sys_user", "sys_config"})
            QVERIFY2(tables.contains(table), qPrintable(table));
        QVERIFY(!QFileInfo::exists(env.db_path()));  // the default folder is left alone
    }

    void chosen_folder_adopts_no_other_database() {
        TestDataDir env;
        // An installation with data beside the chosen folder and under APPDATA.
        for (const QString& dir : {env.root() + "/other", env.data_dir()}) {
            QDir().mkpath(dir);
            exec_sql(dir + "/village.db",
                     "CREATE TABLE sys_user (id INTEGER PRIMARY KEY, username TEXT);"
                     "INSERT INTO sys_user (username) VALUES ('someone')");
        }
        const QString chosen = env.root() + "/chosen";
        QCOMPARE(run_cli({"--data-dir", chosen, "init"}).code, 0);
        // The database created in the chosen folder has no users, so init neither copied nor
        // reused either existing database.
        QCOMPARE(query_scalar(chosen + "/village.db", "SELECT COUNT(*) FROM sys_user").toInt(), 0);
    }

    void info_lists_nonempty_tables() {
        TestDataDir env;
        const QString dir = env.root() + "/d";
        QCOMPARE(run_cli({"--data-dir", dir, "init"}).code, 0);
        // The two residents are inserted after init, so info must see rows added outside the tool.
        exec_sql(dir + "/village.db", "INSERT INTO resident (name) VALUES ('a'), ('b')");
        const CliRun run = run_cli({"--data-dir", dir, "info"});
        QCOMPARE(run.code, 0);
        const auto out = run.json();
        QCOMPARE(out["version"].get<std::string>(), std::string(HLT_VERSION));
        QCOMPARE(out["table_rows"]["resident"].get<int>(), 2);
        QVERIFY(out["table_rows"].contains("sys_config"));
        // sys_config is listed, so init leaves rows in it. sys_user stays empty because no user
        // was added.
        QVERIFY(!out["table_rows"].contains("sys_user"));  // empty tables are not listed
    }

    void user_add_hashes_the_password_from_stdin() {
        TestDataDir env;
        const QString dir = env.root() + "/u";
        // The password is given on stdin, the second argument of run_cli, not on the command line.
        // The test then checks that it never appears on stderr.
        CliRun run = run_cli({"--data-dir", dir, "user", "add", "张三", "--role", "sub_user",
                              "--modules", "[\"居民信息\", \"党员管理\"]"},
                             "秘密 pass\n");
        QCOMPARE(run.code, 0);
        SqliteConnection conn(dir + "/village.db");
        const auto row = conn.query_one(
            "SELECT password, role, enabled_modules, is_active FROM sys_user WHERE "
            "username='张三'");
        QVERIFY(row);
        QVERIFY(is_hashed_password(row->text(0)));
        QVERIFY(verify_password(row->text(0), "秘密 pass"));
        QCOMPARE(row->text(1), QString("sub_user"));
        // The modules argument is stored exactly as given, spacing included.
        QCOMPARE(row->text(2), QString("[\"居民信息\", \"党员管理\"]"));
        QCOMPARE((*row)[3].toInt(), 1);
        QVERIFY(!run.err.contains("秘密"));

        // A second add with the same username fails with 用户名已存在, whatever role is given.
        run = run_cli({"--data-dir", dir, "user", "add", "张三", "--role", "admin"}, "x\n");
        QVERIFY(run.code != 0);
        QVERIFY(QString::fromUtf8(run.err).contains("用户名已存在"));

        // An admin added without --modules is stored with enabled_modules as NULL.
        run = run_cli({"--data-dir", dir, "user", "add", "admin", "--role", "admin"}, "pw\n");
        QCOMPARE(run.code, 0);
        QVERIFY(
            conn.query_one("SELECT 1 FROM sys_user WHERE username='admin' AND "
                           "enabled_modules IS NULL AND role='admin'"));
    }

    void derive_households_reports_what_it_did() {
        TestDataDir env;
        const QString dir = env.root() + "/h";
        QCOMPARE(run_cli({"--data-dir", dir, "init"}).code, 0);
        // The test expects 三号 and 3号 to count as one house number and 4号 as a second, which gives
        // two house numbers and two households inserted.
        exec_sql(dir + "/village.db",
                 "INSERT INTO resident (name, relation, house_no) VALUES ('甲', '户主', '三号'), "
                 "('乙', '子女', '3号'), ('丙', '户主', '4号')");
        CliRun run = run_cli({"--data-dir", dir, "derive-households"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json()["house_numbers"].get<int>(), 2);
        QCOMPARE(run.json()["inserted"].get<int>(), 2);
        // A second run finds every household in place, so it inserts and updates nothing.
        run = run_cli({"--data-dir", dir, "derive-households"});
        QCOMPARE(run.json()["inserted"].get<int>(), 0);
        QCOMPARE(run.json()["updated"].get<int>(), 0);
    }

    void bad_invocations_fail_with_a_message() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        TestDataDir env;
        // Each data row must fail with a nonzero exit code, print nothing on stdout and write a
        // message containing 错误 on stderr.
        const CliRun run = run_cli(QStringList{"--data-dir", env.root() + "/x"} + args, input);
        QVERIFY(run.code != 0);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("错误"));
    }
    void bad_invocations_fail_with_a_message_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray();
        QTest::newRow("bad role") << QStringList{"user", "add", "a", "--role", "root"}
                                  << QByteArray("p\n");
        QTest::newRow("no role") << QStringList{"user", "add", "a"} << QByteArray("p\n");
        QTest::newRow("modules not json")
            << QStringList{"user", "add", "a", "--role", "sub_user", "--modules", "[x"}
            << QByteArray("p\n");
        QTest::newRow("unknown module")
            << QStringList{"user", "add", "a", "--role", "sub_user", "--modules", "[\"不存在\"]"}
            << QByteArray("p\n");
        // A blank line on stdin gives an empty password.
        QTest::newRow("empty password")
            << QStringList{"user", "add", "a", "--role", "admin"} << QByteArray("\n");
    }

    void unusable_data_folder_is_an_error() {
        TestDataDir env;
        // A plain file where a folder is expected makes the path file/sub impossible to create.
        QFile blocker(env.root() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CliRun run = run_cli({"--data-dir", env.root() + "/file/sub", "init"});
        QVERIFY(run.code != 0);
        QVERIFY(run.err.contains("错误"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object, since only processes and
// files are involved.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
