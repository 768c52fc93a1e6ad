// The services behind the administrator's pages: sub-accounts, module settings, dictionary
// rows, system name and logo, the operation log, the online state from the running sync
// server, and the command-line tool that calls them.
#include "admin/dictionary_settings.h"
#include "admin/module_settings.h"
#include "admin/operation_log.h"
#include "admin/platform_settings.h"
#include "admin/sub_accounts.h"
#include "core/clock.h"
#include "core/config_store.h"
#include "core/display_dictionary.h"
#include "core/enabled_modules.h"
#include "core/logo.h"
#include "core/module_registry.h"
#include "core/password_hash.h"
#include "core/paths.h"
#include "core/schema.h"
#include "support/cli_run.h"
#include "support/test_env.h"
#include "sync/sync_server.h"

#include <QImage>
#include <QProcess>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// The operation log as "type|description" lines in the order written.
QString log_lines() {
    // The inner query sorts by id, so group_concat joins the rows in the order they were written,
    // one "type|description" line per row, separated by newlines.
    return stored(
        "SELECT group_concat(op_type || '|' || op_desc, '\n') FROM "
        "(SELECT op_type, op_desc FROM sys_log ORDER BY id)");
}

// QVERIFY returns only from this helper, so a failed open marks the test failed but the calling
// test keeps running with no file written.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes a solid square of side by side pixels; later tests tell one copied logo from another by
// comparing these sizes, such as 16 against 24.
void write_png(const QString& path, int side = 32) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor("#2e7d32"));
    QVERIFY(image.save(path, "PNG"));
}

// Every registry module, category by category as the module settings show them.
QStringList category_order() {
    // The outer loop follows module_categories() and the inner loop keeps MODULES order within
    // each category; this is the order the tests expect saved module lists to come back in.
    QStringList names;
    for (const QString& category : module_categories())
        for (const ModuleEntry& module : MODULES)
            if (module.category == category) names << module.name;
    return names;
}

}  // namespace

// Every slot builds its own TestDataDir and calls init_db, so no test sees rows left by another;
// each data-driven slot has a _data companion that QtTest runs first to supply its rows.
class TstAdminServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The "taken" rows rely on the test body creating "li" first, and the administrator's-name row
    // relies on the 'admin' row that the body inserts directly.
    void adding_sub_accounts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("new") << "wang"
                             << "pw"
                             << "成功"
                             << "子账号「wang」创建成功";
        QTest::newRow("trimmed name") << "  zhao "
                                      << "pw"
                                      << "成功"
                                      << "子账号「zhao」创建成功";
        QTest::newRow("taken") << "li"
                               << "pw"
                               << "失败"
                               << "用户名已存在";
        QTest::newRow("taken once trimmed") << " li "
                                            << "pw"
                                            << "失败"
                                            << "用户名已存在";
        QTest::newRow("administrator's name") << "admin"
                                              << "pw"
                                              << "失败"
                                              << "用户名已存在";
        QTest::newRow("blank name") << "   "
                                    << "pw"
                                    << "提示"
                                    << "请输入用户名";
        QTest::newRow("blank password") << "sun"
                                        << "  "
                                        << "提示"
                                        << "请输入密码";
    }
    // An administrator row and the account "li" are created before the case runs; the case is then
    // judged on its message, the row count and, on success, the stored account.
    void adding_sub_accounts() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestDataDir env;
        init_db();
        // Inserted by SQL rather than through the service, so the name 'admin' is taken without
        // being a sub-account.
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role) VALUES "
                 "('admin', 'x', 'admin')");
        QVERIFY(add_sub_account("li", "pw", {"低保户"}, 1, "admin").ok);
        const QString before = stored("SELECT count(*) FROM sys_user");
        const UiResult result = add_sub_account(name, password, {"居民信息"}, 1, "admin");
        QCOMPARE(result.message.title, title);
        QCOMPARE(result.message.text, text);
        // A success adds exactly one row and a refusal adds none, so a failed add may not leave a
        // partial row behind.
        QCOMPARE(stored("SELECT count(*) FROM sys_user").toInt(),
                 before.toInt() + (result.ok ? 1 : 0));
        // Whatever the case, a duplicate or trimmed duplicate never creates a second "li".
        QCOMPARE(stored("SELECT count(*) FROM sys_user WHERE username='li'"), QString("1"));
        if (result.ok) {
            // The account is looked up by the trimmed name because the stored username is trimmed,
            // for example "  zhao " is stored as "zhao".
            const auto account = find_account(name.trimmed());
            QVERIFY(account);
            QCOMPARE(account->role, QString("sub_user"));
            QVERIFY(account->active);
            QCOMPARE(account->modules, QStringList{"居民信息"});
            // parent_id equals the 1 passed as the fourth argument of add_sub_account.
            QCOMPARE(stored("SELECT parent_id FROM sys_user WHERE username=?", {name.trimmed()}),
                     QString("1"));
        }
    }

    // The grant list is passed out of registry order and must be stored reordered.
    void granted_modules_are_stored_in_registry_order() {
        TestDataDir env;
        init_db();
        const UiResult added =
            add_sub_account("li", "pw", {"自定义表单", "低保户", "居民信息"}, 1, "admin");
        QVERIFY(added.ok);
        // The stored column is JSON text with a comma and a space between items, compared here as
        // an exact string.
        QCOMPARE(stored("SELECT enabled_modules FROM sys_user WHERE username='li'"),
                 QString("[\"居民信息\", \"低保户\", \"自定义表单\"]"));
        // An unknown name refuses the whole add; the log check below shows this refusal writes no
        // log row.
        QCOMPARE(add_sub_account("wu", "pw", {"没有这个模块"}, 1, "admin").message.text,
                 QString("未知模块：没有这个模块"));
        QCOMPARE(log_lines(), QString("子账号管理|新增子账号：li，授权3个模块"));
    }

    // One account goes through edits, toggles and a delete, and the log is checked at the end for
    // one line per accepted action.
    void editing_toggling_and_deleting() {
        TestDataDir env;
        init_db();
        QVERIFY(add_sub_account("li", "old", {"低保户"}, 1, "admin").ok);
        const qint64 id = find_account("li")->id;
        const QString hash = stored("SELECT password FROM sys_user WHERE id=?", {id});

        // An empty password field keeps the hash; the list is replaced.
        QCOMPARE(
            edit_sub_account(id, QStringList{"党员管理", "低保户"}, "  ", "admin").message.text,
            QString("子账号权限已更新"));
        QCOMPARE(stored("SELECT password FROM sys_user WHERE id=?", {id}), hash);
        QCOMPARE(find_account("li")->modules, (QStringList{"党员管理", "低保户"}));
        // A new password alone keeps the list.
        QVERIFY(edit_sub_account(id, std::nullopt, "new", "admin").ok);
        const QString new_hash = stored("SELECT password FROM sys_user WHERE id=?", {id});
        QVERIFY(new_hash != hash);
        QVERIFY(verify_password(new_hash, "new"));
        QCOMPARE(find_account("li")->modules, (QStringList{"党员管理", "低保户"}));
        // A null QString counts as no new password, like the blank one above, so the hash stays
        // while the list empties.
        QVERIFY(edit_sub_account(id, QStringList{}, QString(), "admin").ok);
        QVERIFY(find_account("li")->modules.isEmpty());

        QCOMPARE(set_sub_account_active(id, false, "admin").message.text,
                 QString("子账号「li」已禁用"));
        QVERIFY(!find_account("li")->active);
        QCOMPARE(set_sub_account_active(id, true, "admin").message.text,
                 QString("子账号「li」已启用"));

        // The administrator's row is out of reach of these actions.
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role) VALUES "
                 "('admin', 'x', 'admin')");
        const qint64 admin_id = find_account("admin")->id;
        // Both refusals leave the admin row in place and, per the log check below, write no log
        // lines.
        QVERIFY(!delete_sub_account(admin_id, "admin").ok);
        QVERIFY(!set_sub_account_active(admin_id, false, "admin").ok);
        QVERIFY(find_account("admin"));

        QCOMPARE(delete_sub_account(id, "admin").message.text, QString("子账号已删除"));
        QVERIFY(!find_account("li"));
        QCOMPARE(log_lines(), QString("子账号管理|新增子账号：li，授权1个模块\n"
                                      "子账号管理|修改子账号「li」权限，授权2个模块\n"
                                      "子账号管理|修改子账号「li」权限，授权2个模块\n"
                                      "子账号管理|修改子账号「li」权限，授权0个模块\n"
                                      "子账号管理|禁用子账号「li」\n"
                                      "子账号管理|启用子账号「li」\n"
                                      "子账号管理|删除子账号「li」"));
    }

    // Rows are inserted directly so that one holds truncated JSON, one a NULL list with is_active
    // 0, and one an admin role.
    void damaged_module_list_counts_as_none() {
        TestDataDir env;
        init_db();
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_user (username, password, role, enabled_modules, is_active) "
                 "VALUES ('li', 'x', 'sub_user', '[\"低保户\"', 1), "
                 "('wu', 'x', 'sub_user', NULL, 0), ('boss', 'x', 'admin', NULL, 1)");
        // With true only the two sub_user rows come back, here in insertion order; the truncated
        // JSON reads as an empty list instead of failing.
        const QList<AccountRow> accounts = list_accounts(true);
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts.at(0).username, QString("li"));
        QVERIFY(accounts.at(0).modules.isEmpty());
        QVERIFY(!accounts.at(1).active);
        // With false the admin row is included as well.
        QCOMPARE(list_accounts(false).size(), 3);
    }

    // The page counts an account online from a copy of the running server's heartbeats.
    void online_state_comes_from_the_running_server() {
        TestDataDir env;
        init_db();
        TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        QVERIFY(running_server_online_users().isEmpty());
        // Heartbeats on a server that has not started are not reported.
        SyncServer server;
        server.online_users().touch("li", "2026-03-01 09:00:00");
        QVERIFY(running_server_online_users().isEmpty());  // not running yet
        // Port 0 lets the operating system pick a free port.
        QVERIFY(server.start("127.0.0.1", 0).ok);
        server.online_users().touch("li", "2026-03-01 08:59:30");
        server.online_users().touch("wu", "2026-03-01 08:58:59");
        // "li" is 30 seconds old and counts; "wu" is 61 seconds old and does not.
        QCOMPARE(running_server_online_users().keys(), QStringList{"li"});
        // After 31 seconds, "li" is 61 seconds old and drops out, so the cut-off lies between 30
        // and 61 seconds.
        clock.advance(31);
        QVERIFY(running_server_online_users().isEmpty());
        server.online_users().touch("li", "2026-03-01 09:00:31");
        // Even a fresh heartbeat stops counting once the server is stopped.
        server.stop();
        QVERIFY(running_server_online_users().isEmpty());
    }

    // The totals in the messages show the registry holding 41 modules.
    void module_settings_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("residents only") << QStringList{"居民信息"} << true
                                        << "功能模块设置已保存！\n\n当前启用：1/41 个模块\n"
                                           "左侧菜单已自动刷新。";
        QTest::newRow("none") << QStringList{} << false << "至少需要保留一个功能模块";
        QTest::newRow("unknown") << QStringList{"居民信息", "外星人"} << false
                                 << "未知模块：外星人";
        // The "all" row lists modules in category order, so the comparison with the stored list
        // below holds exactly.
        QTest::newRow("all") << category_order() << true
                             << "功能模块设置已保存！\n\n当前启用：41/41 个模块\n"
                                "左侧菜单已自动刷新。";
    }
    void module_settings() {
        QFETCH(QStringList, checked);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        TestDataDir env;
        init_db();
        // A known starting list lets the refused cases show that nothing changed.
        set_enabled_modules({"低保户", "党员管理"});
        const UiResult result = save_module_settings(checked, "admin");
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.message.text, text);
        // Dropping the cached list makes the next read reflect what was saved.
        invalidate_enabled_modules_cache();
        QCOMPARE(get_enabled_modules(), ok ? checked : QStringList({"低保户", "党员管理"}));
        // Exactly one module-settings log row on success, none on refusal.
        QCOMPARE(stored("SELECT count(*) FROM sys_log WHERE op_type='功能管理'"),
                 QString(ok ? "1" : "0"));
    }

    // All modules are passed in reverse and come back in category order.
    void module_settings_store_category_by_category() {
        TestDataDir env;
        init_db();
        QStringList reversed = module_names();
        std::reverse(reversed.begin(), reversed.end());
        QVERIFY(save_module_settings(reversed, "admin").ok);
        QCOMPARE(get_enabled_modules(), category_order());
        QCOMPARE(stored("SELECT op_desc FROM sys_log"),
                 QString("保存功能模块设置，启用41/41个模块"));
    }

    // Entries start with presets in preset order, then other stored texts in id order.
    void dictionary_rows() {
        TestDataDir env;
        init_db();
        // Presets first in their order, then other stored texts in id order.
        QVERIFY(add_dict_entry(" 低保户 ", "低保家庭").ok);
        QVERIFY(add_dict_entry("居民信息", "村民信息").ok);
        QList<DictEntry> entries = load_dict_entries();
        // Sixteen presets plus "低保户"; "居民信息" is a preset, so its stored row merges into the preset
        // entry instead of adding one.
        QCOMPARE(entries.size(), 17);
        QCOMPARE(entries.first().original, QString("居民信息"));
        QCOMPARE(entries.first().custom, QString("村民信息"));
        QVERIFY(entries.first().enabled && entries.first().stored);
        QCOMPARE(entries.at(15).original, QString("首页"));
        // A preset with no stored row is neither stored nor enabled.
        QVERIFY(!entries.at(15).stored && !entries.at(15).enabled);
        QCOMPARE(entries.last().original, QString("低保户"));

        // Adding an existing original updates it instead of a second row.
        exec_sql(DB_NAME(), "UPDATE dict_config SET enabled=0 WHERE original_text='低保户'");
        QVERIFY(add_dict_entry("低保户", "困难家庭").ok);
        QCOMPARE(stored("SELECT count(*) || '|' || custom_text || '|' || enabled FROM dict_config "
                        "WHERE original_text='低保户'"),
                 QString("1|困难家庭|1"));
        // A blank original text is refused.
        QCOMPARE(add_dict_entry("  ", "x").message.text, QString("请输入原始文字"));
        // A 10000-character text is refused against the 50-character limit, and the stored text
        // stays as it was.
        QCOMPARE(add_dict_entry("低保户", QString(10000, QChar(u'长'))).message.text,
                 QString("自定义文字不能超过50个字"));
        QCOMPARE(stored("SELECT custom_text FROM dict_config WHERE original_text='低保户'"),
                 QString("困难家庭"));

        // Deleting a preset's row brings the preset back empty and unchecked.
        QVERIFY(delete_dict_entry("居民信息").ok);
        entries = load_dict_entries();
        QCOMPARE(entries.first().original, QString("居民信息"));
        QVERIFY(entries.first().custom.isEmpty() && !entries.first().enabled);
        // Translation uses only enabled rows with text: "低保户" maps, "居民信息" now passes through
        // unchanged, and an empty string stays empty.
        QCOMPARE(translate_text(load_dict_cache(), "低保户"), QString("困难家庭"));
        QCOMPARE(translate_text(load_dict_cache(), "居民信息"), QString("居民信息"));
        QCOMPARE(translate_text(load_dict_cache(), QString()), QString());
    }

    void saving_the_dictionary() {
        TestDataDir env;
        init_db();
        QVERIFY(add_dict_entry("低保户", "低保家庭").ok);
        QList<DictEntry> rows = load_dict_entries();
        // Indices follow load order: 0 and 1 are presets, and 16 is the one non-preset stored row.
        rows[0].custom = " 村民信息 ";  // 居民信息: new text, unchecked
        rows[1].enabled = true;         // 居户档案: checked, no text
        rows[16].custom = "";           // 低保户: stored, cleared and unchecked
        rows[16].enabled = false;
        const DictSaveResult saved = save_dict_entries(rows, "admin");
        QVERIFY(saved.result.ok);
        // Three rows are written: the new text, the checked preset, and the already-stored row;
        // untouched presets are not written.
        QCOMPARE(saved.written, 3);
        QCOMPARE(saved.checked, 1);
        QCOMPARE(saved.result.message.text,
                 QString("字典配置已保存并生效！\n\n保存：3项\n启用：1项\n左侧菜单已自动刷新。"));
        // "低保户" keeps its row with empty text and enabled 0 instead of being deleted, and the
        // surrounding spaces on the new text are trimmed.
        QCOMPARE(
            stored("SELECT group_concat(original_text || '=' || custom_text || '/' || enabled, "
                   "';') FROM (SELECT * FROM dict_config ORDER BY original_text)"),
            QString("低保户=/0;居户档案=/1;居民信息=村民信息/0"));
        // Nothing enabled with a text: the sidebar keeps every original.
        QVERIFY(load_dict_cache().isEmpty());
        QCOMPARE(stored("SELECT op_type || '|' || op_desc FROM sys_log"),
                 QString("字典管理|保存字典配置：3项，启用1项"));

        rows = load_dict_entries();
        // Index 2 is the preset named in the error; the message is prefixed with its original
        // text.
        rows[2].custom = QString(10000, QChar(u'长'));
        QCOMPARE(save_dict_entries(rows, "admin").result.message.text,
                 QString("学生管理：自定义文字不能超过50个字"));
        // The refused save adds no row; the table still holds three.
        QCOMPARE(stored("SELECT count(*) FROM dict_config"), QString("3"));
    }

    void system_name() {
        TestDataDir env;
        init_db();
        // A blank name is refused and the default name stays.
        QCOMPARE(save_system_name("   ", "admin").message.text, QString("名称不能为空"));
        QCOMPARE(get_sys_config("sys_name"), ConfigValue("禾邻通"));
        QCOMPARE(save_system_name(" 幸福村 ", "admin").message.text,
                 QString("系统名称已全局更新！"));
        QCOMPARE(get_sys_config("sys_name"), ConfigValue("幸福村"));
        QCOMPARE(reset_system_name().message.text, QString("已恢复默认名称"));
        QCOMPARE(get_sys_config("sys_name"), ConfigValue("禾邻通"));
        // Only the successful save is logged; the refusal and the reset write nothing.
        QCOMPARE(log_lines(), QString("系统设置|修改系统名称为：幸福村"));
    }

    void logo_files_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("content");  // "png" writes a picture
        QTest::addColumn<qint64>("size");         // a sparse file of this size when not 0
        QTest::addColumn<QString>("text");
        // An upper-case extension is accepted; a text file with a .png name is refused by its
        // content.
        QTest::newRow("capital PNG") << "Logo.PNG" << QByteArray("png") << qint64(0)
                                     << "logo设置成功！左上角和窗口图标已同步更新。";
        QTest::newRow("text named png") << "notes.png" << QByteArray("not a picture") << qint64(0)
                                        << "选择的文件不是有效的图片文件";
        // The 200 MB file is refused by size before being read as an image.
        QTest::newRow("200 MB") << "huge.bmp" << QByteArray() << qint64(200) * 1024 * 1024
                                << "图片文件过大（最大20MB）";
        // An empty file_name points the source at gone.png, which is never written.
        QTest::newRow("missing") << "" << QByteArray() << qint64(0)
                                 << "选择的文件不是有效的图片文件";
    }
    void logo_files() {
        QFETCH(QString, file_name);
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        TestDataDir env;
        // A private program folder gives the logo copy a writable home that the test can inspect.
        PrivateProgramDir program;
        init_db();
        const QString source = env.root() + "/" + (file_name.isEmpty() ? "gone.png" : file_name);
        if (content == "png")
            write_png(source);
        else if (!file_name.isEmpty())
            write_file(source, content);
        // resize only extends the file, so the large size costs no written data.
        if (size > 0) {
            QFile file(source);
            QVERIFY(file.resize(size));
        }
        const UiResult result = set_logo_file(source, "admin");
        QCOMPARE(result.message.text, text);
        // On success the stored path is relative to the program folder, while get_global_logo_path
        // resolves it to the full path.
        if (result.ok) {
            QCOMPARE(get_sys_config("app_icon_path"), ConfigValue("icons/app_icon.png"));
            QVERIFY(QFileInfo(program.path() + "/icons/app_icon.png").isFile());
            QCOMPARE(get_global_logo_path(), program.path() + "/icons/app_icon.png");
            QCOMPARE(stored("SELECT op_desc FROM sys_log"), QString("修改logo图标"));
        } else {
            QVERIFY(!get_sys_config("app_icon_path"));
            QVERIFY(!QFileInfo::exists(program.path() + "/icons"));
            QCOMPARE(stored("SELECT count(*) FROM sys_log"), QString("0"));
        }
    }

    // Choosing the logo again replaces the copy, also when the file chosen is the copy itself;
    // forgetting it leaves the default lookup.
    void logo_replaced_and_forgotten() {
        TestDataDir env;
        PrivateProgramDir program;
        init_db();
        write_png(env.root() + "/a.png", 16);
        QVERIFY(set_logo_file(env.root() + "/a.png", "admin").ok);
        const QString copy = program.path() + "/icons/app_icon.png";
        // The copy is chosen as its own source; the 16 by 16 size afterwards shows its pixels were
        // kept.
        QVERIFY(set_logo_file(copy, "admin").ok);
        QCOMPARE(QImage(copy).size(), QSize(16, 16));
        write_png(env.root() + "/b.png", 24);
        QVERIFY(set_logo_file(env.root() + "/b.png", "admin").ok);
        QCOMPARE(QImage(copy).size(), QSize(24, 24));
        // Replacing the logo overwrites the one copy, leaving a single file.
        QCOMPARE(QDir(program.path() + "/icons").entryList(QDir::Files),
                 QStringList{"app_icon.png"});

        // default_logo.png in the program folder is what the lookup falls back to after a reset.
        write_png(program.path() + "/default_logo.png");
        QCOMPARE(reset_logo().message.text, QString("已恢复默认logo图标"));
        QVERIFY(!get_sys_config("app_icon_path"));
        // The reset clears the path from both get_sys_config and get_config.
        QVERIFY(!get_config("app_icon_path"));
        QCOMPARE(get_global_logo_path(), program.path() + "/default_logo.png");
        // Three successful choices logged three rows, and the reset added none.
        QCOMPARE(stored("SELECT count(*) FROM sys_log"), QString("3"));  // the reset logs nothing
    }

    // An installed program's folder is not writable: the copy goes to the data folder and the
    // stored path is absolute.
    void logo_of_a_read_only_program_folder() {
        TestDataDir env;
        init_db();
        // /proc stands for a program folder that cannot be written to.
        set_app_dir_override("/proc");
        write_png(env.root() + "/logo.jpg.png");
        const UiResult result = set_logo_file(env.root() + "/logo.jpg.png", "admin");
        // The override is cleared before QVERIFY2, which returns on failure, so it never carries
        // into later tests.
        set_app_dir_override(QString());
        QVERIFY2(result.ok, qPrintable(result.message.text));
        // The copy falls back to the data folder and its absolute path is stored.
        const QString copy = DB_DIR() + "/icons/app_icon.png";
        QCOMPARE(get_sys_config("app_icon_path"), ConfigValue(copy));
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(get_global_logo_path(), copy);
    }

    void operation_log_rows() {
        TestDataDir env;
        init_db();
        // The recursive CTE inserts 250 rows with the same time; every 50th row (50, 100, 150, 200
        // and 250) gets the login type.
        exec_sql(DB_NAME(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                 "INSERT INTO sys_log (op_time, op_user, op_type, op_desc) "
                 "SELECT '2026-01-01 08:00:00', 'admin', CASE WHEN i % 50 = 0 THEN '登录' ELSE "
                 "'新增' END, 'row ' || i FROM n");
        // One later row fills every optional column.
        exec_sql(DB_NAME(),
                 "INSERT INTO sys_log (op_time, op_user, op_type, op_desc, op_module, "
                 "op_ip, source_user) VALUES ('2026-01-02 09:00:00', 'li', '新增', "
                 "'pushed', '居民信息', '192.168.1.20', 'li')");
        const QList<LogRow> rows = recent_logs();
        // The default limit is 200: the newest row first, then ids 250 down to 52, which is 1 +
        // 199 rows, newest time first and then higher id first.
        QCOMPARE(rows.size(), 200);
        QCOMPARE(log_fields(rows.first()),
                 (QStringList{"2026-01-02 09:00:00", "li", "新增", "pushed", "居民信息",
                              "192.168.1.20", "li"}));
        QCOMPARE(rows.at(1).op_desc, QString("row 250"));
        QCOMPARE(rows.last().op_desc, QString("row 52"));
        // The optional columns left out of the bulk insert read as empty strings.
        QVERIFY(rows.at(1).source_user.isEmpty() && rows.at(1).op_ip.isEmpty());
        const QList<LogRow> logins = recent_logs(3, "登录");
        // With limit 3 and the login type, the newest logins are rows 250, 200 and 150.
        QCOMPARE(logins.size(), 3);
        QCOMPARE(logins.first().op_desc, QString("row 250"));
        QCOMPARE(logins.last().op_desc, QString("row 150"));
        // Headers and fields must stay the same length so each column has a title.
        QCOMPARE(log_headers().size(), log_fields(LogRow()).size());
    }

    void command_line_administration() {
        TestDataDir env;
        init_db();
        // Passwords are read from standard input, one line each.
        QVERIFY(run_cli({"user", "add", "boss", "--role", "admin"}, "bosspw\n").code == 0);
        QCOMPARE(run_cli({"user", "add", "li", "--role", "sub_user", "--modules", "[\"低保户\"]"},
                         "lipw\n")
                     .code,
                 0);

        // One call changes modules, disables the account and reads a new password from stdin.
        CliRun run = run_cli({"user", "set", "li", "--modules", "[\"党员管理\", \"居民信息\"]",
                              "--disable", "--password"},
                             "newpw\n");
        QVERIFY2(run.code == 0, run.err.constData());
        auto out = run.json();
        QCOMPARE(out["active"].get<bool>(), false);
        // The output lists modules in registry order, not the order passed.
        QCOMPARE(out["modules"].dump(), std::string("[\"居民信息\",\"党员管理\"]"));
        QVERIFY(
            verify_password(stored("SELECT password FROM sys_user WHERE username='li'"), "newpw"));
        // The same log rows as the page, under the first administrator's name.
        QCOMPARE(stored("SELECT group_concat(op_user || '|' || op_desc, ';') FROM sys_log"),
                 QString("boss|修改子账号「li」权限，授权2个模块;boss|禁用子账号「li」"));

        // Exit code 2 marks a usage or parsing error, and 1 a request the services refused;
        // message is matched as a substring of stderr.
        struct Refused {
            QStringList args;
            int code;
            QString message;
        };
        const QList<Refused> refused = {
            {{"user", "set", "li", "--modules", "低保户"}, 2, "--modules 必须是 JSON 列表"},
            {{"user", "set", "li", "--modules", "[\"外星人\"]"}, 1, "未知模块：外星人"},
            {{"user", "set", "li", "--enable", "--disable"}, 2, "用法"},
            {{"user", "set", "li"}, 2, "用法"},
            {{"user", "set", "nobody", "--enable"}, 1, "没有这个账号: nobody"},
            {{"user", "set", "boss", "--disable"}, 1, "只能修改子账号"},
            {{"user", "set", "li", "--password"}, 1, "密码不能为空"},
            {{"user", "delete", "boss"}, 1, "只能修改子账号"},
            {{"modules", "set", "{\"a\": 1}"}, 2, "模块列表 必须是 JSON 列表"},
            {{"modules", "set", "[]"}, 1, "至少需要保留一个功能模块"},
            {{"modules", "drop"}, 2, "用法"},
            {{"log", "--limit", "-3"}, 2, "--limit 必须是正整数"},
        };
        // Every run gets an empty stdin line, so "--password" reads a blank password and is
        // refused.
        for (const Refused& r : refused) {
            run = run_cli(r.args, "\n");
            QVERIFY2(run.code == r.code, qPrintable(r.args.join(' ')));
            QVERIFY2(QString::fromUtf8(run.err).contains(r.message), run.err.constData());
        }
        // The refused disable left the administrator active.
        QCOMPARE(stored("SELECT is_active FROM sys_user WHERE username='boss'"), QString("1"));

        run = run_cli({"modules", "set", "[\"低保户\", \"居民信息\"]"});
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(run.json()["enabled"].dump(), std::string("[\"居民信息\",\"低保户\"]"));
        // 39 hidden is 41 modules minus the 2 enabled.
        QCOMPARE(run.json()["hidden"].size(), size_t(39));
        QCOMPARE(run_cli({"modules"}).json()["enabled"].size(), size_t(2));
        // Reset enables all 41 again.
        QCOMPARE(run_cli({"modules", "reset"}).json()["enabled"].size(), size_t(41));

        run = run_cli({"user", "list"});
        // The list holds boss and li, with li second.
        QCOMPARE(run.json().size(), size_t(2));
        QCOMPARE(run.json()[1]["username"].get<std::string>(), std::string("li"));
        run = run_cli({"user", "delete", "li"});
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(stored("SELECT count(*) FROM sys_user"), QString("1"));

        run = run_cli({"log", "--limit", "2"});
        out = run.json();
        // Newest first: the delete row, then a module-settings row from the module commands above.
        QCOMPARE(out.size(), size_t(2));
        QCOMPARE(out[0]["op_desc"].get<std::string>(), std::string("删除子账号「li」"));
        QCOMPARE(out[1]["op_type"].get<std::string>(), std::string("功能管理"));
        run = run_cli({"log", "--type", "子账号管理"});
        // The three account-management rows are the modify, the disable and the delete.
        QCOMPARE(run.json().size(), size_t(3));
    }
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TstAdminServices)
#include "tst_admin_services.moc"
